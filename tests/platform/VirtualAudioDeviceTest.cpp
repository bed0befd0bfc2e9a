/*
 * Tests the virtual audio output: an unpaced device stepped block by block with renderBlocks, the
 * rates and block sizes it offers and switches between, a forced failure to open, and a paced
 * device whose blocks never come early. BlockPacer is driven on its own with hand-made time points
 * to pin down its schedule. openDefaultOutputDevice is checked to fall back to the virtual device
 * or to report an error. Read from their use here, the option braces hold paced, fail to open,
 * block size and rate.
 */
#include "platform/VirtualAudioDevice.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace tavrel
{
namespace
{

/** Writes the number of its call into every sample, and remembers what the device told it. */
struct CountingCallback final : juce::AudioIODeviceCallback
{
    // calls is atomic because a paced device may call back on a thread other than the test's while
    // the test reads it.
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        ++calls;
        lastNumOutputs = numOutputs;
        lastNumSamples = numSamples;

        for (int ch = 0; ch < numOutputs; ++ch)
            juce::FloatVectorOperations::fill (outputs[ch], (float) calls.load(), numSamples);
    }

    // Reads the rate from the device at start, to check it is already set before the first block.
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedRate = device->getCurrentSampleRate(); }
    void audioDeviceStopped() override { ++stops; }

    std::atomic<int> calls { 0 };
    int lastNumOutputs = 0, lastNumSamples = 0, stops = 0;
    double startedRate = 0.0;
};

TEST (VirtualAudioDevice, CanBeSteppedBlockByBlock)
{
    juce::AudioDeviceManager manager;
    // An unpaced device at 256 samples and 48 kHz; nothing plays until renderBlocks is called.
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
    // The third block filled every sample with 3, so channel 1's last sample, index 255, holds 3.
    EXPECT_EQ (device->getLastBlock().getSample (1, 255), 3.0f);

    manager.removeAudioCallback (&callback);
    EXPECT_EQ (callback.stops, 1);
}

TEST (VirtualAudioDevice, OffersTheStandardRatesAndSwitchesBetweenThem)
{
    juce::AudioDeviceManager manager;
    ASSERT_EQ (openVirtualOutputDeviceOnly (manager, { false, false, 512, 44100.0 }), "");
    auto* device = manager.getCurrentAudioDevice();
    // The six standard rates, each opened in turn through setAudioDeviceSetup.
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
    // The unusual default rate leads the list, ahead of the standard ones.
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

    // Ends on 441 to show the default size can be chosen again after others.
    for (int size : { 64, 256, 2048, 441 })
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.bufferSize = size;
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
        auto* device = dynamic_cast<VirtualAudioDevice*> (manager.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), size);

        device->renderBlocks (1);
        // The device is fetched anew after each change, and one rendered block must carry the new
        // size.
        EXPECT_EQ (callback.lastNumSamples, size);
    }

    manager.removeAudioCallback (&callback);
}

TEST (VirtualAudioDevice, CanBeMadeToFailToOpen)
{
    juce::AudioDeviceManager manager;
    // The second flag makes the open fail, and the manager is then left with no device.
    EXPECT_NE (openVirtualOutputDeviceOnly (manager, { false, true, 512, 44100.0 }), "");
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
}

TEST (VirtualAudioDevice, APacedDeviceDeliversBlocksByItselfNeverAheadOfTime)
{
    juce::AudioDeviceManager manager;
    const auto start = std::chrono::steady_clock::now(); // before the device and its pacing start
    ASSERT_EQ (openVirtualOutputDeviceOnly (manager, { true, false, 441, 44100.0 }), ""); // 100 blocks/s
    ASSERT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    CountingCallback callback;
    manager.addAudioCallback (&callback);
    EXPECT_EQ (callback.startedRate, 44100.0);

    ASSERT_TRUE (test::waitUntil ([&] { return callback.calls.load() >= 10; }));
    manager.removeAudioCallback (&callback);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // At most one block per 10 ms since the start, however slowly the machine ran meanwhile (an
    // unpaced output makes thousands in that time).
    EXPECT_LE (callback.calls.load(), elapsed / std::chrono::milliseconds (10) + 1);
}

// The pacing schedule on a clock of the test's own.
TEST (BlockPacer, DeliversOneBlockPerDurationCatchesUpAfterAShortStallAndKeepsPaceAfterALongOne)
{
    using namespace std::chrono_literals;
    const BlockPacer::Clock::time_point start {};
    // A default-built time point is the clock's epoch, so every instant below is an offset chosen
    // by the test.
    BlockPacer pacer (10ms, start);

    // Looked at every millisecond for a second: a block at 0, 10, ... 990 ms, none ahead of time.
    std::vector<int> deliveredAt;

    for (int ms = 0; ms < 1000; ++ms)
        if (pacer.takeDueBlock (start + std::chrono::milliseconds (ms)))
            deliveredAt.push_back (ms);

    // Polling each millisecond gives exactly one block per 10 ms, never two on the same tick.
    ASSERT_EQ (deliveredAt.size(), 100u);

    for (size_t i = 0; i < deliveredAt.size(); ++i)
        EXPECT_EQ (deliveredAt[i], 10 * (int) i);

    // After the block at 990 ms, the next falls due at 1000 ms.
    EXPECT_EQ (pacer.nextDue(), start + 1000ms);

    // Half a second late: the 51 blocks due by then follow at once, and pacing goes on.
    const auto late = start + 1500ms;
    int caughtUp = 0;

    while (pacer.takeDueBlock (late))
        ++caughtUp;

    // Blocks due at 1000, 1010 and so on up to 1500 ms inclusive make 51; the next is due at 1510,
    // on the original grid.
    EXPECT_EQ (caughtUp, 51);
    EXPECT_EQ (pacer.nextDue(), start + 1510ms);

    // Five seconds late: one block, then a block duration until the next.
    const auto stalled = start + 6510ms;
    // About 500 blocks behind, the pacer delivers one block and restarts its schedule from this
    // instant instead of releasing the missed ones, so the next is due at stalled + 10 ms.
    EXPECT_TRUE (pacer.takeDueBlock (stalled));
    EXPECT_FALSE (pacer.takeDueBlock (stalled));
    EXPECT_FALSE (pacer.takeDueBlock (stalled + 9ms));
    EXPECT_TRUE (pacer.takeDueBlock (stalled + 10ms));
}

TEST (VirtualAudioDevice, DefaultOutputFallsBackToTheVirtualDeviceWithoutASoundCard)
{
    juce::AudioDeviceManager manager;
    // Asks for no inputs and two outputs.
    EXPECT_EQ (openDefaultOutputDevice (manager, 0, 2), "");
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);

    // A machine with a sound card opens its real device; this one has none.
    if (device->getTypeName() == VirtualAudioDeviceType::typeName)
        EXPECT_EQ (device->getName(), VirtualAudioDeviceType::deviceName);
}

TEST (VirtualAudioDevice, DefaultOutputReportsAnErrorWhenNothingOpens)
{
    // defaultOptions returns a shared, writable reference, so it is saved and restored right after
    // the open to leave later tests unaffected.
    auto& options = VirtualAudioDeviceType::defaultOptions();
    const auto saved = options;
    options.failToOpen = true;

    juce::AudioDeviceManager manager;
    const auto error = openDefaultOutputDevice (manager, 0, 2);
    options = saved;

    // On a machine with a sound card the open may still succeed on the real device; only the
    // virtual type must then be absent.
    if (manager.getCurrentAudioDevice() == nullptr)
        EXPECT_NE (error, "");
    else
        EXPECT_NE (manager.getCurrentAudioDevice()->getTypeName(), VirtualAudioDeviceType::typeName);
}

} // namespace
} // namespace tavrel
