#include "platform/GuardedAudioDevice.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrel
{

namespace
{
    using Clock = CallbackWatch::Clock;

    /** Keeps what a device that did not answer may still use, for the rest of the process:
        its own thread may still run in it, or come back to it much later. Never freed. */
    void keepForever (std::shared_ptr<void> remains)
    {
        static auto* const mutex = new std::mutex();
        static auto* const kept = new std::vector<std::shared_ptr<void>>();

        const std::lock_guard<std::mutex> lock (*mutex);
        kept->push_back (std::move (remains));
    }

    /** Runs the work on a thread of its own and waits for it until the deadline. True when it
        ended in time; otherwise it goes on unwatched, keeping whatever it holds. */
    bool runWithDeadline (std::function<void()> work, Clock::duration deadline)
    {
        struct Outcome
        {
            std::mutex mutex;
            std::condition_variable ended;
            bool done = false;
        };

        const auto outcome = std::make_shared<Outcome>();

        std::thread ([outcome, work = std::move (work)]
                     {
                         work();
                         const std::lock_guard<std::mutex> lock (outcome->mutex);
                         outcome->done = true;
                         outcome->ended.notify_all();
                     })
            .detach();

        std::unique_lock<std::mutex> lock (outcome->mutex);
        return outcome->ended.wait_for (lock, deadline, [&] { return outcome->done; });
    }

    Clock::duration blockDurationOf (juce::AudioIODevice& device)
    {
        const double rate = device.getCurrentSampleRate();
        const double seconds = rate > 0.0 ? device.getCurrentBufferSizeSamples() / rate : 0.0;
        return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    }
}

//==============================================================================
void CallbackWatch::start (Clock::time_point now, Clock::duration blockLength) noexcept
{
    blockDuration.store (blockLength.count());
    lastCallback.store (now.time_since_epoch().count());
    allowedSilence.store (std::max (lossSpan, blockLength * lossBlocks).count());
}

void CallbackWatch::stop() noexcept
{
    allowedSilence.store (0);
}

bool CallbackWatch::isLost (Clock::time_point now) const noexcept
{
    const auto allowed = allowedSilence.load();
    return allowed > 0 && now.time_since_epoch().count() - lastCallback.load() > allowed;
}

bool CallbackWatch::hasCalledBackSince (Clock::time_point time) const noexcept
{
    return lastCallback.load() >= time.time_since_epoch().count();
}

//==============================================================================
/** The platform's device and the callback it calls, which passes each block on to the callback
    attached to it (or gives silence) and reports it to the watch. Whoever gives the device up
    keeps this whole object alive, so the device's thread always finds its callback. */
struct GuardedAudioDevice::Core final : juce::AudioIODeviceCallback
{
    explicit Core (std::unique_ptr<juce::AudioIODevice> platformDevice) : device (std::move (platformDevice)) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        watch.calledBack (Clock::now());
        std::unique_lock<std::mutex> lock (attachMutex, std::try_to_lock);

        if (lock.owns_lock() && attached != nullptr)
        {
            attached->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
            return;
        }

        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {} // the guarded device tells its own callback
    void audioDeviceStopped() override {}

    void audioDeviceError (const juce::String& message) override
    {
        std::unique_lock<std::mutex> lock (attachMutex, std::try_to_lock);

        if (lock.owns_lock() && attached != nullptr)
            attached->audioDeviceError (message);
    }

    /** Message thread; waits for a block under way to end. */
    void attach (juce::AudioIODeviceCallback* newCallback)
    {
        const std::lock_guard<std::mutex> lock (attachMutex);
        attached = newCallback;
    }

    /** Whether the device, if it runs, calls back: at once when it has lately, else within the
        patience (or a few blocks) of being asked. One that does not is stuck or its thread ended. */
    bool answers() const
    {
        if (! watch.isRunning())
            return true;

        const auto asked = Clock::now();

        if (watch.isLost (asked))
            return false;

        const auto patience = std::max<Clock::duration> (answerPatience, watch.getBlockDuration() * 4);

        while (! watch.hasCalledBackSince (asked))
        {
            if (Clock::now() - asked > patience)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return true;
    }

    CallbackWatch watch;
    std::mutex attachMutex;
    juce::AudioIODeviceCallback* attached = nullptr;
    std::unique_ptr<juce::AudioIODevice> device; // declared last, so it goes before the callback it calls
};

const juce::String GuardedAudioDevice::notAnsweringError = "The audio device does not answer";

int GuardedAudioDevice::blockSizeFor (double sampleRate, const juce::Array<int>& availableSizes, int askedSize)
{
    constexpr int referenceSize = 512;
    constexpr double referenceRate = 44100.0;

    if (availableSizes.isEmpty() || ! (sampleRate > 0.0))
        return askedSize;

    // The device's sizes are not always powers of two (ALSA's step by 64 to 256 above 512), so
    // the nearest size could last longer than wanted: 576 at 48 kHz, 2 304 at 192 kHz.
    const double longest = juce::jmax ((double) referenceSize, referenceSize * sampleRate / referenceRate);
    int within = 0, above = 0, largest = 0;

    for (const int size : availableSizes)
    {
        largest = juce::jmax (largest, size);

        if (size >= referenceSize && size <= longest)
            within = juce::jmax (within, size);
        else if (size > longest && (above == 0 || size < above))
            above = size;
    }

    return within > 0 ? within : (above > 0 ? above : largest);
}

GuardedAudioDevice::GuardedAudioDevice (std::unique_ptr<juce::AudioIODevice> platformDevice)
    : juce::AudioIODevice (platformDevice->getName(), platformDevice->getTypeName()),
      core (std::make_shared<Core> (std::move (platformDevice)))
{
}

GuardedAudioDevice::~GuardedAudioDevice()
{
    // Closed, the platform's device has no thread left running: it goes with the core.
    close();
}

void GuardedAudioDevice::giveUp()
{
    keepForever (std::move (core)); // leaves core empty
}

bool GuardedAudioDevice::hasStoppedCallingBack() const
{
    return opened && core != nullptr && core->watch.isLost (Clock::now());
}

juce::AudioIODevice* GuardedAudioDevice::getPlatformDevice() const noexcept
{
    return core != nullptr ? core->device.get() : nullptr;
}

juce::String GuardedAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                       double sampleRate, int bufferSizeSamples)
{
    close();

    if (core == nullptr)
        return lastError = notAnsweringError;

    // Whatever size the manager carried over from the rate before.
    bufferSizeSamples = blockSizeFor (sampleRate, core->device->getAvailableBufferSizes(), bufferSizeSamples);

    // Started at once with the core as its callback, and kept running until closed: the watch
    // sees every block from here on.
    auto error = std::make_shared<juce::String>();
    const bool answered = runWithDeadline (
        [c = core, error, inputChannels, outputChannels, sampleRate, bufferSizeSamples]
        {
            *error = c->device->open (inputChannels, outputChannels, sampleRate, bufferSizeSamples);

            if (error->isEmpty())
            {
                c->watch.start (Clock::now(), blockDurationOf (*c->device));
                c->device->start (c.get());
            }
        },
        answerDeadline);

    if (! answered)
    {
        giveUp();
        return lastError = notAnsweringError;
    }

    lastError = *error;
    opened = lastError.isEmpty();
    return lastError;
}

void GuardedAudioDevice::close()
{
    stop();

    if (! opened)
        return;

    opened = false;

    // Closing a device whose thread is stuck would free what that thread still uses.
    if (! core->answers())
    {
        giveUp();
        return;
    }

    if (! runWithDeadline ([c = core] { c->device->close(); c->watch.stop(); }, answerDeadline))
        giveUp();
}

void GuardedAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == nullptr)
        return;

    stop();
    newCallback->audioDeviceAboutToStart (this);
    callback = newCallback;
    core->attach (newCallback);
}

void GuardedAudioDevice::stop()
{
    if (callback == nullptr)
        return;

    auto* stopped = callback;
    callback = nullptr;

    if (core != nullptr)
        core->attach (nullptr);

    stopped->audioDeviceStopped();
}

bool GuardedAudioDevice::isPlaying()
{
    return callback != nullptr && core != nullptr && core->device->isPlaying();
}

//==============================================================================
// Facts: the platform device's own, none once it was given up. The platform's code answers
// them from what it holds, without waiting for its device.

juce::StringArray GuardedAudioDevice::getOutputChannelNames() { return core != nullptr ? core->device->getOutputChannelNames() : juce::StringArray(); }
juce::StringArray GuardedAudioDevice::getInputChannelNames() { return core != nullptr ? core->device->getInputChannelNames() : juce::StringArray(); }
juce::Array<double> GuardedAudioDevice::getAvailableSampleRates() { return core != nullptr ? core->device->getAvailableSampleRates() : juce::Array<double>(); }
juce::Array<int> GuardedAudioDevice::getAvailableBufferSizes() { return core != nullptr ? core->device->getAvailableBufferSizes() : juce::Array<int>(); }
int GuardedAudioDevice::getDefaultBufferSize() { return core != nullptr ? core->device->getDefaultBufferSize() : 0; }
int GuardedAudioDevice::getCurrentBufferSizeSamples() { return core != nullptr ? core->device->getCurrentBufferSizeSamples() : 0; }
double GuardedAudioDevice::getCurrentSampleRate() { return core != nullptr ? core->device->getCurrentSampleRate() : 0.0; }
int GuardedAudioDevice::getCurrentBitDepth() { return core != nullptr ? core->device->getCurrentBitDepth() : 0; }
juce::BigInteger GuardedAudioDevice::getActiveOutputChannels() const { return core != nullptr ? core->device->getActiveOutputChannels() : juce::BigInteger(); }
juce::BigInteger GuardedAudioDevice::getActiveInputChannels() const { return core != nullptr ? core->device->getActiveInputChannels() : juce::BigInteger(); }
int GuardedAudioDevice::getOutputLatencyInSamples() { return core != nullptr ? core->device->getOutputLatencyInSamples() : 0; }
int GuardedAudioDevice::getInputLatencyInSamples() { return core != nullptr ? core->device->getInputLatencyInSamples() : 0; }
bool GuardedAudioDevice::hasControlPanel() const { return core != nullptr && core->device->hasControlPanel(); }
bool GuardedAudioDevice::showControlPanel() { return core != nullptr && core->device->showControlPanel(); }
bool GuardedAudioDevice::setAudioPreprocessingEnabled (bool enabled) { return core != nullptr && core->device->setAudioPreprocessingEnabled (enabled); }
int GuardedAudioDevice::getXRunCount() const noexcept { return core != nullptr ? core->device->getXRunCount() : 0; }

//==============================================================================
GuardedAudioDeviceType::GuardedAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> type)
    : juce::AudioIODeviceType (type->getTypeName()),
      platformType (std::move (type)),
      creating (std::make_shared<std::atomic<bool>> (false))
{
    platformType->addListener (this);
}

GuardedAudioDeviceType::~GuardedAudioDeviceType()
{
    platformType->removeListener (this);
}

void GuardedAudioDeviceType::scanForDevices() { platformType->scanForDevices(); }
juce::StringArray GuardedAudioDeviceType::getDeviceNames (bool wantInputNames) const { return platformType->getDeviceNames (wantInputNames); }
int GuardedAudioDeviceType::getDefaultDeviceIndex (bool forInput) const { return platformType->getDefaultDeviceIndex (forInput); }
bool GuardedAudioDeviceType::hasSeparateInputsAndOutputs() const { return platformType->hasSeparateInputsAndOutputs(); }

int GuardedAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    auto* guarded = dynamic_cast<GuardedAudioDevice*> (device);
    auto* platformDevice = guarded != nullptr ? guarded->getPlatformDevice() : nullptr;
    return platformDevice != nullptr ? platformType->getIndexOfDevice (platformDevice, asInput) : -1;
}

juce::AudioIODevice* GuardedAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                           const juce::String& inputDeviceName)
{
    // One creation at a time: one that did not answer may still be at work in the type.
    if (creating->exchange (true))
        return nullptr;

    auto made = std::make_shared<std::unique_ptr<juce::AudioIODevice>>();
    const bool answered = runWithDeadline (
        [type = platformType, made, busy = creating, outputDeviceName, inputDeviceName]
        {
            made->reset (type->createDevice (outputDeviceName, inputDeviceName));
            busy->store (false);
        },
        GuardedAudioDevice::answerDeadline);

    if (! answered)
    {
        keepForever (made);
        return nullptr;
    }

    return *made != nullptr ? new GuardedAudioDevice (std::move (*made)) : nullptr;
}

namespace
{
    PlatformDeviceTypesSource& platformDeviceTypesSource()
    {
        static PlatformDeviceTypesSource source;
        return source;
    }
}

void setPlatformDeviceTypesSource (PlatformDeviceTypesSource source)
{
    platformDeviceTypesSource() = std::move (source);
}

void addGuardedPlatformDeviceTypes (juce::AudioDeviceManager& deviceManager)
{
    // A manager of its own only lists the platform's types; the manager given takes them over.
    juce::OwnedArray<juce::AudioIODeviceType> types;

    if (const auto& source = platformDeviceTypesSource())
        source (types);
    else
        juce::AudioDeviceManager().createAudioDeviceTypes (types);

    for (auto* type : types)
        deviceManager.addAudioDeviceType (std::make_unique<GuardedAudioDeviceType> (std::unique_ptr<juce::AudioIODeviceType> (type)));

    types.clear (false);
}

} // namespace tavrel
