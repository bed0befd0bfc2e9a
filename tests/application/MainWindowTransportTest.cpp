// The transport of the live main window: the state machine behind Play, Pause and Stop with
// the transport's own notifications, playing to the end, and seeking where the bar says, in
// seconds whatever the file's rate.

#include "MainWindowTrackTestSupport.h"

namespace tavrel
{
namespace
{

using test::TrackFixture;
using State = MainContentComponent::TransportState;

// The fixture adds checks of the three transport buttons and reads of the transport state to the
// track fixture.
struct MainWindowTransport : TrackFixture
{
    /** Play, Pause and Stop enabled as given. */
    void expectButtons (bool play, bool pause, bool stop)
    {
        // Across the tests, the enabled sets are: nothing without a track; Play alone when
        // stopped; Pause and Stop while playing; Play and Stop while paused.
        EXPECT_EQ (isEnabled ("playButton"), play);
        EXPECT_EQ (isEnabled ("pauseButton"), pause);
        EXPECT_EQ (isEnabled ("stopButton"), stop);
    }

    State state() { return component().getTransportState(); }
};

TEST_F (MainWindowTransport, NothingPlaysBeforeATrackIsLoaded)
{
    expectButtons (false, false, false);
    // A play request and a Stop click with no track leave the state at NoTrack. The next rendered
    // block is all zeros.
    component().playOrPauseRequested();
    h.click ("stopButton");
    h.pumpMessages();
    EXPECT_EQ (state(), MainContentComponent::NoTrack);
    EXPECT_FALSE (isEnabled ("seekBar"));

    h.renderBlocks (1);
    EXPECT_EQ (h.lastBlock().getMagnitude (0, h.lastBlock().getNumSamples()), 0.0f);
}

TEST_F (MainWindowTransport, PlayPauseAndStop)
{
    h.loadTrack (writeNoiseTrack ("track.wav", 2, 2.0));
    expectButtons (true, false, false);

    // Two presses before the transport's notification start it once.
    h.find<juce::Button> ("playButton").triggerClick();
    h.find<juce::Button> ("playButton").triggerClick();
    // The transport's notification is delivered here. Only then does the state become Playing,
    // once, even after two clicks.
    h.pumpMessages();
    EXPECT_EQ (state(), MainContentComponent::Playing);
    expectButtons (false, true, true);

    h.renderBlocks (10);
    EXPECT_GT (h.lastBlock().getMagnitude (0, h.lastBlock().getNumSamples()), 0.0f) << "the track is heard";

    // Pausing waits on the transport, so the click is made while the device renders.
    h.whileDeviceRuns ([&] { h.click ("pauseButton"); });
    EXPECT_EQ (state(), MainContentComponent::Paused);
    expectButtons (true, false, true);
    const double pausedAt = transportSeconds();
    // Ten blocks of 512 samples at 44.1 kHz are 5120 / 44100 ≈ 0.116 s, so the paused position is
    // past 0.1 s.
    EXPECT_GT (pausedAt, 0.1);
    h.renderBlocks (3);
    EXPECT_EQ (transportSeconds(), pausedAt) << "a pause keeps the position";

    // Stop from Paused rewinds at once, with no notification to wait for.
    h.tick (3);
    h.click ("stopButton");
    EXPECT_EQ (state(), MainContentComponent::Stopped);
    expectButtons (true, false, false);
    EXPECT_EQ (transportSeconds(), 0.0);
    EXPECT_EQ (labelText ("timeLabel"), "00:00:000");
    EXPECT_EQ (h.find<juce::Slider> ("seekBar").getValue(), 0.0);
}

TEST_F (MainWindowTransport, StopWhilePlayingAndTheKeysRequests)
{
    h.loadTrack (writeNoiseTrack ("track.wav", 2, 2.0));
    component().playOrPauseRequested();
    h.pumpMessages();
    EXPECT_EQ (state(), MainContentComponent::Playing);
    h.renderBlocks (10);

    // The key path toggles the same way as the buttons, first from Playing to Paused, then back.
    h.whileDeviceRuns ([&] { component().playOrPauseRequested(); h.pumpMessages(); });
    EXPECT_EQ (state(), MainContentComponent::Paused);

    component().playOrPauseRequested();
    h.pumpMessages();
    EXPECT_EQ (state(), MainContentComponent::Playing);

    h.whileDeviceRuns ([&] { h.click ("stopButton"); });
    EXPECT_EQ (state(), MainContentComponent::Stopped);
    EXPECT_EQ (transportSeconds(), 0.0);
    expectButtons (true, false, false);
}

TEST_F (MainWindowTransport, PlayingToTheEndStopsAtTheStart)
{
    h.loadTrack (writeNoiseTrack ("short.wav", 2, 0.5));
    h.play();
    // The 0.5 s track ends after about 43 blocks (0.5 × 44100 / 512 ≈ 43.1). The pumped messages
    // then stop it and rewind it.
    h.renderBlocks (60); // 0.7 s
    h.pumpMessages();

    EXPECT_EQ (state(), MainContentComponent::Stopped);
    expectButtons (true, false, false);
    EXPECT_EQ (transportSeconds(), 0.0);
    h.tick (3);
    EXPECT_EQ (labelText ("timeLabel"), "00:00:000");
    EXPECT_EQ (h.find<juce::Slider> ("seekBar").getValue(), 0.0);
}

TEST_F (MainWindowTransport, SeekingLandsWhereTheBarSaysAndRestartsTheMeasurements)
{
    h.loadTrack (writeNoiseTrack ("minute.wav", 1, 60.0, 44100.0, 16));
    // The flags are armed so that the seek's epilogue is seen: both clip indicators go out and a
    // loudness restart is requested.
    armEpilogueFlags();

    // Half of the 60 s track gives 30 s.
    h.seekTo (0.5);
    EXPECT_NEAR (transportSeconds(), 30.0, 1.0e-3);
    EXPECT_TRUE (epilogueRan());
    EXPECT_EQ (state(), MainContentComponent::Stopped) << "a stopped track stays stopped";

    // A playing one goes on from there, and the timer moves the bar along.
    h.play();
    h.seekTo (0.25);
    h.renderBlocks (94);
    // A quarter gives 15 s. Then 94 × 512 / 44100 ≈ 1.091 s follows, so the position is about
    // 16.09 s. The bar uses whole seconds, so it shows 16 / 60.
    EXPECT_NEAR (transportSeconds(), 15.0 + 94 * 512 / 44100.0, 1.0e-3);
    h.tick (3);
    EXPECT_EQ (labelText ("timeLabel"), MainContentComponent::timeText (transportSeconds()));
    EXPECT_DOUBLE_EQ (h.find<juce::Slider> ("seekBar").getValue(), 16.0 / 60.0);
}

TEST_F (MainWindowTransport, SeekingCountsSecondsWhateverTheFileRate)
{
    // A 96 kHz file on a 48 kHz device.
    test::MainComponentHarness at48k ({ false, false, 512, 48000.0 });
    // The length is in seconds of the file, 10 s, and not in the device's 48 kHz samples.
    at48k.loadTrack (writeNoiseTrack ("hi-res.wav", 2, 10.0, 96000.0, 16));
    ASSERT_NEAR (at48k.component().getTrackLengthSeconds(), 10.0, 1.0e-6);

    at48k.seekTo (0.6);
    EXPECT_NEAR (at48k.component().getTransportPosition(), 6.0, 1.0e-3);

    at48k.play();
    at48k.renderBlocks (94);
    // Six tenths of 10 s gives 6 s. Then 94 × 512 / 48000 ≈ 1.003 s follows, so the position is
    // about 7.0 s, still inside the 10 s file.
    EXPECT_NEAR (at48k.component().getTransportPosition(), 6.0 + 94 * 512 / 48000.0, 1.0e-3);
    EXPECT_GT (at48k.lastBlock().getMagnitude (0, 512), 0.0f) << "still inside the track";
}

TEST_F (MainWindowTransport, ADroppedTrackPlaysWithMetersAndTimeMoving)
{
    h.dropFiles ({ writeNoiseTrack ("live.wav", 2, 3.0).getFullPathName() });
    h.play();
    h.tick (1);

    // The loop runs 60 rounds of 3 blocks, 180 blocks in all: 180 × 512 / 44100 ≈ 2.09 s, inside
    // the 3 s track. The ticks in between let the readouts and the bar follow the audio.
    for (int i = 0; i < 60; ++i)
    {
        h.renderBlocks (3);
        h.tick (1);
    }

    EXPECT_GT (component().getChainRunner().peakDb[0].load(), -20.0);
    EXPECT_GT (component().getChainRunner().rmsDb[1].load(), -30.0);
    EXPECT_NE (labelText ("shortTermLoudnessLabel"), "-80.0");
    EXPECT_NEAR (transportSeconds(), 180 * 512 / 44100.0, 1.0e-3);
    EXPECT_EQ (labelText ("timeLabel"), MainContentComponent::timeText (transportSeconds()));
    EXPECT_GT (h.find<juce::Slider> ("seekBar").getValue(), 0.0);
}

} // namespace
} // namespace tavrel
