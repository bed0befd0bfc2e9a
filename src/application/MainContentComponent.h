#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The main window's content: owns the audio device (through its AudioAppComponent base) and,
// as the application grows, every control, overlay, processor and job of the window.
// Construction opens the default output (or the virtual one on a machine without a sound
// card) and prepares the settings file; until a track is loaded the output is silence.

namespace tavrel
{

class MainContentComponent final : public juce::AudioAppComponent
{
public:
    static constexpr int windowWidth = 1000;
    static constexpr int windowHeight = 634;

    MainContentComponent();
    ~MainContentComponent() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override;
    void releaseResources() override;

    void paint (juce::Graphics& g) override;

    const juce::String& getDeviceName() const noexcept { return deviceName; }
    double getDeviceSampleRate() const noexcept { return deviceSampleRate; }

private:
    void openAudioDevice();

    juce::String deviceName;
    double deviceSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

} // namespace tavrel
