#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <functional>

// An output device of our own for machines without a sound card (ALSA's "null" output is not
// paced, so a track would "play" in milliseconds). Two output channels, the standard rates,
// the usual power-of-two block sizes besides its default one; a thread of its own delivers
// the callbacks at real-time pace.
// Tests can also switch the pacing off and step it block by block, make it fail to open, or
// have its type list further devices that never open.

namespace tavrel
{

struct VirtualAudioOptions
{
    bool paced = true;          // false: no thread; the owner calls renderBlocks()
    bool failToOpen = false;    // open() reports an error and opens nothing
    int blockSize = 512;        // the default; a setup may ask for another offered size
    double defaultSampleRate = 44100.0; // offered besides the standard rates when it is none of them
    juce::StringArray unopenableDeviceNames; // listed after the virtual output; each refuses to open,
                                             // as a device held by another program does
    std::function<void()> onOpen;            // called after each successful open (tests count them)
};

/** When a paced device delivers its blocks: the first at the start, then one every block
    duration, never ahead of time. Blocks a short stall made late follow at once; after a stall
    of more than a second it keeps pace from then on instead of delivering a burst. The caller
    says what time it is, so the schedule does not depend on a real clock. */
class BlockPacer
{
public:
    using Clock = std::chrono::steady_clock;

    BlockPacer (Clock::duration blockDuration, Clock::time_point start) noexcept;

    /** Whether a block is due at this time; a due block counts as delivered. */
    bool takeDueBlock (Clock::time_point now) noexcept;

    /** When the next block is due. */
    Clock::time_point nextDue() const noexcept { return due; }

private:
    const Clock::duration blockDuration;
    Clock::time_point due;
};

class VirtualAudioDevice final : public juce::AudioIODevice
{
public:
    static constexpr int numOutputChannels = 2;

    VirtualAudioDevice (const juce::String& deviceName, const VirtualAudioOptions& options);
    ~VirtualAudioDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

    /** Runs the callback for this many blocks on the calling thread (for an unpaced device). */
    void renderBlocks (int numBlocks);

    /** The last block the callback wrote (valid while no other block is being rendered). */
    const juce::AudioBuffer<float>& getLastBlock() const noexcept { return outputBuffer; }

    /** Blocks delivered since the device was opened. */
    juce::int64 getNumBlocksRendered() const noexcept { return blocksRendered.load(); }

private:
    class PacingThread;

    void renderBlock();

    const VirtualAudioOptions options;
    double sampleRate;
    int blockSize;
    bool opened = false;
    juce::String lastError;
    juce::BigInteger activeOutputs;
    juce::AudioBuffer<float> outputBuffer;
    std::atomic<juce::int64> blocksRendered { 0 };

    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::unique_ptr<PacingThread> pacingThread;

    JUCE_DECLARE_NON_COPYABLE (VirtualAudioDevice)
};

class VirtualAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Virtual";
    static constexpr const char* deviceName = "Virtual Output";

    explicit VirtualAudioDeviceType (const VirtualAudioOptions& options = defaultOptions());

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    /** The options used where the application creates the type itself (tests may change them). */
    static VirtualAudioOptions& defaultOptions();

private:
    const VirtualAudioOptions options;
};

/** Registers the virtual output type beside the platform's own (after them), once; on a manager
    without any type yet, first the platform's own, guarded (GuardedAudioDevice.h). */
void addVirtualOutputType (juce::AudioDeviceManager& deviceManager);

/** After the manager was initialised with the virtual type registered: when no device opened,
    opens the virtual one. Returns the initialisation's error text, or empty once one is open. */
juce::String openVirtualOutputIfNoneOpen (juce::AudioDeviceManager& deviceManager, const juce::String& error);

/** Opens the default output device with the given channels; when no real device can be opened,
    opens the virtual one instead. Returns the device manager's error text (empty on success). */
juce::String openDefaultOutputDevice (juce::AudioDeviceManager& deviceManager,
                                      int numInputChannels, int numOutputChannels);

/** On a manager that has not scanned yet: registers the virtual type as its only device type
    (tests: no platform scan) and opens it. */
juce::String openVirtualOutputDeviceOnly (juce::AudioDeviceManager& deviceManager,
                                          const VirtualAudioOptions& options,
                                          int numOutputChannels = 2);

} // namespace tavrel
