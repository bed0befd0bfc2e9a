#include "support/UnreliableAudioDevice.h"

#include "platform/VirtualAudioDevice.h"

#include <thread>

namespace tavrel::test
{

void DeviceFaults::blockWhile (const std::atomic<bool>& flag) const
{
    while (flag && ! released)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    class UnreliableAudioDevice final : public juce::AudioIODevice, private juce::Thread
    {
    public:
        UnreliableAudioDevice (const juce::String& name, std::shared_ptr<DeviceFaults> f)
            : juce::AudioIODevice (name, UnreliableDeviceType::typeName), juce::Thread ("Unreliable device"),
              faults (std::move (f))
        {
        }

        ~UnreliableAudioDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
        int getDefaultBufferSize() override { return blockSize; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
        {
            close();
            faults->blockWhile (faults->blocksInOpen);

            if (faults->refusesToOpen)
                return lastError = "The unreliable device refuses to open";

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

            if (! faults->callsBack)
                faults->closedWhileStuck = true;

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
            BlockPacer pacer (std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate)),
                              Clock::now());

            while (! threadShouldExit() && ! faults->retired)
            {
                // Stuck as inside a write: deaf to the close until the device calls back again.
                while (! faults->callsBack)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

                if (! pacer.takeDueBlock (Clock::now()))
                {
                    std::this_thread::sleep_until (pacer.nextDue());
                    continue;
                }

                const juce::ScopedLock sl (callbackLock);

                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, blockSize, {});

                ++faults->callbacks;
            }
        }

        const std::shared_ptr<DeviceFaults> faults;
        bool opened = false;
        juce::String lastError;
        juce::BigInteger activeOutputs;
        juce::AudioBuffer<float> buffer;
        juce::CriticalSection callbackLock;
        juce::AudioIODeviceCallback* callback = nullptr;
    };
}

UnreliableDeviceType::UnreliableDeviceType (const juce::StringArray& deviceNames)
    : juce::AudioIODeviceType (typeName), names (deviceNames)
{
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
    const auto found = faults.find (outputDeviceName.isEmpty() ? names[0] : outputDeviceName);

    if (found == faults.end())
        return nullptr;

    found->second->blockWhile (found->second->blocksInCreation);
    return new UnreliableAudioDevice (found->first, found->second);
}

} // namespace tavrel::test
