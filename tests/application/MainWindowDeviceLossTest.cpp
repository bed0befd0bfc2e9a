// A sound device that dies or stalls under the live main window: the window notices one that
// stops calling back (the transport stops where it was, the meters rest, the status line says
// so) and keeps everything else; a device can be chosen again afterwards, the lost one
// included; and neither a close nor a change of device waits on a device that is stuck.

#include "MainWindowTrackTestSupport.h"

#include "application/SettingsFile.h"
#include "platform/GuardedAudioDevice.h"
#include "support/ComponentSearch.h"
#include "support/MessageLoop.h"
#include "support/UnreliableAudioDevice.h"

#include <future>
#include <thread>

namespace tavrel
{
namespace
{

using namespace std::chrono_literals;
using test::TrackFixture;

const juce::String deviceStopped = "Error: the audio device stopped";
const juce::String deviceAlert = "Pomerix Alert: Error: Unable to set audio device.";
const juce::String mainOutput = "Unreliable Output";
const juce::String otherOutput = "Other Output";

/** Gives the component the tests' unreliable devices, guarded as the platform's are, and opens
    the first one. Returns the type, whose faults the test then sets. */
test::UnreliableDeviceType& switchToUnreliableDevices (MainContentComponent& component)
{
    auto unreliable = std::make_unique<test::UnreliableDeviceType> (juce::StringArray { mainOutput, otherOutput });
    auto& type = *unreliable;
    auto& manager = component.deviceManager;
    manager.addAudioDeviceType (std::make_unique<GuardedAudioDeviceType> (std::move (unreliable)));

    // Closed first: the manager waits 1.5 s when it changes the type of an open device.
    manager.closeAudioDevice();
    manager.setCurrentAudioDeviceType (test::UnreliableDeviceType::typeName, true);
    return type;
}

struct DeviceLossFixture : TrackFixture
{
    DeviceLossFixture()
        : type (switchToUnreliableDevices (component())),
          faults (type.faultsOf (mainOutput)),
          otherFaults (type.faultsOf (otherOutput))
    {
    }

    ~DeviceLossFixture() override
    {
        component().deviceManager.closeAudioDevice(); // while it still calls back, so it closes at once
        faults->retire();
        otherFaults->retire();
    }

    juce::AudioIODevice* openDevice() { return component().deviceManager.getCurrentAudioDevice(); }
    juce::ComboBox& deviceList() { return *test::findChildren<juce::ComboBox> (h.find<juce::Component> ("settingsMenu")).at (0); }

    /** A track playing on the unreliable device, a little way in. */
    juce::File playATrack()
    {
        h.tick(); // the window adopts the device
        h.runSettingsMenuDeviceWork();
        EXPECT_EQ (deviceList().getText(), mainOutput) << "the settings panel shows it";
        const auto track = writeNoiseTrack ("playing.wav", 2, 30.0);
        h.loadTrack (track);
        h.play();
        EXPECT_EQ (component().getTransportState(), MainContentComponent::Playing);
        EXPECT_TRUE (test::waitUntil ([&] { return transportSeconds() > 0.2; })) << "the device plays";
        return track;
    }

    /** The main device stops calling back; the window's timer ticks until it says so. */
    void loseTheDevice()
    {
        faults->callsBack = false;
        ASSERT_TRUE (test::waitUntil ([&] { h.tick(); return labelText ("statusLabel") == deviceStopped; }));
    }

    test::UnreliableDeviceType& type;
    std::shared_ptr<test::DeviceFaults> faults, otherFaults;
};

using MainWindowDeviceLoss = DeviceLossFixture;

TEST_F (MainWindowDeviceLoss, IsNoticedAndLosesNothingElse)
{
    const auto track = playATrack();
    h.setSliderValue ("masterVolumeSlider", -3.0);
    h.click ("memoryButtons[MemoryB]");
    const auto parameters = component().currentParameters();
    const auto slotA = component().getParameterState().memories[MemoryA];
    const auto settings = SettingsFile::settingsFile().loadFileAsString();
    const double before = transportSeconds();

    loseTheDevice();

    // The transport stopped where it was, as a pause leaves it.
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Paused);
    EXPECT_TRUE (isEnabled ("playButton"));
    EXPECT_FALSE (isEnabled ("pauseButton"));
    EXPECT_TRUE (isEnabled ("stopButton"));
    EXPECT_GE (transportSeconds(), before);
    EXPECT_LT (transportSeconds(), before + 0.5);

    // The meters and readouts at rest.
    h.tick (6);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (component().getMeterPixels().peak[c], 300) << c;
        EXPECT_EQ (component().getMeterPixels().rms[c], 300) << c;
    }
    EXPECT_EQ (labelText ("shortTermLoudnessLabel"), "-80.0");
    EXPECT_EQ (labelText ("truePeakLabel"), "-80.0");

    // Nothing else is lost.
    EXPECT_EQ (component().getTrackFile(), track);
    EXPECT_TRUE (isEnabled ("exportTrackButton"));
    EXPECT_EQ (component().currentParameters(), parameters);
    EXPECT_EQ (component().getParameterState().memories[MemoryA], slotA);
    EXPECT_EQ (component().getParameterState().activeMemory.load(), MemoryB);
    EXPECT_EQ (SettingsFile::settingsFile().loadFileAsString(), settings);

    // The device is closed (kept by its guard, not closed under its stuck thread), and every
    // entry is a choice again.
    EXPECT_EQ (openDevice(), nullptr);
    EXPECT_FALSE (faults->closedWhileStuck);
    EXPECT_EQ (deviceList().getSelectedId(), 0);
    h.snapshot ("main-window-device-lost");

    // Without a device, Stop rewinds at once.
    h.click ("stopButton");
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Stopped);
}

struct Choice
{
    const char* name;
    const char* entry;
};

void PrintTo (const Choice& c, std::ostream* os) { *os << c.name; }

class MainWindowDeviceChoiceAfterLoss : public DeviceLossFixture, public testing::WithParamInterface<Choice> {};

TEST_P (MainWindowDeviceChoiceAfterLoss, OpensTheDeviceAndPlaysOnFromThere)
{
    const auto track = playATrack();
    loseTheDevice();
    const double lostAt = transportSeconds();

    faults->callsBack = true; // the server is back
    h.runSettingsMenuDeviceWork();
    ASSERT_TRUE (h.choose (deviceList(), GetParam().entry));

    ASSERT_NE (openDevice(), nullptr);
    EXPECT_EQ (openDevice()->getName(), GetParam().entry);
    EXPECT_TRUE (platform.alerts.empty());
    h.tick();
    EXPECT_EQ (labelText ("statusLabel"), track.getFileName()) << "the loss's message goes once a device runs";

    // Paused, the new device plays nothing: not the last block again, nor what the chain and
    // the meters held of it.
    const int blocks = type.faultsOf (GetParam().entry)->callbacks;
    ASSERT_TRUE (test::waitUntil ([&] { return type.faultsOf (GetParam().entry)->callbacks > blocks + 10; }));
    h.tick (6);
    EXPECT_EQ (transportSeconds(), lostAt);
    EXPECT_EQ (labelText ("shortTermLoudnessLabel"), "-80.0");
    EXPECT_EQ (labelText ("truePeakLabel"), "-80.0");
    EXPECT_EQ (component().getMeterPixels().peak[0], 300);

    h.play();
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Playing);
    EXPECT_TRUE (test::waitUntil ([&] { return transportSeconds() > lostAt + 0.2; })) << "it plays on from where it stopped";
    EXPECT_GE (transportSeconds(), lostAt);
}

INSTANTIATE_TEST_SUITE_P (Entries, MainWindowDeviceChoiceAfterLoss,
                          testing::Values (Choice { "theSameEntry", "Unreliable Output" }, Choice { "anotherEntry", "Other Output" }),
                          [] (const testing::TestParamInfo<Choice>& info) { return std::string (info.param.name); });

TEST_F (MainWindowDeviceLoss, AChoiceThatFailsAlertsAndTheSameEntryCanBeTriedAgain)
{
    playATrack();
    loseTheDevice();

    faults->refusesToOpen = true;
    h.runSettingsMenuDeviceWork();
    ASSERT_TRUE (h.choose (deviceList(), mainOutput));
    EXPECT_EQ (platform.alerts, std::vector<juce::String> { deviceAlert });
    EXPECT_EQ (openDevice(), nullptr);

    faults->callsBack = true;
    faults->refusesToOpen = false;
    h.runSettingsMenuDeviceWork();
    ASSERT_TRUE (h.choose (deviceList(), mainOutput));
    ASSERT_NE (openDevice(), nullptr);
    EXPECT_EQ (openDevice()->getName(), mainOutput);
    EXPECT_EQ (platform.alerts.size(), 1u);
}

TEST_F (MainWindowDeviceLoss, AChangeAwayFromAStuckDeviceDoesNotWaitForIt)
{
    playATrack();
    auto watchdog = std::async (std::launch::async, [f = faults] { test::waitUntil ([&] { return f->released.load(); }); f->release(); });

    // Stuck, and not yet taken for lost: its close would never return.
    faults->callsBack = false;
    faults->blocksInClose = true;
    h.runSettingsMenuDeviceWork();
    ASSERT_TRUE (h.choose (deviceList(), otherOutput));

    EXPECT_FALSE (faults->released) << "the change went on without the stuck device's close";
    EXPECT_FALSE (faults->closedWhileStuck);
    EXPECT_EQ (faults->closesEnded, 0);
    ASSERT_NE (openDevice(), nullptr);
    EXPECT_EQ (openDevice()->getName(), otherOutput);
    const int blocks = otherFaults->callbacks;
    EXPECT_TRUE (test::waitUntil ([&] { return otherFaults->callbacks > blocks + 5; })) << "the other device runs";

    faults->release();
    watchdog.wait();
}

//==============================================================================
// Play with no device that runs: after a loss, or after a choice that failed and left none
// open (the one before was closed for it, and could not be opened again).
struct NoDevice
{
    const char* name;
    bool byAFailedChoice;
};

void PrintTo (const NoDevice& c, std::ostream* os) { *os << c.name; }

class MainWindowPlayWithoutADevice : public DeviceLossFixture, public testing::WithParamInterface<NoDevice>
{
protected:
    void leaveNoDevice()
    {
        if (! GetParam().byAFailedChoice)
            return loseTheDevice();

        faults->refusesToOpen = true;
        otherFaults->refusesToOpen = true;
        h.runSettingsMenuDeviceWork();
        ASSERT_TRUE (h.choose (deviceList(), otherOutput));
        EXPECT_EQ (platform.alerts, std::vector<juce::String> { deviceAlert });
        ASSERT_EQ (openDevice(), nullptr);
        h.tick();
    }
};

TEST_P (MainWindowPlayWithoutADevice, LeavesTheTransportPausedUntilADeviceRuns)
{
    playATrack();
    leaveNoDevice();
    EXPECT_EQ (labelText ("statusLabel"), deviceStopped);
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Paused);
    const double pausedAt = transportSeconds();
    h.tick (3);
    const auto clock = labelText ("timeLabel");

    h.play();
    EXPECT_TRUE (h.pressKey (juce::KeyPress (juce::KeyPress::spaceKey)));
    h.pumpMessages();
    h.tick (6);

    EXPECT_EQ (component().getTransportState(), MainContentComponent::Paused);
    EXPECT_TRUE (isEnabled ("playButton"));
    EXPECT_FALSE (isEnabled ("pauseButton"));
    EXPECT_EQ (transportSeconds(), pausedAt);
    EXPECT_EQ (labelText ("timeLabel"), clock);
    EXPECT_EQ (labelText ("statusLabel"), deviceStopped) << "it keeps saying what is wrong";

    // A device that opens again does not set the transport off by itself; Play does.
    faults->callsBack = true;
    faults->refusesToOpen = false;
    h.runSettingsMenuDeviceWork();
    ASSERT_TRUE (h.choose (deviceList(), mainOutput));
    ASSERT_NE (openDevice(), nullptr);
    const int blocks = faults->callbacks;
    ASSERT_TRUE (test::waitUntil ([&] { return faults->callbacks > blocks + 10; }));
    h.tick();
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Paused);
    EXPECT_EQ (transportSeconds(), pausedAt);

    h.play();
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Playing);
    EXPECT_TRUE (test::waitUntil ([&] { return transportSeconds() > pausedAt + 0.2; }));
}

INSTANTIATE_TEST_SUITE_P (Ways, MainWindowPlayWithoutADevice,
                          testing::Values (NoDevice { "afterALoss", false }, NoDevice { "afterAFailedChoice", true }),
                          [] (const testing::TestParamInfo<NoDevice>& info) { return std::string (info.param.name); });

//==============================================================================
// Closing the window: the main component goes, with a device blocked inside its close.
struct BlockedClose
{
    const char* name;
    bool callsBack;
};

void PrintTo (const BlockedClose& c, std::ostream* os) { *os << c.name; }

class MainWindowCloseWithABlockedDevice : public testing::TestWithParam<BlockedClose> {};

TEST_P (MainWindowCloseWithABlockedDevice, EndsWithoutWaitingForIt)
{
    test::FakePlatform platform;
    auto h = std::make_unique<test::MainComponentHarness>();
    const auto faults = switchToUnreliableDevices (h->component()).faultsOf (mainOutput);
    auto watchdog = std::async (std::launch::async, [f = faults] { test::waitUntil ([&] { return f->released.load(); }); f->release(); });
    ASSERT_TRUE (test::waitUntil ([&] { return faults->callbacks > 3; }));

    faults->callsBack = GetParam().callsBack;
    faults->blocksInClose = true;
    h.reset();

    EXPECT_FALSE (faults->released) << "the main component went before its device's close returned";
    EXPECT_FALSE (faults->closedWhileStuck);
    EXPECT_EQ (faults->closesEnded, 0);
    faults->release();
    watchdog.wait();
    faults->retire();
}

INSTANTIATE_TEST_SUITE_P (Devices, MainWindowCloseWithABlockedDevice,
                          testing::Values (BlockedClose { "stuck", false }, BlockedClose { "stillCallingBack", true }),
                          [] (const testing::TestParamInfo<BlockedClose>& info) { return std::string (info.param.name); });

//==============================================================================
TEST (MainWindowDeviceWatch, NeverTakesADeviceSteppedByHandForLost)
{
    // The virtual output stepped by a test delivers a block only when asked: it is not the
    // platform's, and no silence of it counts.
    test::FakePlatform platform;
    test::MainComponentHarness h;
    h.loadTrack (TrackFixture::writeNoiseTrack ("still.wav", 2, 5.0));
    h.play();
    const auto status = h.find<juce::Label> ("statusLabel").getText();

    const auto until = std::chrono::steady_clock::now() + 3s;

    while (std::chrono::steady_clock::now() < until)
    {
        h.tick();
        std::this_thread::sleep_for (10ms);
    }

    EXPECT_EQ (h.component().getTransportState(), MainContentComponent::Playing);
    EXPECT_EQ (h.find<juce::Label> ("statusLabel").getText(), status);
    EXPECT_NE (h.component().deviceManager.getCurrentAudioDevice(), nullptr);
}

} // namespace
} // namespace tavrel
