#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The platform's sound devices, guarded. A sound server can be killed or stopped and an
// interface unplugged at any moment; then the device's own thread ends or stays stuck inside a
// write, and its platform code may block in open or close, or free what that stuck thread
// still uses when it is closed under it (JUCE's ALSA device does: its close waits 400 ms and
// then closes the PCM beneath the thread, which then crashes).
//
// A guarded device keeps the platform's device running from its open to its close, with a
// callback of its own in between, so it always knows when the device last called back:
//  - a device that has stopped calling back for about four seconds counts as lost (the owner
//    asks hasStoppedCallingBack() and closes it);
//  - a device that does not answer (no callback for that long, or none within three seconds of
//    being asked) is never closed: it and its callback are kept for the rest of the process, so
//    its thread finds them whatever it does later;
//  - the platform's open, close and creation run on a thread of their own: past a deadline the
//    caller goes on as if they had failed, and what they still use is kept in the same way.
// So no device ever freezes the message thread for more than a few seconds, or crashes it.
//
// A device that works may still go quiet for a while: JUCE's ALSA thread waits up to two
// seconds for room in the device before each write (snd_pcm_wait), and through a sound
// server's plugin it waits that long after every start and every underrun, because the plugin
// reports room only once its stream runs. The loss rule and the patience at a close outlast
// that wait, so such a device is never taken for a stuck one.
//
// A guarded device also asks the platform for blocks that follow the rate (blockSizeFor):
// a sound server underruns on the short buffers that the default 512 samples make at high
// rates.
//
// Threads. The message thread makes every call but the callbacks, which come on the device's
// thread; the two share the watch's atomics and the attached callback, handed over under a
// mutex that the device's thread only ever tries (a block that finds it taken is silence).

namespace tavrel
{

/** When a running device counts as lost: no callback for twice the longest wait of a device
    that works, and for a device with long blocks for at least eight block durations. The
    device's thread reports each callback; the message thread asks. The caller says what time
    it is. */
class CallbackWatch
{
public:
    using Clock = std::chrono::steady_clock;

    /** The longest a working platform device goes without a callback on its own: JUCE's ALSA
        thread waits up to this long for room before a write. */
    static constexpr Clock::duration platformWait = std::chrono::seconds (2);
    static constexpr Clock::duration lossSpan = platformWait * 2;
    static constexpr int lossBlocks = 8;

    /** The device runs from now, with blocks of this duration. */
    void start (Clock::time_point now, Clock::duration blockDuration) noexcept;
    void stop() noexcept;
    bool isRunning() const noexcept { return allowedSilence.load() > 0; }

    /** Device thread: a callback came. */
    void calledBack (Clock::time_point now) noexcept { lastCallback.store (now.time_since_epoch().count()); }

    /** Whether the device runs and has not called back for longer than it may. */
    bool isLost (Clock::time_point now) const noexcept;

    /** Whether a callback came at or after that time. */
    bool hasCalledBackSince (Clock::time_point time) const noexcept;

    Clock::duration getBlockDuration() const noexcept { return Clock::duration (blockDuration.load()); }

private:
    std::atomic<Clock::rep> lastCallback { 0 };
    std::atomic<Clock::rep> allowedSilence { 0 }; // 0: not running
    std::atomic<Clock::rep> blockDuration { 0 };
};

/** One of the platform's devices, guarded as described above. */
class GuardedAudioDevice final : public juce::AudioIODevice
{
public:
    /** How long the platform's device gets to be created, opened or closed. */
    static constexpr auto answerDeadline = std::chrono::seconds (3);

    /** The least time a running device gets to call back when asked before it is closed: the
        platform's own wait and a second more. */
    static constexpr auto answerPatience = CallbackWatch::platformWait + std::chrono::seconds (1);

    /** The block size to ask of a platform device at this rate: the longest of its sizes that
        lasts no longer than 512 samples at 44.1 kHz, never less than 512 (1 024 at 88.2 and
        96 kHz, 2 048 at 176.4 and 192 kHz); the smallest above that when it has none between,
        its largest when all are shorter (a JACK device offers only the size its server runs).
        The size asked for stands when the device offers none or the rate is unknown. */
    static int blockSizeFor (double sampleRate, const juce::Array<int>& availableSizes, int askedSize);

    /** What open() reports when the device did not answer in time, or no longer can. */
    static const juce::String notAnsweringError;

    explicit GuardedAudioDevice (std::unique_ptr<juce::AudioIODevice> platformDevice);
    ~GuardedAudioDevice() override;

    /** Whether the device is open and has stopped calling back (lost). Message thread. */
    bool hasStoppedCallingBack() const;

    /** The platform's device, or nullptr once it was given up. */
    juce::AudioIODevice* getPlatformDevice() const noexcept;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    bool hasControlPanel() const override;
    bool showControlPanel() override;
    bool setAudioPreprocessingEnabled (bool shouldBeEnabled) override;
    int getXRunCount() const noexcept override;

private:
    struct Core;

    void giveUp();

    std::shared_ptr<Core> core; // null once given up
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (GuardedAudioDevice)
};

/** One of the platform's device types, whose devices it guards. Its name and device names are
    the platform type's own. */
class GuardedAudioDeviceType final : public juce::AudioIODeviceType,
                                     private juce::AudioIODeviceType::Listener
{
public:
    explicit GuardedAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> platformType);
    ~GuardedAudioDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;

    /** Creates the platform's device, which may open it to look at it, within the deadline;
        nullptr when it fails, does not answer, or an earlier creation is still under way. */
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    // Shared with a creation that has not returned: it still works in the type.
    std::shared_ptr<juce::AudioIODeviceType> platformType;
    std::shared_ptr<std::atomic<bool>> creating;
};

/** On a manager that has no device types yet: adds the platform's own types, each guarded. */
void addGuardedPlatformDeviceTypes (juce::AudioDeviceManager& deviceManager);

/** Where the platform's own types come from: the framework's, unless a test puts types of its
    own in their place (as a machine with other sound devices would have them); an empty
    function restores the framework's. Message thread. */
using PlatformDeviceTypesSource = std::function<void (juce::OwnedArray<juce::AudioIODeviceType>& types)>;
void setPlatformDeviceTypesSource (PlatformDeviceTypesSource source);

} // namespace tavrel
