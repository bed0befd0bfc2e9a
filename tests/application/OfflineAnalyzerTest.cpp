// The analysis overlay and its thread, driven as a component of its own (no main window): the
// launch, the running and result screens, cancel and restart, failures, the texts and the arc.
// The OfflineAnalyzerThreads cases also run under ThreadSanitizer.

#include "application/NumberText.h"
#include "application/overlays/OfflineAnalyzer.h"
#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/MessageLoop.h"
#include "support/ParameterSets.h"
#include "support/SignalHelpers.h"
#include "support/TrackFiles.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavrel
{
namespace
{

using test::TemporaryTrack;

using test::patienceMs; // only a broken run takes this long

// Two channels of noise from test::makeNoise, which is given 3 for the left channel and 4 for the
// right. The length truncates seconds times rate, so 2.0 s at 44100 Hz gives 88200 samples.
juce::AudioBuffer<float> stereoNoise (double seconds, double rate)
{
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> samples (2, length);

    for (int c = 0; c < 2; ++c)
    {
        const auto noise = test::makeNoise (length, 3u + (unsigned) c, 0.4f);
        samples.copyFrom (c, 0, noise.data(), length);
    }

    return samples;
}

/** A track so long that a run started on it is still going whenever the test looks. */
juce::File longTrack()
{
    // Twenty minutes (1200 s) at 44100 Hz, written to the home directory.
    return test::writeLongSilence (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("long.wav"),
                                   1200.0, 44100.0);
}

juce::AudioBuffer<float> silence (int length)
{
    juce::AudioBuffer<float> samples (2, length);
    // A JUCE AudioBuffer does not initialise its samples, so clear() is what makes this true
    // silence.
    samples.clear();
    return samples;
}

/** The result text an uninterrupted run of the same job would show. */
juce::String referenceResultText (const ProcessingParameters& p, const juce::File& file, double rate,
                                  AudioProcessingMemory activeMemory)
{
    // Runs the same job synchronously on the calling thread with a fresh JobRun, and fails the
    // calling test unless it completes. Later tests compare against this text to show that a
    // cancelled, superseded or edited launch left no trace in the result.
    TrackAnalysis analysis;
    analysis.prepare (p, file, rate, activeMemory, p.compressorMode);
    JobRun job;
    job.resetForNewRun();
    EXPECT_EQ (analysis.run (job).kind, JobOutcome::Kind::completed);
    return OfflineAnalyzer::resultText (analysis.getResults());
}

class OfflineAnalyzerFixture : public testing::Test
{
protected:
    // Sized like the main window, so that painted pixels can be checked at fixed coordinates such
    // as the arc centre (500, 317).
    OfflineAnalyzerFixture() { analyzer.setBounds (0, 0, 1000, 767); }

    // The children in the order the analyzer adds them.
    juce::Label& titleLabel() { return childAt<juce::Label> (0); }
    juce::Label& messageLabel() { return childAt<juce::Label> (1); }
    juce::Label& progressLabel() { return childAt<juce::Label> (2); }
    juce::Label& speedLabel() { return childAt<juce::Label> (3); }
    juce::TextButton& button() { return childAt<juce::TextButton> (4); }

    // Passes the set's own compressorMode as the separate mode argument, so callers need to give
    // only the set.
    void start (const juce::File& file, double rate, const ProcessingParameters& p = {}, AudioProcessingMemory memory = MemoryA)
    {
        analyzer.start (p, file, rate, memory, p.compressorMode);
    }

    bool waitForTheEndScreen()
    {
        // The button reads "Close" only on an end screen, whether that shows results or a failure.
        // A false return means the run did not end within patienceMs.
        return test::runMessageLoopUntil ([this] { return button().getButtonText() == "Close"; }, patienceMs);
    }

    OfflineAnalyzer analyzer;

private:
    template <typename Child>
    Child& childAt (int index)
    {
        // The jassert stops debug builds when the child at this index is not of the expected type,
        // for instance after the analyzer changes the order in which it adds children.
        auto* child = dynamic_cast<Child*> (analyzer.getChildComponent (index));
        jassert (child != nullptr);
        return *child;
    }
};

using OfflineAnalyzerScreen = OfflineAnalyzerFixture;
using OfflineAnalyzerThreads = OfflineAnalyzerFixture;

//==============================================================================
TEST_F (OfflineAnalyzerScreen, StartsHiddenAndIdleAndItsTimerLeavesItAlone)
{
    EXPECT_FALSE (analyzer.isVisible());
    EXPECT_FALSE (analyzer.isThreadRunning());
    EXPECT_EQ (analyzer.getThreadName(), "Offline Analyzer Thread");
    EXPECT_EQ (analyzer.getTimerInterval(), 16);
    EXPECT_EQ (titleLabel().getFont().getHeight(), 18.0f);
    EXPECT_EQ (speedLabel().getFont().getHeight(), 15.0f);
    EXPECT_NE (dynamic_cast<MainButtonLookAndFeel*> (&button().getLookAndFeel()), nullptr);

    // Four ticks with no job ever started must leave every text at its idle value.
    test::tick (analyzer, 4);
    EXPECT_EQ (titleLabel().getText(), "Track Analyzer");
    EXPECT_EQ (messageLabel().getText(), "");
    EXPECT_EQ (progressLabel().getText(), "");
    EXPECT_EQ (speedLabel().getText(), "");
    EXPECT_EQ (analyzer.job.progressPercent.load(), 0.0);
}

TEST_F (OfflineAnalyzerScreen, AnUnreadableSourceShowsItsFailureWithClose)
{
    start (juce::File ("/nonexistent/track.wav"), 44100.0);
    ASSERT_TRUE (waitForTheEndScreen());

    EXPECT_TRUE (analyzer.isVisible());
    EXPECT_EQ (titleLabel().getText(), "Analysis Failed");
    EXPECT_EQ (messageLabel().getText(), OfflineBlockLoop::cannotOpenReason);
    EXPECT_EQ (progressLabel().getText(), "");
    EXPECT_EQ (speedLabel().getText(), "");
    // A failed run leaves finished false; only a completed run sets it, as the launch test checks.
    EXPECT_FALSE (analyzer.job.finished.load());

    button().onClick();
    EXPECT_FALSE (analyzer.isVisible());
}

/** Stands in for a parent's cached image: counts the repaints that reach the parent. */
struct RepaintCounter final : juce::CachedComponentImage
{
    // Every invalidation that reaches the parent's cached image adds one to requests; painting
    // does nothing.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return true; }
    void releaseResources() override {}

    int requests = 0;
};

TEST_F (OfflineAnalyzerScreen, TheTimerRepaintsOnlyWhenWhatItShowsChanges)
{
    juce::Component parent;
    parent.setSize (1000, 767);
    auto* counter = new RepaintCounter();
    parent.setCachedComponentImage (counter); // the parent owns it
    parent.addChildComponent (analyzer);
    parent.setVisible (true);
    analyzer.setVisible (true);
    analyzer.stopTimer(); // ticked by hand below

    // Zeroes the counter, calls the timer callback by hand the given number of times, and returns
    // how many invalidations reached the parent.
    const auto repaintsOverTicks = [&] (int ticks)
    {
        counter->requests = 0;

        for (int i = 0; i < ticks; ++i)
            analyzer.timerCallback();

        return counter->requests;
    };

    // 10.2 and 10.4 both show as "10 %", so the second value must not repaint. Only 11.0 changes
    // the text.
    analyzer.job.progressPercent = 10.2;
    EXPECT_GT (repaintsOverTicks (1), 0);
    EXPECT_EQ (progressLabel().getText(), "10 %");
    EXPECT_EQ (repaintsOverTicks (5), 0) << "the same progress";

    analyzer.job.progressPercent = 10.4;
    EXPECT_EQ (repaintsOverTicks (5), 0) << "the same percent text";

    analyzer.job.progressPercent = 11.0;
    EXPECT_GT (repaintsOverTicks (1), 0);
    EXPECT_EQ (progressLabel().getText(), "11 %");

    // A published outcome is picked up by the next tick even though no thread is running.
    analyzer.job.publish (JobOutcome::failed (OfflineBlockLoop::cannotReadReason));
    EXPECT_GT (repaintsOverTicks (1), 0);
    EXPECT_EQ (titleLabel().getText(), "Analysis Failed");
    EXPECT_EQ (repaintsOverTicks (5), 0) << "an outcome is shown once";

    // The analyzer is a fixture member that outlives this local parent, so it is detached before
    // the parent is destroyed.
    parent.removeChildComponent (&analyzer);
}

//==============================================================================
struct ReadoutCase
{
    const char* name;
    juce::String text;
    juce::String expected;
};

TEST (OfflineAnalyzerTexts, RoundToTheirDecimalsInFixedNotation)
{
    TrackAnalysis::Results results;
    results.maxTruePeak = -1.04;
    results.integratedLoudness = -14.26;
    results.maxMomentaryLoudness = -9.75;
    results.maxShortTermLoudness = -11.61;
    TrackAnalysis::Results silence;

    // Worked roundings: 99.6 shows as 100, -1.04 as -1.0, -14.26 as -14.3, -9.75 as -9.8, 73.4 as
    // 73 and 2.6 s as 3. Default-constructed Results read -80.0 on every line, and an infinite
    // speed prints as "inf".
    for (const auto& c : {
             ReadoutCase { "progress rounds up", progressText (99.6), "100 %" },
             ReadoutCase { "progress at the start", progressText (0.0), "0 %" },
             ReadoutCase { "results, one decimal, five lines", OfflineAnalyzer::resultText (results),
                           "Max True Peak: -1.0 dBTP\nIntegrated Loudness: -14.3 LUFS\n\n"
                           "Max Momentary Loudness: -9.8 LUFS\nMax Short Term Loudness: -11.6 LUFS" },
             ReadoutCase { "silence", OfflineAnalyzer::resultText (silence),
                           "Max True Peak: -80.0 dBTP\nIntegrated Loudness: -80.0 LUFS\n\n"
                           "Max Momentary Loudness: -80.0 LUFS\nMax Short Term Loudness: -80.0 LUFS" },
             ReadoutCase { "speed and time, no decimals", OfflineAnalyzer::speedText (73.4, 2.6),
                           "Track analyzed 73x faster than realtime in 3 seconds" },
             ReadoutCase { "a run too short to time", OfflineAnalyzer::speedText (std::numeric_limits<double>::infinity(), 0.0),
                           "Track analyzed infx faster than realtime in 0 seconds" },
         })
    {
        EXPECT_EQ (c.text, c.expected) << c.name;
    }
}

//==============================================================================
// The arc: centred at (500, 317) with radius 230, from twelve o'clock clockwise.

const juce::Colour backdrop = juce::Colours::black;

juce::Colour overlayBackground()
{
    // The overlay background as painted over the black backdrop, mixed from the two colours with
    // test::blend at 0.9.
    return test::blend (backdrop, juce::Colour::fromString (APP_BACKGROUND_COLOUR), 0.9f);
}

// Samples the stroke at five angles on each side of the vertical through the centre, measured
// clockwise from twelve o'clock. Angles from 10 to 170 degrees must show the arc colour, and 190
// to 350 the background, each within a tolerance of 4. A point 240 px above the centre, 10 beyond
// the radius, must also show background.
void expectHalfCircle (const juce::Image& image, juce::Colour arc)
{
    constexpr float pi = juce::MathConstants<float>::pi;

    for (float degrees : { 10.0f, 45.0f, 90.0f, 135.0f, 170.0f })
    {
        const auto p = test::polarPixel (500.0f, 317.0f, degrees / 180.0f * pi, 230.0f);
        EXPECT_TRUE (test::pixelIs (image, p.x, p.y, arc, 4)) << degrees << " degrees";
    }

    for (float degrees : { 190.0f, 225.0f, 270.0f, 315.0f, 350.0f })
    {
        const auto p = test::polarPixel (500.0f, 317.0f, degrees / 180.0f * pi, 230.0f);
        EXPECT_TRUE (test::pixelIs (image, p.x, p.y, overlayBackground(), 4)) << degrees << " degrees";
    }

    EXPECT_TRUE (test::pixelIs (image, 500, 317 - 240, overlayBackground(), 4)) << "outside the stroke";
}

TEST_F (OfflineAnalyzerScreen, AtHalfProgressTheArcIsTheRightHalfOfTheCircle)
{
    // Set by hand without starting a run, so the running arc is drawn at exactly 50 %, in
    // whitesmoke blended over the background.
    analyzer.job.progressPercent = 50.0;
    const auto running = test::drawOffscreen (analyzer, backdrop);
    test::saveImageIfRequested (running, "OfflineAnalyzerRunningAt50");
    expectHalfCircle (running, test::blend (overlayBackground(), juce::Colours::whitesmoke, 0.65f));

    // A finished track of two blocks: the last block started at 50 %.
    const TemporaryTrack twoBlocks (silence (2 * TrackAnalysis::blockSize), 44100.0);
    start (twoBlocks.file(), 44100.0);
    ASSERT_TRUE (waitForTheEndScreen());
    ASSERT_EQ (titleLabel().getText(), "Analysis Complete");

    const auto finished = test::drawOffscreen (analyzer, backdrop);
    test::saveImageIfRequested (finished, "OfflineAnalyzerCompleteAt50");
    // The completed screen keeps the arc at the percent reached when the last block started, and
    // draws it in the product blue instead of filling the circle.
    expectHalfCircle (finished, juce::Colour::fromString (PRODUCT_BLUE));
}

//==============================================================================
TEST_F (OfflineAnalyzerThreads, ALaunchShowsTheRunAndEndsWithTheResults)
{
    const TemporaryTrack track (silence (44100), 44100.0);
    start (track.file(), 44100.0, test::everyStageOn());

    EXPECT_TRUE (analyzer.isVisible());
    EXPECT_EQ (titleLabel().getText(), "Analyzing Track");
    EXPECT_EQ (messageLabel().getText(), OfflineAnalyzer::introductionText);
    EXPECT_EQ (messageLabel().getFont().getHeight(), 16.0f);
    EXPECT_EQ (button().getButtonText(), "Cancel");

    ASSERT_TRUE (waitForTheEndScreen());
    EXPECT_EQ (titleLabel().getText(), "Analysis Complete");
    EXPECT_EQ (messageLabel().getText(), OfflineAnalyzer::resultText ({})) << "silence reads -80.0 everywhere";
    // The message font grows from 16 on the launch screen to 20 for the results.
    EXPECT_EQ (messageLabel().getFont().getHeight(), 20.0f);
    EXPECT_EQ (progressLabel().getText(), "");
    EXPECT_TRUE (speedLabel().getText().startsWith ("Track analyzed "));
    EXPECT_TRUE (speedLabel().getText().endsWith (" seconds"));
    EXPECT_TRUE (analyzer.job.finished.load());
}

TEST_F (OfflineAnalyzerThreads, CancelHidesAtOnceAndARestartMeasuresFromTheBeginning)
{
    const auto p = test::everyStageOn();
    const TemporaryTrack track (stereoNoise (2.0, 44100.0), 44100.0);
    start (track.file(), 44100.0, p);

    // Clicked while the first run is still working. The overlay hides at once, without waiting for
    // the thread.
    button().onClick();
    EXPECT_FALSE (analyzer.isVisible());

    // The restart waits for the cancelled run to finish its block.
    start (track.file(), 44100.0, p);
    EXPECT_TRUE (analyzer.isVisible());
    EXPECT_EQ (button().getButtonText(), "Cancel");

    ASSERT_TRUE (waitForTheEndScreen());
    EXPECT_EQ (titleLabel().getText(), "Analysis Complete");
    // Matching the uninterrupted reference shows that the restart carried over no measurements
    // from the cancelled run.
    EXPECT_EQ (messageLabel().getText(), referenceResultText (p, track.file(), 44100.0, MemoryA));
}

TEST_F (OfflineAnalyzerThreads, ALaunchDuringARunSupersedesIt)
{
    const auto p = test::everyStageOn();
    const TemporaryTrack track (stereoNoise (2.0, 44100.0), 44100.0);
    start (track.file(), 44100.0, p);
    // The second launch replaces the first while it runs. The single end screen must show the
    // reference result, not a mixture of the two runs.
    start (track.file(), 44100.0, p);

    ASSERT_TRUE (waitForTheEndScreen());
    EXPECT_EQ (messageLabel().getText(), referenceResultText (p, track.file(), 44100.0, MemoryA));
}

TEST_F (OfflineAnalyzerThreads, ACancelledRunEndsThroughItsOwnCancelPath)
{
    // The long track guarantees that the run is still going when stopAndWait is called.
    start (longTrack(), 44100.0, test::everyStageOn());

    analyzer.stopAndWait();

    EXPECT_FALSE (analyzer.isThreadRunning());
    const auto outcome = analyzer.job.getOutcome();
    ASSERT_TRUE (outcome.has_value()) << "a killed thread publishes nothing";
    EXPECT_EQ (outcome->kind, JobOutcome::Kind::cancelled);
    EXPECT_FALSE (analyzer.job.finished.load());
    EXPECT_FALSE (analyzer.job.cancelRequested.load()) << "the run honoured the request";
    // Below 50 % on a twenty-minute track shows the cancel was honoured mid-track rather than
    // after the run ran out.
    EXPECT_LT (analyzer.job.progressPercent.load(), 50.0) << "it stopped early";
}

TEST (OfflineAnalyzerThreadsOwner, DestroyingTheAnalyzerMidRunWaitsForItsThread)
{
    auto analyzer = std::make_unique<OfflineAnalyzer>();
    analyzer->start (test::everyStageOn(), longTrack(), 44100.0, MemoryA, CompressorMedium);
    // Waits for measurable progress, so that the destruction below really happens while the run is
    // working.
    ASSERT_TRUE (test::waitUntil ([&] { return analyzer->job.progressPercent.load() > 0.0; }));
    ASSERT_TRUE (analyzer->isThreadRunning());

    analyzer.reset(); // must neither crash nor leave the thread running on freed members
    SUCCEED();
}

TEST_F (OfflineAnalyzerThreads, AChangeAfterTheLaunchNeverReachesTheRunningJob)
{
    auto p = test::everyStageOn();
    // A copy taken before the edits; the edits to p below stand for the main window changing its
    // own set.
    const auto launched = p;
    const TemporaryTrack track (stereoNoise (2.0, 44100.0), 44100.0);
    start (track.file(), 44100.0, p);

    // What the main window does with its own set while the job runs.
    p.masterVolume = -18.0;
    p.limiterMode = LimiterOff;
    p.graphicEqualizerGain[1] = -6.0;

    ASSERT_TRUE (waitForTheEndScreen());
    // Equality with the launch-time reference shows that none of the edits made after start
    // reached the running job.
    EXPECT_EQ (messageLabel().getText(), referenceResultText (launched, track.file(), 44100.0, MemoryA));
}

} // namespace
} // namespace tavrel
