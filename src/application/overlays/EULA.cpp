#include "application/overlays/EULA.h"

#include "BinaryData.h"
#include "application/SettingsFile.h"
#include "application/overlays/OverlayControls.h"
#include "lookandfeel/Colours.h"
#include "platform/Platform.h"

namespace tavrel
{

EULA::EULA()
{
    // The title lies under the text view, which covers it.
    overlay::addLabel (*this, titleLabel, {}, juce::Justification::centred);
    titleLabel.setFont (juce::Font (18.0f));

    overlay::addButton (*this, acceptButton, "I Accept", mainButtonLookAndFeel, [this] { accept(); });
    // Quitting stops the message loop; the application then shuts down as after a close.
    overlay::addButton (*this, declineButton, "I Decline", mainButtonLookAndFeel, [] { Platform::current().quit(); });

    addAndMakeVisible (agreementEditor);
    agreementEditor.setReadOnly (true);
    agreementEditor.setLookAndFeel (&myTextEditorLookAndFeel);
    const auto face = colourOf (MAIN_MENU_BACKGROUND_COLOUR);
    agreementEditor.setColour (juce::TextEditor::backgroundColourId, face);
    agreementEditor.setColour (juce::TextEditor::outlineColourId, face);
    agreementEditor.setMultiLine (true, true);
    // Set before the text, so that the whole text takes it.
    agreementEditor.setFont (juce::Font (17.5f));
    agreementEditor.setText (agreementText(), false);
    agreementEditor.setCaretPosition (0);
}

// The look-and-feel objects are declared before the children, so they outlive them.
EULA::~EULA() = default;

void EULA::paint (juce::Graphics& g)
{
    g.fillAll (colourOf (APP_BACKGROUND_COLOUR));
}

void EULA::resized()
{
    const int m = getWidth() / 2;
    titleLabel.setBounds (m - 150, 20, 300, 22);
    agreementEditor.setBounds (20, 20, getWidth() - 40, 552);
    acceptButton.setBounds (m - 88, 592, 85, 22);
    declineButton.setBounds (m + 3, 592, 85, 22);
}

juce::String EULA::agreementText()
{
    return juce::String::fromUTF8 (BinaryData::agreement_txt, BinaryData::agreement_txtSize);
}

juce::File EULA::agreementCopyFile()
{
    return SettingsFile::settingsFolder().getChildFile ("end user license agreement.txt");
}

void EULA::accept()
{
    // Recorded only when the settings file parses; the copy of the text is written either way.
    SettingsFile::writeInteger (SettingsFile::eulaElement, SettingsFile::userAcceptedAgreementAttribute, 1);

    // UTF-8 without a byte-order mark, every line ended by CR LF; a failed write is ignored.
    agreementCopyFile().replaceWithText (agreementEditor.getText(), false, false, "\r\n");
    setVisible (false);
}

} // namespace tavrel
