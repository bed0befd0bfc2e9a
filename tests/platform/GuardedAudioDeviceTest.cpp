// The guard around the platform's sound devices: when a device counts as lost, and that one
// which stops calling back, or blocks in its creation, open or close, never holds up its caller
// for more than its deadline, while one that works passes every block on.

#include "platform/GuardedAudioDevice.h"
#include "support/MessageLoop.h"
#include "support/UnreliableAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

namespace tavrel
{
namespace
{

using namespace std::chrono_literals;
using Clock = CallbackWatch::Clock;

//==============================================================================
// When a device that runs counts as lost. Times are given, so a busy machine changes nothing.
struct WatchCase
{
    const char* name;
    Clock::duration block;
    Clock::duration lastCallback; // after the start
    Clock::duration askedAt;      // after the start
    bool lost;
};

void PrintTo (const WatchCase& c, std::ostream* os) { *os << c.name; }

class CallbackWatchLoss : public testing::TestWithParam<WatchCase> {};

TEST_P (CallbackWatchLoss, TakesTwoSecondsOrEightBlocksOfSilence)
{
    const auto& c = GetParam();
    const auto start = Clock::now();
    CallbackWatch watch;
    watch.start (start, c.block);
    watch.calledBack (start + c.lastCallback);
    EXPECT_EQ (watch.isLost (start + c.askedAt), c.lost);

    watch.stop();
    EXPECT_FALSE (watch.isLost (start + c.askedAt + 1h)) << "a stopped device is never lost";
}

constexpr auto shortBlock = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (512 / 44100.0));
constexpr auto longBlock = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (16384 / 44100.0));

INSTANTIATE_TEST_SUITE_P (
    Silences, CallbackWatchLoss,
    testing::Values (WatchCase { "aFewLateBlocks", shortBlock, 0ms, 1900ms, false },
                     WatchCase { "twoSecondsOfSilence", shortBlock, 0ms, 2100ms, true },
                     WatchCase { "silenceAfterTheLastBlock", shortBlock, 1500ms, 3400ms, false },
                     WatchCase { "twoSecondsAfterTheLastBlock", shortBlock, 1500ms, 3600ms, true },
                     WatchCase { "longBlocksGetEightOfThem", longBlock, 0ms, 2900ms, false },
                     WatchCase { "eightLongBlocksOfSilence", longBlock, 0ms, 3000ms, true }),
    [] (const testing::TestParamInfo<WatchCase>& info) { return std::string (info.param.name); });

TEST (CallbackWatch, IsNeverLostBeforeItStarts)
{
    CallbackWatch watch;
    EXPECT_FALSE (watch.isRunning());
    EXPECT_FALSE (watch.isLost (Clock::now() + 1h));
}

//==============================================================================
struct CountingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        ++calls;

        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::fill (outputs[c], 0.5f, numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedWith = device; }
    void audioDeviceStopped() override { ++stops; }

    std::atomic<int> calls { 0 };
    juce::AudioIODevice* startedWith = nullptr;
    int stops = 0;
};

/** A device manager whose only type is the tests' unreliable one, guarded as the platform's are. */
struct GuardedDevices : testing::Test
{
    GuardedDevices()
    {
        auto unreliable = std::make_unique<test::UnreliableDeviceType> (juce::StringArray { "Unreliable Output" });
        faults = unreliable->faultsOf ("Unreliable Output");
        auto guarded = std::make_unique<GuardedAudioDeviceType> (std::move (unreliable));
        type = guarded.get();
        manager.addAudioDeviceType (std::move (guarded));
    }

    ~GuardedDevices() override
    {
        faults->retire();
    }

    std::unique_ptr<GuardedAudioDevice> createDevice()
    {
        return std::unique_ptr<GuardedAudioDevice> (dynamic_cast<GuardedAudioDevice*> (type->createDevice ("Unreliable Output", {})));
    }

    static juce::String openStereo (juce::AudioIODevice& device)
    {
        return device.open ({}, juce::BigInteger (3), 44100.0, 512);
    }

    juce::AudioDeviceManager manager;
    GuardedAudioDeviceType* type = nullptr;
    std::shared_ptr<test::DeviceFaults> faults;
};

TEST_F (GuardedDevices, AWorkingDevicePassesEveryBlockOnAndClosesAsAskedTo)
{
    ASSERT_EQ (manager.initialise (0, 2, nullptr, false), "");
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (dynamic_cast<GuardedAudioDevice*> (device), nullptr);
    EXPECT_EQ (device->getName(), "Unreliable Output");
    EXPECT_EQ (device->getTypeName(), "Unreliable");
    EXPECT_EQ (type->getIndexOfDevice (device, false), 0);
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);

    CountingCallback callback;
    manager.addAudioCallback (&callback);
    EXPECT_EQ (callback.startedWith, device) << "its callback is told of the guarded device";
    ASSERT_TRUE (test::waitUntil ([&] { return callback.calls >= 10; }));
    EXPECT_FALSE (static_cast<GuardedAudioDevice*> (device)->hasStoppedCallingBack());

    manager.removeAudioCallback (&callback);
    EXPECT_EQ (callback.stops, 1);
    manager.closeAudioDevice();
    EXPECT_EQ (faults->closesEnded, 1) << "the platform's device was closed";
}

TEST_F (GuardedDevices, OneThatStopsCallingBackIsLostAndKeptRatherThanClosed)
{
    auto device = createDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (openStereo (*device), "");
    CountingCallback callback;
    device->start (&callback);
    ASSERT_TRUE (test::waitUntil ([&] { return callback.calls >= 3; }));

    faults->callsBack = false;
    ASSERT_TRUE (test::waitUntil ([&] { return device->hasStoppedCallingBack(); }));

    // Its close would wait for its stuck thread: the guard never asks for it.
    faults->blocksInClose = true;
    device.reset();
    EXPECT_EQ (callback.stops, 1);
    EXPECT_FALSE (faults->closedWhileStuck);
    EXPECT_EQ (faults->closesEnded, 0);

    // When it comes back, its blocks reach nobody.
    const int callsBefore = callback.calls;
    const int blocksBefore = faults->callbacks;
    faults->callsBack = true;
    ASSERT_TRUE (test::waitUntil ([&] { return faults->callbacks >= blocksBefore + 5; }));
    EXPECT_EQ (callback.calls, callsBefore);
}

// A call the platform's device or type does not return from: the guard goes on without it.
struct Blocking
{
    const char* name;
    std::atomic<bool> test::DeviceFaults::*fault;
    bool callsBack; // whether the device still calls back when its close is asked for
};

void PrintTo (const Blocking& c, std::ostream* os) { *os << c.name; }

class GuardedDeviceBlocking : public GuardedDevices, public testing::WithParamInterface<Blocking> {};

TEST_P (GuardedDeviceBlocking, HoldsUpNoCallerPastItsDeadline)
{
    const auto& c = GetParam();
    // A test that fails must not hang: after the patience of the tests the calls are let go.
    auto watchdog = std::async (std::launch::async, [f = faults] { test::waitUntil ([&] { return f->released.load(); }); f->release(); });

    (*faults).*c.fault = true;
    std::unique_ptr<GuardedAudioDevice> device;
    CountingCallback callback;

    if (c.fault == &test::DeviceFaults::blocksInCreation)
    {
        EXPECT_EQ (createDevice(), nullptr) << "a creation that does not return is a failed one";
        EXPECT_EQ (createDevice(), nullptr) << "and none starts while it is still under way";
    }
    else if (c.fault == &test::DeviceFaults::blocksInOpen)
    {
        device = createDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (openStereo (*device), GuardedAudioDevice::notAnsweringError);
        EXPECT_FALSE (device->isOpen());
        EXPECT_EQ (openStereo (*device), GuardedAudioDevice::notAnsweringError) << "a device given up stays so";
    }
    else
    {
        device = createDevice();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (openStereo (*device), "");
        device->start (&callback);
        ASSERT_TRUE (test::waitUntil ([&] { return callback.calls >= 3; }));
        faults->callsBack = c.callsBack;
        device->close();
        EXPECT_FALSE (device->isOpen());
        EXPECT_FALSE (faults->closedWhileStuck);
        EXPECT_EQ (faults->closesEnded, 0);
    }

    EXPECT_FALSE (faults->released) << "the calls returned before they were let go";
    device.reset();
    faults->release();
    watchdog.wait();
}

INSTANTIATE_TEST_SUITE_P (
    Calls, GuardedDeviceBlocking,
    testing::Values (Blocking { "creation", &test::DeviceFaults::blocksInCreation, true },
                     Blocking { "open", &test::DeviceFaults::blocksInOpen, true },
                     Blocking { "closeOfADeviceThatCallsBack", &test::DeviceFaults::blocksInClose, true },
                     Blocking { "closeOfAStuckDevice", &test::DeviceFaults::blocksInClose, false }),
    [] (const testing::TestParamInfo<Blocking>& info) { return std::string (info.param.name); });

TEST_F (GuardedDevices, ARefusalToOpenIsThePlatformsOwn)
{
    faults->refusesToOpen = true;
    auto device = createDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (openStereo (*device), "The unreliable device refuses to open");
    EXPECT_FALSE (device->isOpen());

    faults->refusesToOpen = false;
    EXPECT_EQ (openStereo (*device), "") << "and a later open may work";
}

} // namespace
} // namespace tavrel
