#include "application/overlays/NewVersionMenu.h"

#include "application/SettingsFile.h"
#include "application/UpdateEndpoints.h"
#include "application/overlays/OverlayControls.h"
#include "platform/Platform.h"

namespace tavrel
{

namespace
{
    // A hundred years of day codes (year times 1000 plus the day of the year).
    constexpr int stopRemindersDays = 100000;
}

NewVersionMenu::NewVersionMenu()
{
    overlay::addLabel (*this, titleLabel, "New Version Available", juce::Justification::centred);
    titleLabel.setFont (juce::Font (18.0f));

    overlay::addButton (*this, downloadButton, "Download", mainButtonLookAndFeel, [this]
    {
        const juce::String endpoint = useStoreHost ? storeUpdateEndpoint : mainUpdateEndpoint;
        Platform::current().openWebPage (juce::URL (endpoint + "/product/tavrel/"));
        setVisible (false);
    });
    downloadButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    overlay::addButton (*this, laterButton, "Later", mainButtonLookAndFeel, [this] { closeButtonClicked(); });
    laterButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    overlay::addLabel (*this, messageLabel, {}, juce::Justification::centred);

    overlay::addButton (*this, stopRemindersButton, "Click here to stop all upgrade reminders", simpleLabelTextButtonLookAndFeel,
                 [this] { dismissUntil (SettingsFile::todayDayCode() + stopRemindersDays); });
}

// The look-and-feel objects are declared before the children, so they outlive them.
NewVersionMenu::~NewVersionMenu() = default;

void NewVersionMenu::paint (juce::Graphics& g)
{
    // Drawn in the context's initial colour, black: the window dimmed, then an opaque panel.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (getLocalBounds());

    auto panel = getLocalBounds();
    panel.removeFromTop (170);
    panel.removeFromLeft (250);
    panel.removeFromRight (250);
    panel.removeFromBottom (303);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (panel.toFloat(), 4.0f);
}

void NewVersionMenu::resized()
{
    const int m = getWidth() / 2;
    titleLabel.setBounds (m - 150, 200, 300, 22);
    messageLabel.setBounds (m - 300, 230, 600, 150);
    downloadButton.setBounds (m - 88, 400, 85, 22);
    laterButton.setBounds (m + 3, 400, 85, 22);
    stopRemindersButton.setBounds (m - 110, 430, 220, 22);
}

void NewVersionMenu::closeButtonClicked()
{
    dismissUntil (SettingsFile::todayDayCode());
}

void NewVersionMenu::dismissUntil (int dayCode)
{
    // A settings file that is missing or does not parse stays as it is; the notice hides anyway.
    SettingsFile::writeInteger (SettingsFile::upgradeStatusElement, SettingsFile::lastDismissedAttribute, dayCode);
    setVisible (false);
}

void NewVersionMenu::setMessage (const juce::String& message)
{
    messageLabel.setText (message, juce::dontSendNotification);
}

juce::String NewVersionMenu::getMessage() const
{
    return messageLabel.getText();
}

} // namespace tavrel
