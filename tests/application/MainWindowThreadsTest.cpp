// The main window with the virtual device paced by its own thread, as in the application:
// the device thread calls the audio callback while the message thread ticks the timer,
// changes the device and prepares the chain, loads tracks, moves the controls, and finally
// destroys the component.

#include "application/MainContentComponent.h"
#include "support/FakePlatform.h"
#include "support/MainComponentHarness.h"
#include "support/MessageLoop.h"
#include "support/TrackFiles.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

TEST (MainWindowThreads, TheDeviceThreadRunsWhileTheWindowTicksChangesDevicesAndShutsDown)
{
    test::FakePlatform platform;
    auto component = std::make_unique<MainContentComponent>();
    auto& manager = component->deviceManager;
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    component->stopTimer(); // ticked by hand below, in step with the changes

    const std::pair<double, int> setups[] = { { 48000.0, 256 }, { 96000.0, 1024 }, { 44100.0, 512 } };

    for (const auto& [rate, blockSize] : setups)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        setup.bufferSize = blockSize;
        manager.setAudioDeviceSetup (setup, true);

        for (int tick = 0; tick < 60; ++tick)
        {
            component->timerCallback();
            juce::Thread::sleep (1);
        }

        EXPECT_EQ (component->getDeviceSampleRate(), manager.getCurrentAudioDevice()->getCurrentSampleRate());
        EXPECT_TRUE (component->getChainRunner().isPrepared());
    }

    // Destroyed while the device thread keeps calling: the audio is shut down before any
    // member goes.
    component.reset();
}

TEST (MainWindowThreads, ATrackPlaysOnTheDeviceThreadWhileControlsMoveAndTracksLoad)
{
    test::FakePlatform platform;
    using Harness = test::MainComponentHarness;
    Harness h (Harness::unpacedDevice(), Harness::StartOverlays::dismissed, Harness::Pacing::realTime);
    auto& component = h.component();
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tracks");
    const auto first = folder.getChildFile ("first.wav");
    const auto second = folder.getChildFile ("second.flac");
    test::writeTrack (first, test::noiseTrack (2, 44100 * 3), 44100.0);
    test::writeTrack (second, test::noiseTrack (1, 48000 * 3, 2), 48000.0);

    h.dropFiles ({ first.getFullPathName() });
    h.play();
    ASSERT_EQ (component.getTransportState(), MainContentComponent::Playing);

    // The timer ticks while the device thread renders the blocks.
    const auto waitForBlocks = [&] (int numBlocks)
    {
        const auto target = h.device()->getNumBlocksRendered() + numBlocks;
        ASSERT_TRUE (test::waitUntil ([&] { h.tick(); return h.device()->getNumBlocksRendered() >= target; }));
    };

    // Every kind of control change reaches the chain while the device thread runs it.
    for (int round = 0; round < 2; ++round)
    {
        h.setSliderValue ("masterVolumeSlider", 3.0 * round);
        h.setSliderValue ("graphicEqualizerSliders[1]", -2.0 + round);
        h.setSliderValue ("stereoWidthSlider", 4.0 - round);
        h.setSliderValue ("subBassSlider", 2.0);
        h.click ("limiterModeButtons[LimiterDual]");
        h.setSliderValue ("limiterReleaseSlider", 3.0 + round);
        h.setSliderValue ("softThresholdSlider", -6.0);
        h.click ("compressorModeButtons[CompressorHigh]");
        h.click ("compressorAttackButtons[AttackTight]");
        h.click ("compressorReleaseButtons[ReleaseSlow]");
        h.click ("highPassEnableButton");
        h.click ("parametricEnableButton[1]");
        h.typeIntoLabel ("parametricFrequencyLabel[1]", "30k");
        h.typeIntoLabel ("crossoverFrequencyLabels[0]", juce::String (200 + 100 * round));
        h.typeIntoLabel ("subBassFrequencyLabel", "70");
        waitForBlocks (2);

        h.click ("memoryButtons[MemoryB]");
        waitForBlocks (2);
        h.click ("memoryButtons[Bypass]");
        waitForBlocks (2);
        h.click ("memoryButtons[Bypass]");
        h.click ("memoryPasteButton");
        h.seekTo (0.5);
        waitForBlocks (2);
    }

    // Pause and play again, then another track while the first one plays.
    h.click ("pauseButton");
    EXPECT_EQ (component.getTransportState(), MainContentComponent::Paused);
    h.play();
    waitForBlocks (2);
    h.loadTrack (second);
    EXPECT_EQ (component.getTransportState(), MainContentComponent::Stopped);
    h.play();
    waitForBlocks (4);
    EXPECT_TRUE (component.getChainRunner().isPrepared());
    h.click ("stopButton");
    EXPECT_EQ (component.getTransportState(), MainContentComponent::Stopped);
}

} // namespace
} // namespace tavrel
