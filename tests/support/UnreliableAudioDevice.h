#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <map>
#include <memory>

// A device type of the tests' own that stands in for a sound server or an interface that goes
// away. Its devices are paced by a thread of their own from their open to their close, as the
// platform's are, and the test decides, per device name, when they misbehave:
//
//     test::UnreliableDeviceType type ({ "Unreliable Output", "Other Output" });
//     auto faults = type.faultsOf ("Unreliable Output");
//     faults->callsBack = false;   // its thread stays stuck, as inside a write, until true again
//     faults->blocksInClose = true; // close (or open, or the type's creation) waits for release
//     faults->release();            // every wait ends, now and later
//     faults->refusesToOpen = true; // open reports an error
//     faults->retire();             // at the end of a test: every thread of it ends by itself
//     faults->closedWhileStuck      // whether a close came while it was stuck
//
// The faults outlive the type: a device kept by its guard still reads them.

namespace tavrel::test
{

struct DeviceFaults
{
    std::atomic<bool> callsBack { true };
    std::atomic<bool> refusesToOpen { false };
    std::atomic<bool> blocksInCreation { false };
    std::atomic<bool> blocksInOpen { false };
    std::atomic<bool> blocksInClose { false };

    std::atomic<int> callbacks { 0 };     // blocks delivered by every device of this name
    std::atomic<int> closesEnded { 0 };   // closes that returned
    std::atomic<bool> closedWhileStuck { false }; // a close came while its thread was stuck: a
                                                  // platform device would free what that thread
                                                  // still uses, and crash
    std::atomic<bool> released { false }; // every blocked call has been let go

    /** Lets every blocked call go on, and every later one pass. */
    void release() noexcept { released = true; }

    /** Ends every device thread of this name (stuck or not) without a close: for a test's end. */
    void retire() noexcept { retired = true; callsBack = true; released = true; }

    /** Waits while the flag says to and nothing released it. */
    void blockWhile (const std::atomic<bool>& flag) const;

    std::atomic<bool> retired { false };
};

class UnreliableDeviceType final : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Unreliable";

    explicit UnreliableDeviceType (const juce::StringArray& deviceNames);

    std::shared_ptr<DeviceFaults> faultsOf (const juce::String& deviceName) const { return faults.at (deviceName); }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    juce::StringArray names;
    std::map<juce::String, std::shared_ptr<DeviceFaults>> faults;
};

} // namespace tavrel::test
