#include "application/overlays/SettingsMenu.h"

#include "application/NumberText.h"
#include "application/SettingsFile.h"
#include "application/overlays/OverlayControls.h"
#include "lookandfeel/Colours.h"
#include "platform/Platform.h"

namespace tavrel
{

namespace
{
    const juce::String shortcutsText = "Keyboard Shortcuts\n"
                                       "spacebar - play/pause, s - stop\n"
                                       "e - export track, a - analyze track\n"
                                       "b - bypass, 1:6 - memories A to F\n"
                                       "c - copy parameters, v - paste parameters\n"
                                       "esc - exit menu";

    const juce::String aboutText = "Designed and made in Europe by Olvenic\n"
                                   "Olvenic builds tools for mixing and mastering engineers";

    constexpr int deviceInfoPeriodTicks = 60; // 60 ticks of 16 ms: the device work runs about once a second

    void setUpSelector (juce::Component& parent, juce::ComboBox& selector, juce::LookAndFeel& style,
                        std::function<void()> onChange)
    {
        parent.addAndMakeVisible (selector);
        selector.onChange = std::move (onChange);
        const auto face = colourOf (PARAMETRIC_OFF_BACKGROUND_COLOUR);
        selector.setColour (juce::ComboBox::backgroundColourId, face);
        selector.setColour (juce::ComboBox::outlineColourId, face);
        // The selector opens its pop-up menu with its own look-and-feel.
        selector.setLookAndFeel (&style);
    }
}

SettingsMenu::SettingsMenu()
{
    overlay::addLabel (*this, titleLabel, "Settings", juce::Justification::centred);
    titleLabel.setFont (juce::Font (18.0f));

    overlay::addLabel (*this, audioDeviceLabel, "Audio Device", juce::Justification::right);
    setUpSelector (*this, audioDeviceSelector, mainComboBoxLookAndFeel, [this] { audioDeviceSelectorChanged(); });
    overlay::addLabel (*this, sampleRateLabel, "Sample Rate", juce::Justification::right);
    setUpSelector (*this, sampleRateSelector, mainComboBoxLookAndFeel, [this] { sampleRateSelectorChanged(); });

    overlay::addLabel (*this, shortcutsLabel, shortcutsText, juce::Justification::centred);
    overlay::addLabel (*this, versionLabel, {}, juce::Justification::centred);
    overlay::addLabel (*this, aboutLabel, aboutText, juce::Justification::centred);

    overlay::addButton (*this, closeButton, "Close", mainButtonLookAndFeel, [this] { setVisible (false); });

    startTimer (16);
}

// The look-and-feel objects are declared before the children, so they outlive them.
SettingsMenu::~SettingsMenu() = default;

void SettingsMenu::visibilityChanged()
{
    if (! isVisible())
        return;

    versionLabel.setText ("Tavrel " + APP_VERSION, juce::dontSendNotification);
    resized();
}

void SettingsMenu::paint (juce::Graphics& g)
{
    g.setColour (colourOf (APP_BACKGROUND_COLOUR).withAlpha (0.9f));
    g.fillRect (getLocalBounds());
}

void SettingsMenu::resized()
{
    const int m = getWidth() / 2;
    titleLabel.setBounds (m - 150, 75, 300, 22);
    audioDeviceLabel.setBounds (m - 250, 140, 100, 22);
    audioDeviceSelector.setBounds (m - 140, 140, 300, 22);
    sampleRateLabel.setBounds (m - 250, 170, 100, 22);
    sampleRateSelector.setBounds (m - 140, 170, 125, 22);
    shortcutsLabel.setBounds (m - 400, 205, 800, 140);
    versionLabel.setBounds (m - 300, 400, 600, 22);
    aboutLabel.setBounds (m - 300, 430, 600, 60);
    closeButton.setBounds (m - 42, 510, 85, 22);
}

void SettingsMenu::timerCallback()
{
    if (deviceInfoCounter == 0)
        updateFromDeviceManager();

    deviceInfoCounter = (deviceInfoCounter + 1) % deviceInfoPeriodTicks;
}

void SettingsMenu::updateFromDeviceManager()
{
    if (deviceManager == nullptr)
        return;

    if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        const auto rate = device->getCurrentSampleRate();

        if (rate != currentSampleRate)
        {
            const auto rates = device->getAvailableSampleRates();
            const auto index = rates.indexOf (rate);

            if (index >= 0)
                sampleRateSelector.setSelectedId (index + 1, juce::sendNotificationAsync);

            currentSampleRate = rate;
        }
    }

    refillDeviceSelector();

    // With no device open (none opened, or the last one was lost or refused) nothing is
    // selected, so that choosing any entry, the one that was open included, opens it.
    if (deviceManager->getCurrentAudioDevice() == nullptr && audioDeviceSelector.getSelectedId() != 0)
    {
        audioDeviceSelector.setSelectedId (0, juce::dontSendNotification);
        sampleRateSelector.clear (juce::dontSendNotification);
    }
}

void SettingsMenu::refillDeviceSelector()
{
    // Only the current type's devices can be switched to: the manager opens a chosen name with
    // that type. The platform's other types (and ours beside a sound card's) are not listed.
    auto* type = deviceManager->getCurrentDeviceTypeObject();

    if (type == nullptr)
        return;

    type->scanForDevices();
    const auto names = type->getDeviceNames (false);

    if (names == outputDeviceNames)
        return;

    outputDeviceNames = names;
    audioDeviceSelector.clear (juce::sendNotificationAsync);

    for (int i = 0; i < names.size(); ++i)
        audioDeviceSelector.addItem (names[i], i + 1);

    // Read again after the scan, which may have changed what is open.
    if (auto* device = deviceManager->getCurrentAudioDevice())
        if (const auto index = names.indexOf (device->getName()); index >= 0)
            audioDeviceSelector.setSelectedId (index + 1, juce::sendNotificationAsync);
}

void SettingsMenu::audioDeviceSelectorChanged()
{
    const auto chosenName = audioDeviceSelector.getText();

    // A refill that lacks the open device leaves nothing selected. Applying that would hand the
    // manager an empty device name, which closes the open device and reports no error.
    if (deviceManager == nullptr || chosenName.isEmpty())
        return;

    const auto previous = deviceManager->getAudioDeviceSetup();
    auto setup = previous;
    setup.outputDeviceName = chosenName;

    if (! applySetup (setup, previous, "Error: Unable to set audio device."))
        return;

    fillSampleRateSelector();
    currentDeviceName = deviceManager->getAudioDeviceSetup().outputDeviceName;
}

void SettingsMenu::sampleRateSelectorChanged()
{
    const auto text = sampleRateSelector.getText();

    // A cleared list is no choice: read as 0 Hz, it would let the manager pick any rate.
    if (deviceManager == nullptr || text.isEmpty())
        return;

    const auto previous = deviceManager->getAudioDeviceSetup();
    auto setup = previous;
    setup.sampleRate = text.dropLastCharacters (4).getDoubleValue() * 1000.0;
    // The timer's next rate step records the new rate.
    applySetup (setup, previous, "Error: Unable to set sample rate.");
}

bool SettingsMenu::applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                               const juce::AudioDeviceManager::AudioDeviceSetup& previous,
                               const juce::String& failureMessage)
{
    const bool wasOpen = deviceManager->getCurrentAudioDevice() != nullptr;

    if (deviceManager->setAudioDeviceSetup (setup, true).isEmpty())
        return true;

    Platform::current().showAlertAsync (APP_ALERT_TITLE, failureMessage);

    // A device that fails to open is deleted by the manager, which is then left with none:
    // one attempt to get the previous device back, if one was open (not one that was lost).
    if (wasOpen && deviceManager->getCurrentAudioDevice() == nullptr && previous.outputDeviceName.isNotEmpty())
        deviceManager->setAudioDeviceSetup (previous, true);

    if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        currentDeviceName = device->getName();
        currentSampleRate = device->getCurrentSampleRate();
    }
    else
    {
        // Nothing is open: no rates to offer, and nothing for the owner to adopt.
        sampleRateSelector.clear (juce::dontSendNotification);
        currentDeviceName.clear();
        currentSampleRate = 0.0;
    }

    return false;
}

void SettingsMenu::fillSampleRateSelector()
{
    sampleRateSelector.clear (juce::sendNotificationAsync);

    auto* device = deviceManager->getCurrentAudioDevice();

    if (device == nullptr)
        return;

    const auto rates = device->getAvailableSampleRates();

    for (int i = 0; i < rates.size(); ++i)
        sampleRateSelector.addItem (sampleRateText (rates[i]), i + 1);

    if (const auto index = rates.indexOf (device->getCurrentSampleRate()); index >= 0)
        sampleRateSelector.setSelectedId (index + 1, juce::sendNotificationAsync);
}

juce::String SettingsMenu::sampleRateText (double sampleRate)
{
    return shortestText (sampleRate / 1000.0) + " kHz";
}

juce::File SettingsMenu::readExportPathFromSettingsFile()
{
    // No file, no entry, or an entry that names no folder all mean the Documents folder.
    const auto folder = SettingsFile::fileAtAbsolutePath (
        SettingsFile::readText (SettingsFile::fileSettingsElement, SettingsFile::exportDirectoryAttribute).value_or (juce::String()));

    return folder != juce::File() ? folder : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void SettingsMenu::saveExportPathToSettingsFile (juce::String path)
{
    SettingsFile::writeText (SettingsFile::fileSettingsElement, SettingsFile::exportDirectoryAttribute, path);
}

} // namespace tavrel
