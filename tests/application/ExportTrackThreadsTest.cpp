#include "ExportTrackTestSupport.h"

// The export thread against the dialog: restarts, stops that wait without killing, the
// owner's destruction and a cancel that comes too late. These run under ThreadSanitizer too.

namespace tavrel
{
namespace
{

using Screen = ExportTrack::Screen;

class ExportTrackThreads : public test::ExportDialogTest
{
protected:
    juce::File written() const { return documents().getChildFile ("track_mastered.wav"); }
};

TEST_F (ExportTrackThreads, TwoRunsOfOneOpeningWriteTheSameFile)
{
    // The compressor's and limiter's envelopes and the filters' states of the first run must
    // not carry into the second.
    ExportTrack dialog;
    open (dialog, track);
    click (dialog, "exportButton");
    ASSERT_TRUE (waitForScreen (dialog, Screen::completion));
    const auto first = test::contentsOf (written());

    click (dialog, "backButton");
    click (dialog, "exportButton");
    ASSERT_TRUE (waitForScreen (dialog, Screen::completion));
    EXPECT_EQ (test::contentsOf (written()), first);
}

TEST_F (ExportTrackThreads, ExportRightAfterCancelWaitsForTheOldRunAndWritesACleanFile)
{
    juce::MemoryBlock clean;
    {
        ExportTrack reference;
        open (reference, track);
        click (reference, "exportButton");
        ASSERT_TRUE (waitForScreen (reference, Screen::completion));
        clean = test::contentsOf (written());
        written().deleteFile();
    }

    std::atomic<bool> gate { false };
    test::GatedExportTrack dialog (gate);
    open (dialog, track);
    click (dialog, "exportButton");
    click (dialog, "cancelButton");
    gate = true;
    click (dialog, "exportButton"); // at once, while the cancelled run may still be going

    EXPECT_EQ (dialog.getScreen(), Screen::progress);
    ASSERT_TRUE (waitForScreen (dialog, Screen::completion));
    EXPECT_EQ (test::contentsOf (written()), clean);
    EXPECT_FALSE (documents().getChildFile (temporaryExportFileName).exists());
}

TEST_F (ExportTrackThreads, ACancelAfterTheRunsLastCheckShowsItsCompletionWhole)
{
    ExportTrack dialog;
    open (dialog, track);
    click (dialog, "exportButton");

    // The run ends before the timer has looked (the message loop does not turn meanwhile);
    // the user cancels on the progress screen.
    ASSERT_TRUE (test::waitUntil ([&] { return dialog.jobRun.hasEnded(); }));

    EXPECT_EQ (dialog.getScreen(), Screen::progress);
    click (dialog, "cancelButton");

    test::tick (dialog);
    ASSERT_EQ (dialog.getScreen(), Screen::completion);
    EXPECT_EQ (shownChildren (dialog), (std::set<juce::String> { "statusTitleLabel", "statusDetailLabel", "backButton",
                                                                 "viewFileButton", "completionCloseButton" }));
    EXPECT_EQ (label (dialog, "statusDetailLabel").getText(), written().getFullPathName());
    EXPECT_TRUE (written().existsAsFile());
}

TEST_F (ExportTrackThreads, AStopThatOutlastsItsWaitNeverKillsTheRun)
{
    documents().createDirectory();
    written().replaceWithText ("the previous export");
    std::atomic<bool> gate { false };
    test::GatedExportTrack dialog (gate);
    open (dialog, track);
    click (dialog, "exportButton");

    // Escape: the run is held in its first block for longer than the 100 ms wait.
    const auto start = juce::Time::getMillisecondCounter();
    dialog.cancelAndHide();
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 90u);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (dialog.isThreadRunning());

    gate = true;
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! dialog.isThreadRunning(); }));
    ASSERT_TRUE (dialog.jobRun.getOutcome().has_value());
    EXPECT_EQ (dialog.jobRun.getOutcome()->kind, JobOutcome::Kind::cancelled);
    EXPECT_FALSE (dialog.jobRun.cancelRequested.load());
    EXPECT_EQ (written().loadFileAsString(), "the previous export");
    EXPECT_FALSE (documents().getChildFile (temporaryExportFileName).exists());

    open (dialog, track);
    settle (dialog);
    EXPECT_EQ (dialog.getScreen(), Screen::settings);
}

TEST_F (ExportTrackThreads, DestroyingTheDialogMidExportWaitsForTheRunAndLeavesNoTemporaryFile)
{
    documents().createDirectory();
    written().replaceWithText ("the previous export");
    // Long enough that the run is still going whenever the test looks.
    const auto longTrack = test::writeLongSilence (track.getSiblingFile ("long.wav"), 1200.0, trackRate);
    auto dialog = std::make_unique<ExportTrack>();
    open (*dialog, longTrack);
    type (*dialog, "track_mastered.wav");
    click (*dialog, "exportButton");

    ASSERT_TRUE (test::waitUntil ([&] { return dialog->jobRun.progressPercent.load() > 0.0; }));
    ASSERT_TRUE (dialog->isThreadRunning());
    dialog.reset();

    EXPECT_EQ (written().loadFileAsString(), "the previous export");
    EXPECT_FALSE (documents().getChildFile (temporaryExportFileName).exists());
}

} // namespace
} // namespace tavrel
