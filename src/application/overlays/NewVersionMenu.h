#pragma once

#include "lookandfeel/ButtonLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The new-version notice: dims the window and shows, on a small rounded panel, the message the
// start-up update check prepared, with "Download", "Later" and a link that stops the reminders.
// "Later" and the link store a day code in the settings file that makes the next starts skip
// the check (for the rest of the day, or for a hundred years). Message thread only.

namespace tavrel
{

class NewVersionMenu final : public juce::Component
{
public:
    NewVersionMenu();
    ~NewVersionMenu() override;

    void visibilityChanged() override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "Later" (and Escape): stores today's day code and hides the notice. */
    void closeButtonClicked();

    void setMessage (const juce::String& message);
    juce::String getMessage() const;

    /** Set by the update check when the main endpoint sent the store endpoint's marker:
        "Download" then opens the product page on the store endpoint. */
    bool useStoreHost = false;

private:
    void dismissUntil (int dayCode);

    MainButtonLookAndFeel mainButtonLookAndFeel;
    SimpleLabelTextButton simpleLabelTextButtonLookAndFeel;

    juce::Label titleLabel;
    juce::Label messageLabel;
    juce::TextButton downloadButton;
    juce::TextButton laterButton;
    juce::TextButton stopRemindersButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewVersionMenu)
};

} // namespace tavrel
