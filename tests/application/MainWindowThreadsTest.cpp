// The main window with the virtual device paced by its own thread, as in the application:
// the device thread calls the audio callback while the message thread ticks the timer,
// changes the device and prepares the chain, and finally destroys the component.

#include "application/MainContentComponent.h"
#include "support/FakePlatform.h"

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

} // namespace
} // namespace tavrel
