#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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
//     faults->pauseAfterStartMs = 2000; // after every open, quiet that long before its first block
//     faults->pauseMs = 2000;       // once: quiet that long, then calling back again
//     faults->retire();             // at the end of a test: every thread of it ends by itself
//     faults->closedWhileStuck      // whether a close came while it was stuck
//     faults->opensAsked()          // the rate and block size of every open, in order
//
// Its devices offer the rates given to the type and the block sizes JUCE's ALSA device offers
// (16 to 6 144 samples, in steps that grow from 16 to 256), and run at the rate and size asked
// for. The pauses are those of JUCE's ALSA device through a sound server's plugin, which waits
// two seconds for room after every start and every underrun.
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
    std::atomic<int> pauseAfterStartMs { 0 };
    std::atomic<int> pauseMs { 0 };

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

    /** Quiet for that long, unless the test ends first. */
    void pauseFor (int milliseconds) const;

    struct OpenRequest
    {
        double sampleRate;
        int blockSize;
        bool operator== (const OpenRequest& other) const { return sampleRate == other.sampleRate && blockSize == other.blockSize; }
    };

    void recordOpen (OpenRequest request);
    std::vector<OpenRequest> opensAsked() const;

    std::atomic<bool> retired { false };

private:
    mutable std::mutex opensMutex;
    std::vector<OpenRequest> opens;
};

void PrintTo (const DeviceFaults::OpenRequest& request, std::ostream* os);

class UnreliableDeviceType final : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Unreliable";

    explicit UnreliableDeviceType (const juce::StringArray& deviceNames, const juce::Array<double>& sampleRates = { 44100.0 });

    std::shared_ptr<DeviceFaults> faultsOf (const juce::String& deviceName) const { return faults.at (deviceName); }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** The block sizes its devices offer: those of JUCE's ALSA device. */
    static juce::Array<int> blockSizes();

private:
    juce::StringArray names;
    juce::Array<double> rates;
    std::map<juce::String, std::shared_ptr<DeviceFaults>> faults;
};

} // namespace tavrel::test
