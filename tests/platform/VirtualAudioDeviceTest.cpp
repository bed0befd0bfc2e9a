#include "platform/VirtualAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tavrel
{
namespace
{

/** Writes the number of its call into every sample, and remembers what the device told it. */
struct CountingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        ++calls;
        lastNumOutputs = numOutputs;
        lastNumSamples = numSamples;

        for (int ch = 0; ch < numOutputs; ++ch)
            juce::FloatVectorOperations::fill (outputs[ch], (float) calls.load(), numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedRate = device->getCurrentSampleRate(); }
    void audioDeviceStopped() override { ++stops; }

    std::atomic<int> calls { 0 };
    int lastNumOutputs = 0, lastNumSamples = 0, stops = 0;
    double startedRate = 0.0;
};

TEST (VirtualAudioDevice, CanBeSteppedBlockByBlock)
{
    juce::AudioDeviceManager manager;
    ASSERT_EQ (openVirtualOutputDeviceOnly (manager, { false, false, 256, 48000.0 }), "");

    auto* device = dynamic_cast<VirtualAudioDevice*> (manager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "Virtual");
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    CountingCallback callback;
    manager.addAudioCallback (&callback);
    EXPECT_EQ (callback.calls.load(), 0) << "an unpaced device runs only when stepped";

    device->renderBlocks (3);
    EXPECT_EQ (callback.calls.load(), 3);
    EXPECT_EQ (callback.lastNumOutputs, 2);
    EXPECT_EQ (callback.lastNumSamples, 256);
    EXPECT_EQ (device->getLastBlock().getSample (1, 255), 3.0f);

    manager.removeAudioCallback (&callback);
    EXPECT_EQ (callback.stops, 1);
}

TEST (VirtualAudioDevice, OffersTheStandardRatesAndSwitchesBetweenThem)
{
    juce::AudioDeviceManager manager;
    ASSERT_EQ (openVirtualOutputDeviceOnly (manager, { false, false, 512, 44100.0 }), "");
    auto* device = manager.getCurrentAudioDevice();
    EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> ({ 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 }));

    for (double rate : device->getAvailableSampleRates())
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
        EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), rate);
    }
}

TEST (VirtualAudioDevice, OpensAtAnUnusualDefaultRateOfferedBesidesTheStandardOnes)
{
    juce::AudioDeviceManager manager;
    ASSERT_EQ (openVirtualOutputDeviceOnly (manager, { false, false, 512, 16000.0 }), "");
    auto* device = manager.getCurrentAudioDevice();
    EXPECT_EQ (device->getCurrentSampleRate(), 16000.0);
    EXPECT_EQ (device->getAvailableSampleRates(),
               juce::Array<double> ({ 16000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 }));
}

TEST (VirtualAudioDevice, OffersTheUsualBlockSizesBesidesItsDefault)
{
    juce::AudioDeviceManager manager;
    ASSERT_EQ (openVirtualOutputDeviceOnly (manager, { false, false, 441, 44100.0 }), "");
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 441) << "the default size opens first";
    CountingCallback callback;
    manager.addAudioCallback (&callback);

    for (int size : { 64, 256, 2048, 441 })
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.bufferSize = size;
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
        auto* device = dynamic_cast<VirtualAudioDevice*> (manager.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), size);

        device->renderBlocks (1);
        EXPECT_EQ (callback.lastNumSamples, size);
    }

    manager.removeAudioCallback (&callback);
}

TEST (VirtualAudioDevice, CanBeMadeToFailToOpen)
{
    juce::AudioDeviceManager manager;
    EXPECT_NE (openVirtualOutputDeviceOnly (manager, { false, true, 512, 44100.0 }), "");
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
}

TEST (VirtualAudioDevice, PacedDeviceDeliversBlocksAtAboutRealTime)
{
    juce::AudioDeviceManager manager;
    ASSERT_EQ (openVirtualOutputDeviceOnly (manager, { true, false, 441, 44100.0 }), ""); // 100 blocks/s
    ASSERT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    CountingCallback callback;
    manager.addAudioCallback (&callback);
    EXPECT_EQ (callback.startedRate, 44100.0);

    juce::Thread::sleep (500);
    const int calls = callback.calls.load();
    manager.removeAudioCallback (&callback);

    // Loose bounds: an unpaced output would have made many thousands of calls by now.
    EXPECT_GE (calls, 10);
    EXPECT_LE (calls, 200);
}

TEST (VirtualAudioDevice, DefaultOutputFallsBackToTheVirtualDeviceWithoutASoundCard)
{
    juce::AudioDeviceManager manager;
    EXPECT_EQ (openDefaultOutputDevice (manager, 0, 2), "");
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);

    // A machine with a sound card opens its real device; this one has none.
    if (device->getTypeName() == VirtualAudioDeviceType::typeName)
        EXPECT_EQ (device->getName(), VirtualAudioDeviceType::deviceName);
}

TEST (VirtualAudioDevice, DefaultOutputReportsAnErrorWhenNothingOpens)
{
    auto& options = VirtualAudioDeviceType::defaultOptions();
    const auto saved = options;
    options.failToOpen = true;

    juce::AudioDeviceManager manager;
    const auto error = openDefaultOutputDevice (manager, 0, 2);
    options = saved;

    if (manager.getCurrentAudioDevice() == nullptr)
        EXPECT_NE (error, "");
    else
        EXPECT_NE (manager.getCurrentAudioDevice()->getTypeName(), VirtualAudioDeviceType::typeName);
}

} // namespace
} // namespace tavrel
