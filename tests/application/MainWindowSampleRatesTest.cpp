// High sample rates on the platform's devices, under the live main window: every open asks for
// blocks that follow the rate (at start, after a rate and after a device chosen in the settings
// panel), a device that goes quiet for a while as a sound server's makes it is neither taken
// for lost nor given up at a change, and a real PulseAudio server receives every rate whole.

#include "MainWindowTrackTestSupport.h"

#include "platform/GuardedAudioDevice.h"
#include "support/ComponentSearch.h"
#include "support/MessageLoop.h"
#include "support/PulseAudioServer.h"
#include "support/UnreliableAudioDevice.h"

#include <thread>

namespace tavrel
{
namespace
{

using test::MainComponentHarness;
using test::TrackFixture;
using OpenRequest = test::DeviceFaults::OpenRequest;

const juce::String mainOutput = "Unreliable Output";
const juce::String otherOutput = "Other Output";
const juce::String deviceStopped = "Error: the audio device stopped";

juce::ComboBox& deviceList (MainComponentHarness& h) { return *test::findChildren<juce::ComboBox> (h.find<juce::Component> ("settingsMenu")).at (0); }
juce::ComboBox& rateList (MainComponentHarness& h) { return *test::findChildren<juce::ComboBox> (h.find<juce::Component> ("settingsMenu")).at (1); }

/** Chooses an entry in the settings panel as a user does, once the panel has looked at the devices. */
bool choose (MainComponentHarness& h, juce::ComboBox& list, const juce::String& entry)
{
    h.runSettingsMenuDeviceWork();
    const bool chosen = h.choose (list, entry);
    h.pumpMessages();
    return chosen;
}

/** The main component started on the tests' unreliable devices standing in for the platform's
    (an interface that runs at high rates only), guarded as the platform's are. */
struct PlatformDevicesFixture : testing::Test
{
    PlatformDevicesFixture()
    {
        setPlatformDeviceTypesSource ([this] (juce::OwnedArray<juce::AudioIODeviceType>& types)
        {
            auto unreliable = std::make_unique<test::UnreliableDeviceType> (
                juce::StringArray { mainOutput, otherOutput }, juce::Array<double> { 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 });
            faults = unreliable->faultsOf (mainOutput);
            otherFaults = unreliable->faultsOf (otherOutput);
            types.add (unreliable.release());
        });

        h = std::make_unique<MainComponentHarness> (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::dismissed,
                                                     MainComponentHarness::Pacing::realTime, MainComponentHarness::Devices::platform);
        setPlatformDeviceTypesSource ({});
    }

    ~PlatformDevicesFixture() override
    {
        h.reset(); // its devices closed as usual
        faults->retire();
        otherFaults->retire();
    }

    MainContentComponent& component() { return h->component(); }
    juce::AudioIODevice* openDevice() { return component().deviceManager.getCurrentAudioDevice(); }
    juce::String statusText() { return h->find<juce::Label> ("statusLabel").getText(); }

    test::FakePlatform platform;
    std::shared_ptr<test::DeviceFaults> faults, otherFaults;
    std::unique_ptr<MainComponentHarness> h;
};

using MainWindowPlatformBlocks = PlatformDevicesFixture;

TEST_F (MainWindowPlatformBlocks, FollowTheRateAtStartAtARateAndAtADeviceChosen)
{
    // At start: the interface's lowest rate, with the blocks that last as long as 512 samples
    // at 44.1 kHz.
    ASSERT_NE (dynamic_cast<GuardedAudioDevice*> (openDevice()), nullptr) << "the platform's device opened at start";
    EXPECT_EQ (faults->opensAsked(), (std::vector<OpenRequest> { { 96000.0, 1024 } }));
    h->tick();
    EXPECT_EQ (component().getDeviceBlockSize(), 1024);

    ASSERT_TRUE (choose (*h, rateList (*h), "384 kHz"));
    EXPECT_EQ (faults->opensAsked().back(), (OpenRequest { 384000.0, 4352 }));
    h->tickThroughDeviceCheck();
    EXPECT_EQ (component().getDeviceSampleRate(), 384000.0);
    EXPECT_EQ (component().getDeviceBlockSize(), 4352);
    EXPECT_EQ (component().getChainRunner().getChain().getMaximumBlockSize(), 4352) << "prepared for the device's blocks";

    ASSERT_TRUE (choose (*h, deviceList (*h), otherOutput));
    EXPECT_EQ (otherFaults->opensAsked(), (std::vector<OpenRequest> { { 384000.0, 4352 } })) << "the rate kept, and its blocks";

    ASSERT_TRUE (choose (*h, rateList (*h), "176.4 kHz"));
    EXPECT_EQ (otherFaults->opensAsked().back(), (OpenRequest { 176400.0, 2048 }));
    h->tickThroughDeviceCheck();
    EXPECT_EQ (component().getChainRunner().getChain().getMaximumBlockSize(), 2048);
    EXPECT_TRUE (platform.alerts.empty());
}

TEST_F (MainWindowPlatformBlocks, RateChangesWhilePlayingNeverGiveUpADeviceThatWaitsForRoom)
{
    // After every start the device is quiet for as long as JUCE's ALSA device waits for room in
    // a sound server's stream (two seconds, on a busy machine a little more). Each change comes
    // while the one before is still quiet.
    faults->pauseAfterStartMs = 2500;
    h->loadTrack (TrackFixture::writeNoiseTrack ("playing.wav", 2, 60.0));
    h->play();
    ASSERT_EQ (component().getTransportState(), MainContentComponent::Playing);

    for (const auto* rate : { "384 kHz", "192 kHz", "96 kHz" })
    {
        ASSERT_TRUE (choose (*h, rateList (*h), rate));
        h->tick();
        EXPECT_TRUE (platform.alerts.empty()) << rate;
        ASSERT_NE (openDevice(), nullptr) << rate;
        EXPECT_EQ (SettingsMenu::sampleRateText (openDevice()->getCurrentSampleRate()), juce::String (rate));
    }

    // Every device before the last one was closed, none given up and left open.
    EXPECT_EQ (faults->closesEnded, (int) faults->opensAsked().size() - 1);

    // Quiet again for a while, as after an underrun: the window waits it out, playing.
    ASSERT_TRUE (test::waitUntil ([&] { return component().getTransportPosition() > 0.2; }));
    faults->pauseMs = 2500;
    const auto quietUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds (3000);

    while (std::chrono::steady_clock::now() < quietUntil)
    {
        h->tick();
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }

    EXPECT_NE (statusText(), deviceStopped);
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Playing);
    const double before = component().getTransportPosition();
    EXPECT_TRUE (test::waitUntil ([&] { return component().getTransportPosition() > before + 0.2; })) << "it plays on";
}

//==============================================================================
// The real thing: the window on a PulseAudio server of the test's own, reached through ALSA's
// "default" device as on a desktop. What reaches the server's sink is recorded from its
// monitor: a steady tone in (nearly) every 20 ms window means nothing was lost on the way.

/** A stereo sine of 1 kHz at about -10 dBFS. */
juce::File writeToneTrack (double seconds)
{
    constexpr double rate = 44100.0;
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> tone (2, length);

    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));

    return test::writeTrack (TrackFixture::tracksFolder().getChildFile ("tone.wav"), tone, rate);
}

/** What reached the server's sink while the window played for a few seconds. */
struct Listening
{
    double seconds = 0.0;       // recorded
    double shareWithTone = 0.0; // of the 20 ms windows; a machine busy with other work may drop
                                // one or two at any rate, 44.1 kHz included, while blocks too
                                // short for the rate lose a tenth of them and more
    double clockSpeed = 0.0;    // the window's clock against the wall's

    static constexpr double leastSeconds = 1.5, leastShare = 0.97, clockTolerance = 0.1;

    bool isWhole() const
    {
        return seconds > leastSeconds && shareWithTone >= leastShare && std::abs (clockSpeed - 1.0) <= clockTolerance;
    }
};

// The sanitizer builds run the chain about four times slower: at 384 kHz, every stage on, a
// second of audio takes about a second of a core (a third of one without them; the chain's
// benchmark shows it), so they fall behind the wall clock. Only a build without them is judged
// by what reaches the sink in time; under them the rest (the rate, one stream, no alert) holds.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
constexpr bool judgedInRealTime = false;
#else
constexpr bool judgedInRealTime = true;
#endif

Listening listen (const test::PulseAudioServer& server, MainContentComponent& component)
{
    const double playedFrom = component.getTransportPosition();
    const auto startedAt = std::chrono::steady_clock::now();
    const auto heard = server.recordSink (2.5);
    const double played = component.getTransportPosition() - playedFrom;
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - startedAt).count();

    return { heard.getNumSamples() / test::PulseAudioServer::recordingRate,
             test::shareOfWindowsAbove (heard, test::PulseAudioServer::recordingRate, 0.1f), played / wall };
}

TEST (MainWindowOnASoundServer, EveryRateReachesTheSinkWholeThroughOneStreamWithoutAlert)
{
    test::PulseAudioServer server;

    if (! server.isRunning())
        GTEST_SKIP() << server.whyNot();

    test::FakePlatform platform;
    MainComponentHarness h (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::dismissed,
                            MainComponentHarness::Pacing::realTime, MainComponentHarness::Devices::platform);
    auto& component = h.component();

    if (dynamic_cast<GuardedAudioDevice*> (component.deviceManager.getCurrentAudioDevice()) == nullptr || server.countStreams() != 1)
        GTEST_SKIP() << "the window does not reach the server (no ALSA PulseAudio plugin here?)";

    h.loadTrack (writeToneTrack (120.0));
    h.play();
    ASSERT_EQ (component.getTransportState(), MainContentComponent::Playing);

    // The window's timer runs meanwhile, at its own pace: its device check prepares the chain
    // for each rate.
    const auto tickUntil = [&] (const std::function<bool()>& condition)
    {
        return test::waitUntil ([&]
        {
            h.tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (15));
            return condition();
        });
    };

    for (const double rate : { 44100.0, 192000.0, 384000.0, 44100.0 })
    {
        const auto entry = SettingsMenu::sampleRateText (rate);
        SCOPED_TRACE (entry.toStdString());

        if (rate != component.deviceManager.getCurrentAudioDevice()->getCurrentSampleRate())
            ASSERT_TRUE (choose (h, rateList (h), entry));

        auto* device = component.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getCurrentSampleRate(), rate);
        EXPECT_TRUE (platform.alerts.empty());

        // Once it plays (a server's stream sets off only after a wait of the device's own),
        // for a few seconds: the tone whole at the sink, and the clock at the wall's pace.
        const double from = component.getTransportPosition();
        ASSERT_TRUE (tickUntil ([&] { return component.getDeviceSampleRate() == rate && component.getTransportPosition() > from + 0.5; }));

        // A machine that stalls for a moment (the recorder then loses a second too) spoils one
        // recording; the rate gets a second one. Blocks too short for the rate spoil every one.
        if (judgedInRealTime)
        {
            auto heard = listen (server, component);

            if (! heard.isWhole())
                heard = listen (server, component);

            EXPECT_GT (heard.seconds, Listening::leastSeconds);
            EXPECT_GE (heard.shareWithTone, Listening::leastShare);
            EXPECT_NEAR (heard.clockSpeed, 1.0, Listening::clockTolerance);
        }

        // A stream that underran is made anew by the server's ALSA plugin, so for a moment there
        // may be none; one left behind stays until the window ends.
        EXPECT_TRUE (tickUntil ([&] { return server.countStreams() == 1; })) << server.countStreams() << " streams";
        EXPECT_NE (h.find<juce::Label> ("statusLabel").getText(), deviceStopped);
    }
}

} // namespace
} // namespace tavrel
