/*
 * A virtual stereo output device and its device type, for machines with no sound device and for
 * tests. The type names one openable device, followed by names that never open, and creates the
 * device. The helpers add the type to a device manager, either after the guarded platform types or
 * on its own. open takes the rate and block size that were asked for when they are offered, and
 * the options' values otherwise; start hands the callback over under callbackLock. When paced, a
 * thread renders one block per block duration, kept in step by BlockPacer; unpaced, only
 * renderBlocks calls back. stop joins that thread before it takes the callback back.
 */
#include "platform/VirtualAudioDevice.h"

#include "platform/GuardedAudioDevice.h"

#include <chrono>
#include <thread>

namespace tavrel
{

//==============================================================================
BlockPacer::BlockPacer (Clock::duration duration, Clock::time_point start) noexcept
    : blockDuration (duration), due (start)
{
}

// Yields at most one block per call and moves the due time one block on. For 512 samples at 48 kHz
// (about 10.67 ms), a call 3 ms after due returns true and the next block falls due 10.67 ms after
// the old due time.
bool BlockPacer::takeDueBlock (Clock::time_point now) noexcept
{
    if (due > now)
        return false;

    // After a long stall (a debugger, a loaded machine) keep pace from now on instead of
    // delivering a burst of late blocks.
    if (now - due > std::chrono::seconds (1))
        due = now;

    // Counting on from due rather than from now keeps a fixed grid: a block that ran a little late
    // does not push every later one back, and a backlog under a second is caught up block by
    // block.
    due += blockDuration;
    return true;
}

//==============================================================================
class VirtualAudioDevice::PacingThread final : public juce::Thread
{
public:
    explicit PacingThread (VirtualAudioDevice& d) : juce::Thread ("Virtual Audio Output"), device (d) {}

    void run() override
    {
        using Clock = BlockPacer::Clock;
        // For example, 512 samples at 48 kHz gives about 10.67 ms. It is read once, which holds
        // because open and close both stop this thread before they resize the buffer.
        const auto blockDuration = std::chrono::duration<double> (device.outputBuffer.getNumSamples()
                                                                  / device.sampleRate);
        BlockPacer pacer (std::chrono::duration_cast<Clock::duration> (blockDuration), Clock::now());

        while (! threadShouldExit())
        {
            const auto now = Clock::now();

            if (pacer.takeDueBlock (now))
            {
                device.renderBlock();
                // Checks the clock again at once, so a backlog renders back to back with no wait
                // between blocks.
                continue;
            }

            // Truncated to whole milliseconds. A wait of 0 or 1 ms, or a negative one, goes
            // straight to sleep_until, which returns at once once the due time has passed.
            const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds> (pacer.nextDue() - now).count();

            // wait() can be woken by stop(); the last millisecond is slept precisely.
            if (waitMs > 1)
                wait ((int) waitMs - 1);
            else
                std::this_thread::sleep_until (pacer.nextDue());
        }
    }

private:
    // The device outlives this thread: stop joins it before releasing it, and the destructor calls
    // close.
    VirtualAudioDevice& device;
};

//==============================================================================
VirtualAudioDevice::VirtualAudioDevice (const juce::String& deviceName, const VirtualAudioOptions& o)
    : juce::AudioIODevice (deviceName, VirtualAudioDeviceType::typeName),
      options (o),
      sampleRate (o.defaultSampleRate), // a device manager opens a closed device at its current rate
      blockSize (o.blockSize)
{
}

VirtualAudioDevice::~VirtualAudioDevice()
{
    // Stops the thread and hands the callback back before the members it reads are destroyed.
    close();
}

juce::StringArray VirtualAudioDevice::getOutputChannelNames() { return { "Left", "Right" }; }
juce::StringArray VirtualAudioDevice::getInputChannelNames() { return {}; }

juce::Array<double> VirtualAudioDevice::getAvailableSampleRates()
{
    // A default rate outside the usual ones (a 16 kHz headset, say) is offered besides them.
    juce::Array<double> rates { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    // A zero or negative default rate adds nothing.
    if (options.defaultSampleRate > 0.0)
        rates.addIfNotAlreadyThere (options.defaultSampleRate);

    rates.sort();
    return rates;
}

juce::Array<int> VirtualAudioDevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes { 64, 128, 256, 512, 1024, 2048 };
    // A configured block size that is outside the usual list is still offered, so open accepts it.
    sizes.addIfNotAlreadyThere (options.blockSize);
    sizes.sort();
    return sizes;
}

int VirtualAudioDevice::getDefaultBufferSize() { return options.blockSize; }

juce::String VirtualAudioDevice::open (const juce::BigInteger&, const juce::BigInteger& outputChannels,
                                       double requestedRate, int requestedBlockSize)
{
    // Reopening first stops any running thread and tells the old callback it has stopped.
    close();

    if (options.failToOpen)
    {
        lastError = "The virtual output device could not be opened";
        return lastError;
    }

    // A rate that is not offered falls back to the default: with a default of 48 kHz, a request
    // for 22 050 opens at 48 000.
    sampleRate = getAvailableSampleRates().contains (requestedRate) ? requestedRate : options.defaultSampleRate;
    blockSize = getAvailableBufferSizes().contains (requestedBlockSize) ? requestedBlockSize : options.blockSize;
    activeOutputs = outputChannels;
    // Clears every bit from the device's channel count upward, so only the device's own channels
    // stay active. With no bit set, getHighestBit gives -1 and the range is empty.
    activeOutputs.setRange (numOutputChannels, activeOutputs.getHighestBit() + 1, false);
    outputBuffer.setSize (numOutputChannels, blockSize);
    outputBuffer.clear();
    blocksRendered = 0;
    lastError.clear();
    opened = true;

    if (options.onOpen)
        options.onOpen();

    return {};
}

void VirtualAudioDevice::close()
{
    stop();
    opened = false;
}

bool VirtualAudioDevice::isOpen() { return opened; }

void VirtualAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // On a closed device or with a null callback nothing happens, and the callback is not told
    // anything.
    if (! opened || newCallback == nullptr)
        return;

    // Any earlier callback gets audioDeviceStopped before the new one gets
    // audioDeviceAboutToStart.
    stop();
    newCallback->audioDeviceAboutToStart (this);

    {
        const juce::ScopedLock sl (callbackLock);
        callback = newCallback;
    }

    // Unpaced, no thread runs, so blocks come only from renderBlocks.
    if (options.paced)
    {
        pacingThread = std::make_unique<PacingThread> (*this);
        pacingThread->startThread (juce::Thread::Priority::highest);
    }
}

void VirtualAudioDevice::stop()
{
    if (pacingThread != nullptr)
    {
        // Ask the thread to end and wait for it: stopThread's time-out would kill it by force.
        pacingThread->signalThreadShouldExit();
        pacingThread->notify();
        pacingThread->waitForThreadToExit (-1);
        pacingThread.reset();
    }

    juce::AudioIODeviceCallback* oldCallback = nullptr;

    {
        const juce::ScopedLock sl (callbackLock);
        // Swapped under the lock, so a render on another thread sees either the whole old callback
        // or none. audioDeviceStopped is then called outside the lock.
        std::swap (oldCallback, callback);
    }

    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

bool VirtualAudioDevice::isPlaying()
{
    const juce::ScopedLock sl (callbackLock);
    return callback != nullptr;
}

juce::String VirtualAudioDevice::getLastError() { return lastError; }
int VirtualAudioDevice::getCurrentBufferSizeSamples() { return blockSize; }
double VirtualAudioDevice::getCurrentSampleRate() { return sampleRate; }
int VirtualAudioDevice::getCurrentBitDepth() { return 32; }
juce::BigInteger VirtualAudioDevice::getActiveOutputChannels() const { return activeOutputs; }
juce::BigInteger VirtualAudioDevice::getActiveInputChannels() const { return {}; }
int VirtualAudioDevice::getOutputLatencyInSamples() { return blockSize; }
int VirtualAudioDevice::getInputLatencyInSamples() { return 0; }

// Lets a test drive the callback synchronously on its own thread. It does nothing while no
// callback is attached.
void VirtualAudioDevice::renderBlocks (int numBlocks)
{
    for (int i = 0; i < numBlocks; ++i)
        renderBlock();
}

void VirtualAudioDevice::renderBlock()
{
    // Held through the callback, so stop waits for a block that is in progress.
    const juce::ScopedLock sl (callbackLock);

    if (callback == nullptr)
        return;

    // A callback that writes nothing produces silence rather than the previous block.
    outputBuffer.clear();
    callback->audioDeviceIOCallbackWithContext (nullptr, 0, outputBuffer.getArrayOfWritePointers(),
                                                outputBuffer.getNumChannels(), outputBuffer.getNumSamples(), {});
    ++blocksRendered;
}

//==============================================================================
VirtualAudioDeviceType::VirtualAudioDeviceType (const VirtualAudioOptions& o)
    : juce::AudioIODeviceType (typeName), options (o)
{
}

juce::StringArray VirtualAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    if (wantInputNames)
        return {};

    juce::StringArray names (deviceName);
    names.addArray (options.unopenableDeviceNames);
    return names;
}

int VirtualAudioDeviceType::getDefaultDeviceIndex (bool forInput) const { return forInput ? -1 : 0; }

int VirtualAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // Any virtual device counts as index 0, the only name that opens.
    return (! asInput && dynamic_cast<VirtualAudioDevice*> (device) != nullptr) ? 0 : -1;
}

juce::AudioIODevice* VirtualAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                           const juce::String& inputDeviceName)
{
    // Any other name, also one of the unopenable ones, opens nothing.
    if (inputDeviceName.isNotEmpty() || (outputDeviceName.isNotEmpty() && outputDeviceName != deviceName))
        return nullptr;

    return new VirtualAudioDevice (deviceName, options);
}

VirtualAudioOptions& VirtualAudioDeviceType::defaultOptions()
{
    // Built on first use and kept for the rest of the process. The caller receives a mutable
    // reference to it.
    static VirtualAudioOptions options;
    return options;
}

//==============================================================================
namespace
{
    bool hasVirtualType (juce::AudioDeviceManager& deviceManager)
    {
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == VirtualAudioDeviceType::typeName)
                return true;

        return false;
    }
}

void addVirtualOutputType (juce::AudioDeviceManager& deviceManager)
{
    // The platform's types come first, guarded, so a real device is preferred. (A manager that
    // has no type yet would create them unguarded at its first scan.)
    if (deviceManager.getCurrentDeviceTypeObject() == nullptr)
        addGuardedPlatformDeviceTypes (deviceManager);

    // Keeps repeated calls from adding the type twice.
    if (! hasVirtualType (deviceManager))
        deviceManager.addAudioDeviceType (std::make_unique<VirtualAudioDeviceType>());
}

juce::String openVirtualOutputIfNoneOpen (juce::AudioDeviceManager& deviceManager, const juce::String& error)
{
    // With no sound card initialise() reports no error but opens nothing: look at the device.
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return error;

    // Passing true makes the manager also open that type's default device.
    deviceManager.setCurrentAudioDeviceType (VirtualAudioDeviceType::typeName, true);

    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return {};

    return error.isNotEmpty() ? error : juce::String ("No audio output device could be opened");
}

juce::String openDefaultOutputDevice (juce::AudioDeviceManager& deviceManager,
                                      int numInputChannels, int numOutputChannels)
{
    addVirtualOutputType (deviceManager);
    // initialise gets no saved state and may fall back to a default device. Its error is passed on
    // unless the virtual device then opens.
    return openVirtualOutputIfNoneOpen (deviceManager,
                                        deviceManager.initialise (numInputChannels, numOutputChannels, nullptr, true));
}

juce::String openVirtualOutputDeviceOnly (juce::AudioDeviceManager& deviceManager,
                                          const VirtualAudioOptions& options, int numOutputChannels)
{
    // A type added to a fresh manager keeps it from creating (and scanning) the platform's types.
    deviceManager.addAudioDeviceType (std::make_unique<VirtualAudioDeviceType> (options));
    // With no fallback to a default device, only the virtual type's device is tried.
    return deviceManager.initialise (0, numOutputChannels, nullptr, false);
}

} // namespace tavrel
