#pragma once

#include "lookandfeel/ButtonLookAndFeels.h"
#include "lookandfeel/TextLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The agreement screen: an opaque overlay with the end-user licence agreement in a read-only,
// scrolling text view and the buttons "I Accept" and "I Decline". Accepting records it in the
// settings file, keeps a copy of the text beside that file and hides the screen; declining
// ends the application. It has no key handling of its own, so Escape does not dismiss it.

namespace tavrel
{

class EULA final : public juce::Component
{
public:
    EULA();
    ~EULA() override;

    void visibilityChanged() override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The agreement as built into the application (UTF-8, lines ended by line feeds). */
    static juce::String agreementText();

    /** Settings folder/"end user license agreement.txt". */
    static juce::File agreementCopyFile();

private:
    void accept();

    MyTextEditorLookAndFeel myTextEditorLookAndFeel;
    MainButtonLookAndFeel mainButtonLookAndFeel;

    juce::Label titleLabel;
    juce::TextEditor agreementEditor;
    juce::TextButton acceptButton;
    juce::TextButton declineButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EULA)
};

} // namespace tavrel
