// The two jobs as the main window runs them: a loaded track, the "Analyze" and "Export Track"
// buttons, the overlays they show, and the main component's destruction while a job runs.
// The MainWindowJobThreads cases also run under ThreadSanitizer.

#include "jobs/ExportTestSupport.h"
#include "jobs/OfflineBlockLoop.h"
#include "support/FakePlatform.h"
#include "support/Libebur128Reference.h"
#include "support/LoudnessSignals.h"
#include "support/MainComponentHarness.h"
#include "support/MessageLoop.h"
#include "support/SignalHelpers.h"

#include <set>
#include <thread>

namespace tavrel
{
namespace
{

using test::MainComponentHarness;

constexpr double trackRate = 48000.0; // not the device's 44.1 kHz: the jobs work at the track's own rate
using test::patienceMs; // only a broken run takes this long

/** Music-like material: a faded-in 997 Hz tone over noise, with a louder middle. */
juce::AudioBuffer<float> musicLike (double seconds)
{
    auto samples = test::fadedIn (test::sineTone (2, trackRate, 997.0, { { seconds / 3, -24.0 }, { seconds / 3, -12.0 }, { seconds / 3, -20.0 } }),
                                  trackRate);

    for (int c = 0; c < 2; ++c)
    {
        const auto noise = test::makeNoise (samples.getNumSamples(), 5u + (unsigned) c, 0.1f);
        samples.addFrom (c, 0, noise.data(), samples.getNumSamples());
    }

    return samples;
}

/** The track through a chain prepared from the parameters at its own rate, measured by libebur128. */
test::Readings referenceReadings (const juce::File& track, const ProcessingParameters& p, AudioProcessingMemory memory)
{
    auto reader = OfflineBlockLoop::openSource (track);
    ProcessingChain chain;
    chain.prepare (p, reader->sampleRate, OfflineBlockLoop::blockSize);
    juce::AudioBuffer<float> processed (2, (int) reader->lengthInSamples);
    int position = 0;
    std::atomic<bool> cancel { false };
    std::atomic<double> progress { 0.0 };
    const juce::ScopedNoDenormals noDenormals; // as on the job's thread

    OfflineBlockLoop::run (*reader, chain, { memory, p.compressorMode, OfflineBlockLoop::Remainder::processedAsBlock }, cancel,
                           progress, [&] (const juce::AudioSourceChannelInfo& block)
                           {
                               for (int c = 0; c < 2; ++c)
                                   processed.copyFrom (c, position, *block.buffer, c, block.startSample, block.numSamples);

                               position += block.numSamples;
                           });

    return test::measureWithLibebur128 (processed, reader->sampleRate);
}

/** The four numbers of the analysis result text, in its order: P, I, M, S. */
std::vector<double> shownReadings (const juce::String& resultText)
{
    std::vector<double> numbers;

    for (const auto& line : juce::StringArray::fromLines (resultText))
        if (line.containsChar (':'))
            numbers.push_back (line.fromFirstOccurrenceOf (": ", false, false).getDoubleValue());

    return numbers;
}

class MainWindowJobsTest : public testing::Test
{
protected:
    /** A track in the home's Music folder, loaded as the chooser or a drop would. */
    juce::File loadTrack (double seconds, const juce::String& name = "track.wav")
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music");
        folder.createDirectory();
        const auto file = test::writeTrack (folder.getChildFile (name), musicLike (seconds), trackRate);
        h.loadTrack (file);
        return file;
    }

    /** A track so long that a job started on it is still running whenever the test looks. */
    void loadLongTrack()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music");
        h.loadTrack (test::writeLongSilence (folder.getChildFile ("long.wav"), 1200.0, trackRate));
    }

    /** Every optional stage on, through the window's own buttons and knobs. */
    void switchEveryStageOn()
    {
        for (const auto* id : { "compressorModeButtons[CompressorMedium]", "highPassEnableButton", "parametricEnableButton[0]",
                                "parametricEnableButton[1]", "limiterModeButtons[LimiterDual]" })
            h.click (id);

        h.setSliderValue ("masterVolumeSlider", 6.0);
        h.setSliderValue ("subBassSlider", 3.0);
        h.setSliderValue ("stereoWidthSlider", 5.0);
        h.setSliderValue ("graphicEqualizerSliders[0]", 2.0);
        h.setSliderValue ("graphicEqualizerSliders[3]", -4.0);
        h.setSliderValue ("limiterReleaseSlider", 3.0);

        const auto p = h.component().currentParameters();
        ASSERT_EQ (p.compressorMode, CompressorMedium);
        ASSERT_EQ (p.limiterMode, LimiterDual);
        ASSERT_TRUE (p.highPassMode == FilterOn && p.parametricMode[0] == FilterOn && p.parametricMode[1] == FilterOn);
    }

    /** Changes what a job could pick up from the window, as a user would. */
    void changeTheWindow()
    {
        const auto memoryBefore = h.component().getParameterState().activeMemory.load();

        for (const auto* id : { "limiterModeButtons[LimiterOff]", "compressorModeButtons[CompressorHigh]", "highPassEnableButton" })
            h.click (id);

        h.typeIntoLabel ("crossoverFrequencyLabels[1]", "900");
        h.setSliderValue ("masterVolumeSlider", -12.0);
        h.setSliderValue ("stereoWidthSlider", -9.0);
        h.click ("memoryButtons[Bypass]"); // in, or out again on a second call
        ASSERT_NE (h.component().getParameterState().activeMemory.load(), memoryBefore);
    }

    OfflineAnalyzer& analyzer() { return h.find<OfflineAnalyzer> ("offlineAnalyzer"); }
    juce::String analyzerText (const juce::String& child) { return h.find<juce::Label> ("offlineAnalyzer/" + child).getText(); }
    juce::String analyzerButtonText() { return h.find<juce::Button> ("offlineAnalyzer/cancelButton").getButtonText(); }

    bool waitForAnalysisEnd()
    {
        return test::runMessageLoopUntil ([this] { return analyzerButtonText() == "Close"; }, patienceMs);
    }

    void expectAgreement (const test::Readings& reference)
    {
        const auto shown = shownReadings (analyzerText ("messageLabel"));
        ASSERT_EQ (shown.size(), 4u) << analyzerText ("messageLabel");

        // Within 0.1 LU and 0.3 dB, plus the half step of the one-decimal text.
        EXPECT_NEAR (shown[0], reference.maxTruePeak, 0.35) << "true peak";
        EXPECT_NEAR (shown[1], reference.integrated, 0.15) << "integrated";
        EXPECT_NEAR (shown[2], reference.maxMomentary, 0.15) << "max momentary";
        EXPECT_NEAR (shown[3], reference.maxShortTerm, 0.15) << "max short-term";
    }

    ExportTrack& exportDialog() { return h.find<ExportTrack> ("exportTrack"); }

    bool waitForExportScreen (ExportTrack::Screen screen)
    {
        return test::runMessageLoopUntil ([&] { return exportDialog().getScreen() == screen && ! exportDialog().isThreadRunning(); },
                                          patienceMs);
    }

    static juce::File documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

    /** The main component goes, as when the application quits. */
    void destroyTheWindow() { harness.reset(); }

    test::FakePlatform platform;
    std::unique_ptr<MainComponentHarness> harness = std::make_unique<MainComponentHarness>();
    MainComponentHarness& h = *harness;
};

//==============================================================================
using MainWindowJobs = MainWindowJobsTest;
using MainWindowJobThreads = MainWindowJobsTest;

TEST_F (MainWindowJobs, CancelHidesAtOnceAndTheNextAnalyzeProgressesToReadoutsThatAgreeWithLibebur128)
{
    const auto track = loadTrack (9.0);
    switchEveryStageOn();
    const auto launched = h.component().currentParameters();
    ASSERT_TRUE (h.find<juce::Button> ("analyzeButton").isEnabled());

    h.click ("analyzeButton");
    EXPECT_TRUE (analyzer().isVisible());
    h.click ("offlineAnalyzer/cancelButton");
    EXPECT_FALSE (analyzer().isVisible());

    // Hidden, the overlay no longer covers the window: Analyze starts again, from the beginning.
    h.click ("analyzeButton");
    EXPECT_TRUE (analyzer().isVisible());
    EXPECT_EQ (analyzerButtonText(), "Cancel");
    EXPECT_EQ (analyzerText ("messageLabel"), OfflineAnalyzer::introductionText);

    // While it runs the title says so and the percentage never goes back.
    double lastShown = -1.0;

    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        if (analyzerButtonText() == "Cancel" && analyzerText ("titleLabel") == "Analyzing Track")
        {
            const auto percent = analyzerText ("progressLabel").upToFirstOccurrenceOf (" %", false, false).getDoubleValue();
            EXPECT_GE (percent, lastShown);
            lastShown = percent;
        }

        return analyzerButtonText() == "Close";
    }, patienceMs));

    EXPECT_EQ (analyzerText ("titleLabel"), "Analysis Complete");
    EXPECT_TRUE (analyzerText ("speedLabel").startsWith ("Track analyzed "));
    EXPECT_GT (analyzer().job.progressPercent.load(), 90.0);
    expectAgreement (referenceReadings (track, launched, MemoryA));
    h.snapshot ("MainWindowAnalysisComplete");
}

TEST_F (MainWindowJobs, ExportTrackOpensTheDialogAndTheFileIsTheOneOfTheParametersAtOpening)
{
    const auto track = loadTrack (3.0);
    switchEveryStageOn();
    const auto opened = h.component().currentParameters();

    h.click ("exportTrackButton");
    ASSERT_TRUE (exportDialog().isVisible());
    EXPECT_EQ (exportDialog().getScreen(), ExportTrack::Screen::settings);
    EXPECT_EQ (h.find<juce::TextEditor> ("exportTrack/fileNameEditor").getText(), "track_mastered.wav");
    EXPECT_EQ (h.find<juce::ComboBox> ("exportTrack/sampleRateBox").getText(), "48 kHz");
    h.snapshot ("MainWindowExportDialog");

    // Changes after the opening, and during the run, reach neither the file nor a second run.
    changeTheWindow();
    h.click ("exportTrack/exportButton");
    changeTheWindow();
    ASSERT_TRUE (waitForExportScreen (ExportTrack::Screen::completion));

    const auto written = documents().getChildFile ("track_mastered.wav");
    const auto reference = test::exportFolder().getChildFile ("reference.wav");
    ASSERT_EQ (test::exportTrack (test::sourceFor (track, trackRate, MemoryA, opened.compressorMode),
                                  { reference, ExportWav, trackRate, 16 }, opened).kind,
               JobOutcome::Kind::completed);
    EXPECT_EQ (test::contentsOf (written), test::contentsOf (reference));

    h.click ("exportTrack/backButton");
    h.click ("exportTrack/exportButton");
    ASSERT_TRUE (waitForExportScreen (ExportTrack::Screen::completion));
    EXPECT_EQ (test::contentsOf (written), test::contentsOf (reference));
}

//==============================================================================
// The main component destroyed while a job runs. Its threads are found as the tasks of this
// process that appear with the launch: none may be left once the destructor has returned.

std::set<juce::String> taskIds()
{
    std::set<juce::String> ids;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        ids.insert (entry.getFile().getFileName());

    return ids;
}

std::set<juce::String> stillThere (const std::set<juce::String>& tasks)
{
    // A thread that has ended may take a moment to leave the list; one that runs on stays.
    std::set<juce::String> left;

    test::waitUntil ([&]
    {
        left.clear();
        const auto now = taskIds();

        for (const auto& id : tasks)
            if (now.count (id) != 0)
                left.insert (id);

        return left.empty();
    });

    return left;
}

/** Past the first block (which publishes 0 %) with the thread still running; the message
    loop does not turn meanwhile. */
bool waitUntilUnderWay (const juce::Thread& thread, const JobRun& job)
{
    test::waitUntil ([&] { return job.progressPercent.load() > 0.0 || ! thread.isThreadRunning(); });
    return job.progressPercent.load() > 0.0 && thread.isThreadRunning();
}

std::set<juce::String> newTasks (const std::set<juce::String>& before)
{
    std::set<juce::String> added;

    for (const auto& id : taskIds())
        if (before.count (id) == 0)
            added.insert (id);

    return added;
}

TEST_F (MainWindowJobThreads, AWindowChangeAfterTheLaunchNeverReachesTheAnalysis)
{
    const auto track = loadTrack (3.5);
    switchEveryStageOn();
    const auto launched = h.component().currentParameters();

    h.click ("analyzeButton");
    changeTheWindow(); // while the thread runs
    ASSERT_TRUE (waitForAnalysisEnd());
    expectAgreement (referenceReadings (track, launched, MemoryA));
}

TEST_F (MainWindowJobThreads, DestroyingTheWindowMidAnalysisEndsItsThreadBeforeAnythingElseGoes)
{
    loadLongTrack();
    switchEveryStageOn();
    const auto before = taskIds();

    h.click ("analyzeButton");
    ASSERT_TRUE (waitUntilUnderWay (analyzer(), analyzer().job));
    const auto jobTasks = newTasks (before);
    ASSERT_FALSE (jobTasks.empty());

    destroyTheWindow();
    EXPECT_TRUE (stillThere (jobTasks).empty()) << "a job thread outlived the window";
}

TEST_F (MainWindowJobThreads, DestroyingTheWindowMidExportKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    documents().createDirectory();
    const auto target = documents().getChildFile ("long_mastered.wav");
    const auto temporary = documents().getChildFile (temporaryExportFileName);
    target.replaceWithText ("the previous export");
    loadLongTrack();
    switchEveryStageOn();
    const auto before = taskIds();

    h.click ("exportTrackButton");
    h.click ("exportTrack/exportButton");

    ASSERT_TRUE (waitUntilUnderWay (exportDialog(), exportDialog().jobRun));
    ASSERT_TRUE (temporary.existsAsFile()) << "the run writes as it goes";
    const auto jobTasks = newTasks (before);
    ASSERT_FALSE (jobTasks.empty());

    // A killed run would leave its temporary file behind; a stopped one removes it on its way out.
    destroyTheWindow();
    EXPECT_TRUE (stillThere (jobTasks).empty()) << "a job thread outlived the window";
    EXPECT_FALSE (temporary.exists());
    EXPECT_EQ (target.loadFileAsString(), "the previous export");
}

} // namespace
} // namespace tavrel
