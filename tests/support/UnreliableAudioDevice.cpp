/*
 * Implements an output device type whose devices drive their callback from a thread of their own
 * between open and close, with each misbehaviour steered by a DeviceFaults shared per device name.
 * The type creates one DeviceFaults per name and gives that same shared pointer to every device it
 * creates under the name, so flags and counters carry across reopenings. open records the request,
 * may block or refuse, and then starts the thread. run paces blocks with BlockPacer and calls the
 * callback under callbackLock. close detaches the callback, may block, and then waits for the
 * thread to end.
 */
#include "support/UnreliableAudioDevice.h"

#include "platform/VirtualAudioDevice.h"

#include <optional>
#include <thread>

namespace tavrel::test
{

void DeviceFaults::blockWhile (const std::atomic<bool>& flag) const
{
    // Both the flag and released are checked again every millisecond, so clearing the flag or
    // calling release lets the waiter go.
    while (flag && ! released)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

void DeviceFaults::pauseFor (int milliseconds) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    // Ends early once retired, so a long pause never outlasts the test.
    while (std::chrono::steady_clock::now() < until && ! retired)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

void DeviceFaults::recordOpen (OpenRequest request)
{
    // Opens can come from any thread, so the list is guarded; opensAsked returns a copy taken
    // under the same lock.
    const std::lock_guard<std::mutex> lock (opensMutex);
    opens.push_back (request);
}

std::vector<DeviceFaults::OpenRequest> DeviceFaults::opensAsked() const
{
    const std::lock_guard<std::mutex> lock (opensMutex);
    return opens;
}

void PrintTo (const DeviceFaults::OpenRequest& request, std::ostream* os)
{
    *os << request.sampleRate << " Hz, " << request.blockSize << " samples";
}

namespace
{
    constexpr int defaultBlockSize = 512;

    class UnreliableAudioDevice final : public juce::AudioIODevice, private juce::Thread
    {
    public:
        UnreliableAudioDevice (const juce::String& name, std::shared_ptr<DeviceFaults> f, const juce::Array<double>& sampleRates)
            : juce::AudioIODevice (name, UnreliableDeviceType::typeName), juce::Thread ("Unreliable device"),
              faults (std::move (f)), rates (sampleRates), sampleRate (rates[0])
        {
        }

        ~UnreliableAudioDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return rates; }
        juce::Array<int> getAvailableBufferSizes() override { return UnreliableDeviceType::blockSizes(); }
        int getDefaultBufferSize() override { return defaultBlockSize; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
        {
            // Closing first means a reopen never leaves an earlier thread running.
            close();
            faults->recordOpen ({ rate, size });
            faults->blockWhile (faults->blocksInOpen);

            if (faults->refusesToOpen)
                return lastError = "The unreliable device refuses to open";

            // A rate or size that is not offered falls back to the first rate given to the type,
            // or to 512 samples.
            sampleRate = rates.contains (rate) ? rate : rates[0];
            blockSize = UnreliableDeviceType::blockSizes().contains (size) ? size : defaultBlockSize;
            activeOutputs = outputs;
            buffer.setSize (2, blockSize);
            opened = true;
            lastError.clear();
            startThread(); // runs from the open, as a platform device's thread does
            return {};
        }

        void close() override
        {
            if (! opened)
                return;

            // While callsBack is false the thread is spinning in its stuck loop, so this close is
            // recorded as one that came while stuck.
            if (! faults->callsBack)
                faults->closedWhileStuck = true;

            // Detaching the callback before the wait lets audioDeviceStopped run even when the
            // thread cannot end yet.
            stop();
            faults->blockWhile (faults->blocksInClose);
            signalThreadShouldExit();
            waitForThreadToExit (-1); // a thread stuck in its write keeps the close waiting too
            opened = false;
            ++faults->closesEnded;
        }

        bool isOpen() override { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            // audioDeviceAboutToStart runs before the callback is published under the lock, so the
            // thread only calls a callback that has been prepared.
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);

            const juce::ScopedLock sl (callbackLock);
            callback = newCallback;
        }

        void stop() override
        {
            juce::AudioIODeviceCallback* stopped = nullptr;

            {
                const juce::ScopedLock sl (callbackLock);
                // Swapping under the lock and notifying outside it keeps audioDeviceStopped from
                // running while callbackLock is held.
                std::swap (stopped, callback);
            }

            if (stopped != nullptr)
                stopped->audioDeviceStopped();
        }

        bool isPlaying() override
        {
            const juce::ScopedLock sl (callbackLock);
            return callback != nullptr;
        }

        juce::String getLastError() override { return lastError; }
        int getCurrentBufferSizeSamples() override { return blockSize; }
        double getCurrentSampleRate() override { return sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return blockSize; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        void run() override
        {
            using Clock = BlockPacer::Clock;
            // 512 samples at 44 100 Hz give about 11.6 ms per block.
            const auto blockDuration = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));

            // Quiet after the start, as in a wait for room that the close does not cut short.
            faults->pauseFor (faults->pauseAfterStartMs);
            // Held in an optional so that it can be rebuilt in place after a one-shot pause.
            std::optional<BlockPacer> pacer (std::in_place, blockDuration, Clock::now());

            while (! threadShouldExit() && ! faults->retired)
            {
                // Stuck as inside a write: deaf to the close until the device calls back again.
                while (! faults->callsBack)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

                // exchange (0) makes each value written to pauseMs a single pause.
                if (const int pause = faults->pauseMs.exchange (0); pause > 0)
                {
                    faults->pauseFor (pause);
                    pacer.emplace (blockDuration, Clock::now());
                }

                // When no block is due yet, sleeps until the pacer's next due time and then checks
                // the exit conditions again.
                if (! pacer->takeDueBlock (Clock::now()))
                {
                    std::this_thread::sleep_until (pacer->nextDue());
                    continue;
                }

                const juce::ScopedLock sl (callbackLock);

                // Two output channels and no inputs are passed. The block is counted even when no
                // callback is attached.
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, blockSize, {});

                ++faults->callbacks;
            }
        }

        const std::shared_ptr<DeviceFaults> faults;
        const juce::Array<double> rates;
        double sampleRate;
        int blockSize = defaultBlockSize;
        bool opened = false;
        juce::String lastError;
        juce::BigInteger activeOutputs;
        juce::AudioBuffer<float> buffer;
        juce::CriticalSection callbackLock;
        juce::AudioIODeviceCallback* callback = nullptr;
    };
}

UnreliableDeviceType::UnreliableDeviceType (const juce::StringArray& deviceNames, const juce::Array<double>& sampleRates)
    : juce::AudioIODeviceType (typeName), names (deviceNames), rates (sampleRates)
{
    // Each name gets its own DeviceFaults, owned jointly by the type and every device created
    // under that name.
    for (const auto& name : names)
        faults[name] = std::make_shared<DeviceFaults>();
}

juce::StringArray UnreliableDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : names;
}

int UnreliableDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return (! asInput && dynamic_cast<UnreliableAudioDevice*> (device) != nullptr) ? names.indexOf (device->getName()) : -1;
}

juce::AudioIODevice* UnreliableDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    // An empty name selects the first name given to the type.
    const auto found = faults.find (outputDeviceName.isEmpty() ? names[0] : outputDeviceName);

    if (found == faults.end())
        return nullptr;

    // Waits inside the creation call itself while blocksInCreation is set and nothing has released
    // it.
    found->second->blockWhile (found->second->blocksInCreation);
    return new UnreliableAudioDevice (found->first, found->second, rates);
}

juce::Array<int> UnreliableDeviceType::blockSizes()
{
    juce::Array<int> sizes;

    // Sizes run 16, 32, 48, then in steps of 32 from 64, steps of 64 from 512, steps of 128 from
    // 1024 and steps of 256 from 2048; the fiftieth size is 6144.
    for (int size = 16; sizes.size() < 50;)
    {
        sizes.add (size);
        size += size < 64 ? 16 : (size < 512 ? 32 : (size < 1024 ? 64 : (size < 2048 ? 128 : 256)));
    }

    return sizes;
}

} // namespace tavrel::test
