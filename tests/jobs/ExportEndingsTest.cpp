/*
 * Each test exports a noise track onto a target that SetUp filled with text, then judges the
 * ending by the outcome's kind and reason prefix, the sync count and the target's bytes. One test
 * walks a table of endings, some of which damage or replace the track after its source was
 * described. Another tries targets that cannot be written. The last reruns this test program as a
 * child under a file-size limit and parses the outcome line the child prints.
 */
#include "jobs/CheckedFileOutputStream.h"
#include "jobs/ExportTestSupport.h"
#include "jobs/OfflineBlockLoop.h"
#include "support/DamagedTracks.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

// How an export ends, seen from the files: an existing target is replaced only by a complete,
// verified file, and no ending leaves the temporary file behind.

namespace tavrel
{
namespace
{

// Each channel gets its own seed, 7 plus the channel index; the written track is what the test
// then exports.
juce::File writeNoiseTrack (const juce::File& file, int length, double rate = 44100.0)
{
    juce::AudioBuffer<float> samples (2, length);

    for (int c = 0; c < 2; ++c)
        test::load (samples, c, test::makeNoise (length, 7u + (unsigned) c, 0.5f), 0, length);

    return test::writeTrack (file, samples, rate);
}

class ExportEndings : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::exportFolder();
        // 6 * 1024 + 100 = 6244 samples: six blocks of the chain's 1024 and a 100-sample
        // remainder.
        track = writeNoiseTrack (folder.getChildFile ("track.wav"), 6 * 1024 + 100);
        target = folder.getChildFile ("mastered.wav");
        target.replaceWithText ("the previous export");
        // Kept so the tests can tell, byte for byte, that a refused export left the target as it
        // was.
        previousTarget = test::contentsOf (target);
    }

public: // for the table of endings below
    // The source always claims 44100 Hz and the MemoryA slot. cancelAtOnce sets the cancel flag
    // before rendering starts, so the export sees a request at once.
    JobOutcome exportTo (const juce::File& file, ExportFormat format = ExportWav, int bits = 24, bool cancelAtOnce = false)
    {
        return test::exportTrack (test::sourceFor (track, 44100.0, MemoryA), { file, format, 44100.0, bits }, {}, cancelAtOnce);
    }

    // Only this test's folder is looked in, under the fixed temporaryExportFileName.
    bool temporaryFileLeft() const
    {
        return folder.getChildFile (temporaryExportFileName).exists();
    }

    juce::File folder, track, target;
    juce::MemoryBlock previousTarget;
};

// One row of the table: a name for the trace, the export to run, the kind it must end with, and
// the reason prefix.
struct Ending
{
    const char* name;
    std::function<JobOutcome (ExportEndings&)> run;
    JobOutcome::Kind kind;
    juce::String reasonStart; // failures only
};

TEST_F (ExportEndings, OnlyACompletedExportTouchesTheTargetAndNoneLeavesTheTemporaryFile)
{
    const Ending endings[] = {
        { "cancelled mid-way", [] (ExportEndings& t) { return t.exportTo (t.target, ExportWav, 24, true); },
          JobOutcome::Kind::cancelled, {} },
        { "writer refused", [] (ExportEndings& t) { return t.exportTo (t.target, ExportAiff, 32); },
          JobOutcome::Kind::failed, ExportFailure::formatRefused },
        { "completed", [] (ExportEndings& t) { return t.exportTo (t.target); }, JobOutcome::Kind::completed, {} },
        { "decoder gave up part-way",
          [] (ExportEndings& t)
          {
              // The failing reader is handed straight to exportTrack, so the track file is not
              // opened. The decoder's failure must come back as cannotReadReason.
              return test::exportTrack (test::sourceFor (t.track, 44100.0, MemoryA), { t.target, ExportWav, 44100.0, 24 }, {}, false,
                                        std::make_unique<test::FailingReader> (44100.0, 6 * 1024, 3 * 1024 + 1));
          },
          JobOutcome::Kind::failed, OfflineBlockLoop::cannotReadReason },
        { "track's rate changed since it was loaded",
          [] (ExportEndings& t)
          {
              // The file now runs at 48000 Hz while exportTo still tells the source 44100 Hz, so
              // the loop must see the mismatch.
              writeNoiseTrack (t.track, 6 * 1024 + 100, 48000.0);
              return t.exportTo (t.target);
          },
          JobOutcome::Kind::failed, OfflineBlockLoop::changedSinceLoadReason },
        { "track replaced by six channels",
          [] (ExportEndings& t)
          {
              // Six channels of 4410 samples replace the two-channel track the source was
              // described from.
              test::writeTrack (t.track, test::noiseTrack (6, 4410), 44100.0);
              return t.exportTo (t.target);
          },
          JobOutcome::Kind::failed, OfflineBlockLoop::changedSinceLoadReason },
        { "track's header damaged to claim 9217 channels", // JUCE's WAV reader would never return from a read
          [] (ExportEndings& t)
          {
              // A fresh, valid track is written first, so only the damaged header differs.
              writeNoiseTrack (t.track, 44100);
              test::claimChannels (t.track, 9217);
              return t.exportTo (t.target);
          },
          JobOutcome::Kind::failed, OfflineBlockLoop::changedSinceLoadReason },
        { "unreadable track",
          [] (ExportEndings& t)
          {
              // Text in place of audio: no reader opens it, giving cannotOpenReason rather than a
              // read failure.
              t.track.replaceWithText ("no longer audio");
              return t.exportTo (t.target);
          },
          JobOutcome::Kind::failed, OfflineBlockLoop::cannotOpenReason },
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.name);
        // A stale temporary file is planted before every ending, so each ending must remove one it
        // did not create.
        folder.getChildFile (temporaryExportFileName).replaceWithText ("left over by a crash");
        // Taken per ending rather than from SetUp, because the "completed" row replaces the target
        // and later rows must leave that new export alone.
        const auto before = test::contentsOf (target);
        const auto syncsBefore = CheckedFileOutputStream::getNumSyncs();
        const auto outcome = ending.run (*this);

        EXPECT_EQ (outcome.kind, ending.kind);
        EXPECT_TRUE (outcome.reason.startsWith (ending.reasonStart)) << outcome.reason;
        EXPECT_FALSE (temporaryFileLeft());
        // Forcing a file to the disk takes long; an abandoned one is removed without it.
        EXPECT_EQ (CheckedFileOutputStream::getNumSyncs() - syncsBefore, ending.kind == JobOutcome::Kind::completed ? 1 : 0);

        if (ending.kind == JobOutcome::Kind::completed)
        {
            // A completed export must read back with all 6244 samples at the 24 bits asked for.
            const auto file = test::readBack (target);
            EXPECT_EQ (file.length, 6 * 1024 + 100);
            EXPECT_EQ (file.bitsPerSample, 24);
        }
        else
        {
            EXPECT_EQ (test::contentsOf (target), before);
        }
    }
}

TEST_F (ExportEndings, ATargetThatCannotBeWrittenIsRefusedBeforeAnythingIsRendered)
{
    // An empty folder is used because a rename onto it would succeed, so only an explicit check
    // can refuse it.
    const auto folderNamedLikeTarget = folder.getChildFile ("folder.wav");
    folderNamedLikeTarget.createDirectory(); // empty: a rename onto it would succeed
    const auto inside = folder.getChildFile ("taken.wav");
    // create() also makes the missing parent, so taken.wav becomes a folder that is not empty.
    inside.getChildFile ("keep.txt").create();

    // On Linux /proc is a kernel file system where no ordinary file can be created, so its folder
    // exists but is not writable.
    const std::pair<juce::File, juce::String> cases[] = {
        { folderNamedLikeTarget, ExportFailure::targetIsFolder },
        { inside, ExportFailure::targetIsFolder },
        { folder.getChildFile ("missing/mastered.wav"), ExportFailure::folderMissing },
        { juce::File ("/proc/mastered.wav"), ExportFailure::folderNotWritable },
    };

    for (const auto& [file, reason] : cases)
    {
        SCOPED_TRACE (file.getFullPathName());
        const auto outcome = exportTo (file);
        EXPECT_EQ (outcome.kind, JobOutcome::Kind::failed);
        EXPECT_TRUE (outcome.reason.startsWith (reason)) << outcome.reason;
    }

    // After all four refusals nothing was created, removed or replaced, which shows each one came
    // before any file work.
    EXPECT_TRUE (folderNamedLikeTarget.isDirectory());
    EXPECT_TRUE (inside.getChildFile ("keep.txt").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
    EXPECT_FALSE (temporaryFileLeft());
    EXPECT_EQ (test::contentsOf (target), previousTarget);
}

//==============================================================================
// A full disk: the export runs in a child process (this test program again) whose files may
// not grow past 64 KiB, so its writes fail part-way as they would on a full disk.

constexpr const char* childTrackVariable = "TAVREL_EXPORT_CHILD_TRACK";
// These environment variables, with childTrackVariable, carry the track, target and format from
// the parent to the child.
constexpr const char* childTargetVariable = "TAVREL_EXPORT_CHILD_TARGET";
constexpr const char* childFormatVariable = "TAVREL_EXPORT_CHILD_FORMAT";

// Disabled: it runs only in the child, which asks for it by name.
TEST (ExportUnderAFileSizeLimit, DISABLED_ChildRun)
{
    const char* trackPath = std::getenv (childTrackVariable);
    const char* targetPath = std::getenv (childTargetVariable);
    const char* format = std::getenv (childFormatVariable);

    // When the suite is run with disabled tests but without the variables, the child body would
    // have no paths, so it skips.
    if (trackPath == nullptr || targetPath == nullptr || format == nullptr)
        GTEST_SKIP() << "runs only as the child of ExportEndings.AWriteFailureKeepsTheOldTarget";

    // The format arrives as the decimal text of the enum value and is turned back with atoi.
    const auto outcome = test::exportTrack (test::sourceFor (juce::File (trackPath), 44100.0, MemoryA),
                                            { juce::File (targetPath), (ExportFormat) std::atoi (format), 44100.0, 24 });
    // The leading newline puts OUTCOME at the start of a line even after Google Test's own output;
    // the parent reads up to the next newline.
    std::printf ("\nOUTCOME %d %s\n", (int) outcome.kind, outcome.reason.toRawUTF8());
}

TEST_F (ExportEndings, AWriteFailureKeepsTheOldTarget)
{
    // Ten seconds of stereo noise: 441000 samples times two channels at 24 bits is about 2.6 MB,
    // far past the limit, so both formats fail part-way.
    const auto longTrack = writeNoiseTrack (folder.getChildFile ("long.wav"), 10 * 44100);
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    for (const auto format : { ExportWav, ExportFlac })
    {
        SCOPED_TRACE (format);

        // The shell ignores the signal a too-large write raises, so the write fails instead.
        juce::ChildProcess child;
        // "$0" is the first argument after the script (this program's path), and "$1" to "$3" are
        // track, target and format. exec keeps the file-size limit and the ignored signal, since
        // an ignored signal stays ignored across exec.
        ASSERT_TRUE (child.start (juce::StringArray {
            "bash", "-c",
            juce::String ("trap '' XFSZ; ulimit -f 64; export ") + childTrackVariable + "=\"$1\" " + childTargetVariable
                + "=\"$2\" " + childFormatVariable + "=\"$3\"; exec \"$0\" --gtest_also_run_disabled_tests --gtest_filter=ExportUnderAFileSizeLimit.DISABLED_ChildRun",
            self.getFullPathName(), longTrack.getFullPathName(), target.getFullPathName(), juce::String ((int) format) }));

        // All output is read before waiting; it ends once the child closes it.
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (60000));
        const auto outcome = output.fromFirstOccurrenceOf ("OUTCOME ", false, false).upToFirstOccurrenceOf ("\n", false, false);

        // The reason must be writeFailed followed by the system's text for the refused write, so
        // the error is reported and not swallowed.
        EXPECT_EQ (outcome, juce::String ((int) JobOutcome::Kind::failed) + " " + ExportFailure::writeFailed + " (File too large).")
            << output;
        EXPECT_EQ (test::contentsOf (target), previousTarget);
        EXPECT_FALSE (temporaryFileLeft());
    }
}

} // namespace
} // namespace tavrel
