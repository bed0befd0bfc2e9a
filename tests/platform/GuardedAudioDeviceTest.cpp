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
#include <thread>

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

// Loss is asked about at given instants rather than measured. A device counts as lost once the
// time since its last callback passes four seconds or eight blocks, whichever is longer.
TEST_P (CallbackWatchLoss, TakesFourSecondsOrEightBlocksOfSilence)
{
    const auto& c = GetParam();
    const auto start = Clock::now();
    CallbackWatch watch;
    watch.start (start, c.block);
    watch.calledBack (start + c.lastCallback);
    EXPECT_EQ (watch.isLost (start + c.askedAt), c.lost);

    // stop() must clear the watch, so that even an hour of silence afterwards does not count.
    watch.stop();
    EXPECT_FALSE (watch.isLost (start + c.askedAt + 1h)) << "a stopped device is never lost";
}

// 512 samples at 44.1 kHz, about 11.6 ms; eight of these are far below four seconds, so the four
// seconds decide.
constexpr auto shortBlock = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (512 / 44100.0));
// 32768 samples at 44.1 kHz, about 743 ms; eight of them make about 5944 ms, longer than four
// seconds, so loss comes between 5900 and 6000 ms.
constexpr auto longBlock = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (32768 / 44100.0));

// silenceAfterTheLastBlock measures from the callback at 1500 ms: asking at 5400 ms leaves 3900 ms
// of silence, not lost, while 5600 ms leaves 4100 ms, lost.
INSTANTIATE_TEST_SUITE_P (
    Silences, CallbackWatchLoss,
    testing::Values (WatchCase { "aFewLateBlocks", shortBlock, 0ms, 1900ms, false },
                     // JUCE's ALSA device through a sound server's plugin, after a start or an underrun
                     WatchCase { "aWaitForRoomInTheSoundServer", shortBlock, 0ms, 2500ms, false },
                     WatchCase { "fourSecondsOfSilence", shortBlock, 0ms, 4100ms, true },
                     WatchCase { "silenceAfterTheLastBlock", shortBlock, 1500ms, 5400ms, false },
                     WatchCase { "fourSecondsAfterTheLastBlock", shortBlock, 1500ms, 5600ms, true },
                     WatchCase { "longBlocksGetEightOfThem", longBlock, 0ms, 5900ms, false },
                     WatchCase { "eightLongBlocksOfSilence", longBlock, 0ms, 6000ms, true }),
    [] (const testing::TestParamInfo<WatchCase>& info) { return std::string (info.param.name); });

//==============================================================================
// The block size a platform device is asked for: as long as 512 samples at 44.1 kHz.
struct BlockSizeCase
{
    const char* name;
    // Rate of the device; 0 counts as no rate known.
    double rate;
    // Block sizes the platform device offers; empty when it lists none.
    juce::Array<int> sizes;
    int expected;
};

void PrintTo (const BlockSizeCase& c, std::ostream* os) { *os << c.name; }

class GuardedDeviceBlockSize : public testing::TestWithParam<BlockSizeCase> {};

// 480 is the size asked for; it comes back unchanged when there are no sizes or no rate.
TEST_P (GuardedDeviceBlockSize, LastsAsLongAs512SamplesAt44100)
{
    const auto& c = GetParam();
    EXPECT_EQ (GuardedAudioDevice::blockSizeFor (c.rate, c.sizes, 480), c.expected);
}

const juce::Array<int> alsaSizes = test::UnreliableDeviceType::blockSizes(); // 16 to 6 144, steps of 16 to 256
const juce::Array<int> powersOfTwo { 64, 128, 256, 512, 1024, 2048, 4096, 8192 };

// The target is 512 x rate / 44100 samples, e.g. 2229 at 192 kHz. Each expected value is the
// largest offered size not above the target and not below 512, here 2048. At 22.05 kHz the target
// is 256, yet 512 is taken. When no offered size fits that range, the next longer one is taken
// (4096 from 256 and 4096). A sole shorter size is still used.
INSTANTIATE_TEST_SUITE_P (
    RatesAndSizes, GuardedDeviceBlockSize,
    testing::Values (BlockSizeCase { "alsaAt44100", 44100.0, alsaSizes, 512 },
                     BlockSizeCase { "alsaAt48000", 48000.0, alsaSizes, 512 },
                     BlockSizeCase { "alsaAt88200", 88200.0, alsaSizes, 1024 },
                     BlockSizeCase { "alsaAt96000", 96000.0, alsaSizes, 1024 },
                     BlockSizeCase { "alsaAt176400", 176400.0, alsaSizes, 2048 },
                     BlockSizeCase { "alsaAt192000", 192000.0, alsaSizes, 2048 },
                     BlockSizeCase { "alsaAt256000", 256000.0, alsaSizes, 2816 },
                     BlockSizeCase { "alsaAt352800", 352800.0, alsaSizes, 4096 },
                     BlockSizeCase { "alsaAt384000", 384000.0, alsaSizes, 4352 },
                     BlockSizeCase { "powersOfTwoAt384000", 384000.0, powersOfTwo, 4096 },
                     BlockSizeCase { "neverBelow512AtLowRates", 22050.0, powersOfTwo, 512 },
                     BlockSizeCase { "theNextLongerWhenNoneFits", 96000.0, { 256, 4096 }, 4096 },
                     BlockSizeCase { "theOnlySizeOfAJackServer", 192000.0, { 256 }, 256 },
                     BlockSizeCase { "noSizesKeepsTheSizeAskedFor", 192000.0, {}, 480 },
                     BlockSizeCase { "noRateKeepsTheSizeAskedFor", 0.0, alsaSizes, 480 }),
    [] (const testing::TestParamInfo<BlockSizeCase>& info) { return std::string (info.param.name); });

// A fresh watch has no start time, so any instant, however late, leaves it not lost.
TEST (CallbackWatch, IsNeverLostBeforeItStarts)
{
    CallbackWatch watch;
    EXPECT_FALSE (watch.isRunning());
    EXPECT_FALSE (watch.isLost (Clock::now() + 1h));
}

//==============================================================================
struct CountingCallback final : juce::AudioIODeviceCallback
{
    // Counts each block and fills every output with 0.5; calls is atomic because the device's
    // audio thread increments it while the test thread reads it.
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        ++calls;

        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::fill (outputs[c], 0.5f, numSamples);
    }

    // Records which device the callback was started with, to check the guard hands over itself
    // rather than the platform device.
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
        // One output device offering 44.1 and 192 kHz. Its fault switches are taken before the
        // type is moved into the guard, since the tests reach them only through this shared
        // pointer.
        auto unreliable = std::make_unique<test::UnreliableDeviceType> (juce::StringArray { "Unreliable Output" },
                                                                        juce::Array<double> { 44100.0, 192000.0 });
        faults = unreliable->faultsOf ("Unreliable Output");
        auto guarded = std::make_unique<GuardedAudioDeviceType> (std::move (unreliable));
        // Stays valid for the fixture's life: manager owns the type and, as the first member
        // declared, is destroyed last.
        type = guarded.get();
        manager.addAudioDeviceType (std::move (guarded));
    }

    ~GuardedDevices() override
    {
        manager.closeAudioDevice(); // while it still calls back, so it closes at once
        faults->retire();
    }

    std::unique_ptr<GuardedAudioDevice> createDevice()
    {
        // The guarded type's createDevice returns a raw pointer, taken into a unique_ptr here; a
        // failed or abandoned creation gives nullptr.
        return std::unique_ptr<GuardedAudioDevice> (dynamic_cast<GuardedAudioDevice*> (type->createDevice ("Unreliable Output", {})));
    }

    static juce::String openStereo (juce::AudioIODevice& device)
    {
        // No inputs, output channels 0 and 1 (the bits of 3), 44.1 kHz and 512 samples; returns
        // the open error, empty on success.
        return device.open ({}, juce::BigInteger (3), 44100.0, 512);
    }

    juce::AudioDeviceManager manager;
    GuardedAudioDeviceType* type = nullptr;
    std::shared_ptr<test::DeviceFaults> faults;
};

TEST_F (GuardedDevices, AWorkingDevicePassesEveryBlockOnAndClosesAsAskedTo)
{
    // No inputs and two outputs through the only type, the guarded one; an empty string means the
    // open worked.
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
    // Ten blocks show the callbacks flow through the guard without it treating the device as lost.
    ASSERT_TRUE (test::waitUntil ([&] { return callback.calls >= 10; }));
    EXPECT_FALSE (static_cast<GuardedAudioDevice*> (device)->hasStoppedCallingBack());

    manager.removeAudioCallback (&callback);
    // Removing the callback stops it exactly once, and the later close must reach the platform
    // device, counted by closesEnded.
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

    // The platform device goes quiet, and the guard must notice this by itself within its
    // deadline.
    faults->callsBack = false;
    ASSERT_TRUE (test::waitUntil ([&] { return device->hasStoppedCallingBack(); }));

    // Its close would wait for its stuck thread: the guard never asks for it.
    faults->blocksInClose = true;
    // Destroying the guard stops the callback once, without closing the stuck platform device or
    // waiting on it.
    device.reset();
    EXPECT_EQ (callback.stops, 1);
    EXPECT_FALSE (faults->closedWhileStuck);
    EXPECT_EQ (faults->closesEnded, 0);

    // When it comes back, its blocks reach nobody.
    const int callsBefore = callback.calls;
    const int blocksBefore = faults->callbacks;
    faults->callsBack = true;
    // Five fresh platform callbacks prove it runs again, while callback.calls staying put shows
    // none of them is forwarded.
    ASSERT_TRUE (test::waitUntil ([&] { return faults->callbacks >= blocksBefore + 5; }));
    EXPECT_EQ (callback.calls, callsBefore);
}

// A call the platform's device or type does not return from: the guard goes on without it.
struct Blocking
{
    const char* name;
    // Member pointer to the switch in DeviceFaults that makes one call hang, set through .* on the
    // fixture's faults.
    std::atomic<bool> test::DeviceFaults::*fault;
    bool callsBack; // whether the device still calls back when its close is asked for
};

void PrintTo (const Blocking& c, std::ostream* os) { *os << c.name; }

// Reuses the GuardedDevices fixture with a Blocking parameter.
class GuardedDeviceBlocking : public GuardedDevices, public testing::WithParamInterface<Blocking> {};

TEST_P (GuardedDeviceBlocking, HoldsUpNoCallerPastItsDeadline)
{
    const auto& c = GetParam();
    // A test that fails must not hang: after the patience of the tests the calls are let go.
    auto watchdog = std::async (std::launch::async, [f = faults] { test::waitUntil ([&] { return f->released.load(); }); f->release(); });

    (*faults).*c.fault = true;
    std::unique_ptr<GuardedAudioDevice> device;
    CountingCallback callback;

    // The branch is chosen by which fault is set; both close cases share the last branch and
    // differ only in callsBack.
    if (c.fault == &test::DeviceFaults::blocksInCreation)
    {
        EXPECT_EQ (createDevice(), nullptr) << "a creation that does not return is a failed one";
        // The first creation still hangs, so a second one must not start alongside it, and it
        // fails too.
        EXPECT_EQ (createDevice(), nullptr) << "and none starts while it is still under way";
    }
    else if (c.fault == &test::DeviceFaults::blocksInOpen)
    {
        device = createDevice();
        ASSERT_NE (device, nullptr);
        // An open past its deadline gives notAnsweringError and leaves the device closed, and a
        // later open gets the same error.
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
        // With false the platform device is stuck when close is asked for; with true it still
        // calls back, but its close hangs either way.
        faults->callsBack = c.callsBack;
        // close must return although the platform's close hangs, with no close issued to a stuck
        // device and none completed.
        device->close();
        EXPECT_FALSE (device->isOpen());
        EXPECT_FALSE (faults->closedWhileStuck);
        EXPECT_EQ (faults->closesEnded, 0);
    }

    // released still false shows that every call came back on the guard's deadline, not because
    // the watchdog let the platform go.
    EXPECT_FALSE (faults->released) << "the calls returned before they were let go";
    device.reset();
    // Lets the hanging platform calls return, then waits for the watchdog, so its thread is done
    // before the fixture's destructor runs.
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

TEST_F (GuardedDevices, AskTheirPlatformDeviceForBlocksThatFollowTheRate)
{
    auto device = createDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open ({}, juce::BigInteger (3), 192000.0, 512), "");
    // 512 samples asked at 192 kHz become 2048 for the platform, as blockSizeFor gives.
    EXPECT_EQ (faults->opensAsked().back(), (test::DeviceFaults::OpenRequest { 192000.0, 2048 }));
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 2048) << "and report what it runs with";
}

TEST_F (GuardedDevices, OneThatWaitsForRoomAfterItsStartIsClosedAtAChangeNotGivenUp)
{
    // Quiet after every start, as JUCE's ALSA device is through a sound server's plugin; the
    // change comes during that wait (two seconds, a little more on a busy machine).
    faults->pauseAfterStartMs = 2500;
    ASSERT_EQ (manager.initialise (0, 2, nullptr, false), "");
    CountingCallback callback;
    manager.addAudioCallback (&callback);

    auto setup = manager.getAudioDeviceSetup();
    setup.sampleRate = 192000.0;
    EXPECT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    EXPECT_EQ (faults->closesEnded, 1) << "the first one closed, not kept open";

    auto* device = static_cast<GuardedAudioDevice*> (manager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getCurrentSampleRate(), 192000.0);

    // Through its wait it is not lost, and then it plays.
    while (callback.calls == 0)
    {
        // Each poll checks that the new device is not given up during its own 2.5 s pause after
        // start.
        ASSERT_FALSE (device->hasStoppedCallingBack());
        std::this_thread::sleep_for (10ms);
    }

    manager.removeAudioCallback (&callback);
}

TEST_F (GuardedDevices, ARefusalToOpenIsThePlatformsOwn)
{
    // The platform's own error text must come back unchanged, not a message of the guard's.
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
