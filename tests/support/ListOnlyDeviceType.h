#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tavrel::test
{

/** A device type that lists names but opens nothing: an empty type beside the virtual one, or
    one whose devices all refuse to open. */
class ListOnlyDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit ListOnlyDeviceType (juce::StringArray deviceNames)
        : juce::AudioIODeviceType ("List only"), names (std::move (deviceNames)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? juce::StringArray() : names; }
    int getDefaultDeviceIndex (bool) const override { return -1; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }

private:
    juce::StringArray names;
};

} // namespace tavrel::test
