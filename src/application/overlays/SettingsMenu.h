#pragma once

#include "lookandfeel/ButtonLookAndFeels.h"
#include "lookandfeel/TextLookAndFeels.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The settings overlay: output device and sample-rate lists, the keyboard shortcuts, the version
// and an about text. The owner hands it the device manager and the facts of the open device
// after opening it; from then on the panel's timer keeps both lists in step with the manager.
// The facts (currentDeviceName, currentSampleRate) drive the panel only: the owner follows a
// change made here by reading the device manager itself. Device and rate choices are not
// stored anywhere. Message thread only.

namespace tavrel
{

class SettingsMenu final : public juce::Component, public juce::Timer
{
public:
    SettingsMenu();
    ~SettingsMenu() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Every 16 ms; the device work runs on the first tick and then on every 60th. */
    void timerCallback() override;

    /** The timer's device work: picks up a rate changed outside the panel and refills the device
        list when the current device type's names differ from the ones last shown; with no
        device open, leaves nothing selected. */
    void updateFromDeviceManager();

    /** The export folder stored in the settings file: an absolute path as stored, else (no
        file, a file that does not parse, no entry, an empty or relative entry) the Documents
        folder. */
    static juce::File readExportPathFromSettingsFile();

    /** Stores the export folder; changes nothing when the file does not parse or lacks the element. */
    static void saveExportPathToSettingsFile (juce::String path);

    /** "44.1 kHz", "48 kHz", "176.4 kHz": six significant digits at most, no trailing zeros. */
    static juce::String sampleRateText (double sampleRate);

    // Set by the owner once it has opened the audio device; the device list's handler and the
    // timer keep the two facts true to the device that is open (empty and 0 with none).
    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::String currentDeviceName;
    double currentSampleRate = 0.0;

private:
    void audioDeviceSelectorChanged();
    void sampleRateSelectorChanged();
    void fillSampleRateSelector();
    void refillDeviceSelector();
    /** Applies a setup; on a refusal alerts, tries the previous setup once and returns false. */
    bool applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                     const juce::AudioDeviceManager::AudioDeviceSetup& previous, const juce::String& failureMessage);

    MainButtonLookAndFeel mainButtonLookAndFeel;
    MainComboBoxLookAndFeel mainComboBoxLookAndFeel;

    juce::Label titleLabel;
    juce::Label aboutLabel;
    juce::Label shortcutsLabel;
    juce::Label versionLabel;
    juce::ComboBox audioDeviceSelector;
    juce::Label audioDeviceLabel;
    juce::ComboBox sampleRateSelector;
    juce::Label sampleRateLabel;
    juce::TextButton closeButton;
    juce::StringArray outputDeviceNames;

    int deviceInfoCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenu)
};

} // namespace tavrel
