// A track file changed by another program while a job reads it. The WAV reader reads a file
// cut short or rewritten in place on as if nothing had happened (silence, or another
// recording's bytes taken for samples), so both jobs look at the file itself: a run whose
// track is no longer the file it opened fails, replaces no export target and keeps no
// readings. The change is made from inside the run, when it reads a chosen block.

#include "jobs/ExportTestSupport.h"
#include "jobs/OfflineBlockLoop.h"
#include "jobs/TrackAnalysis.h"
#include "support/TrackFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace tavrel
{
namespace
{

constexpr int blockSize = OfflineBlockLoop::blockSize;
constexpr int trackLength = 40 * blockSize + 300;
constexpr juce::int64 changeAtSample = 10 * blockSize; // a quarter of the way in

/** Reads through a track's own reader and changes the track's file just before the run reads
    the block at the chosen sample, as another program might at that moment. */
class ChangingReader final : public juce::AudioFormatReader
{
public:
    ChangingReader (std::unique_ptr<juce::AudioFormatReader> trackReader, std::function<void()> changeTheFile)
        : juce::AudioFormatReader (nullptr, trackReader->getFormatName()),
          track (std::move (trackReader)),
          change (std::move (changeTheFile))
    {
        sampleRate = track->sampleRate;
        bitsPerSample = track->bitsPerSample;
        lengthInSamples = track->lengthInSamples;
        numChannels = track->numChannels;
        usesFloatingPointData = track->usesFloatingPointData;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (! changed && startSampleInFile >= changeAtSample)
        {
            changed = true;
            change();
        }

        return track->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> track;
    std::function<void()> change;
    bool changed = false;
};

/** The file's bytes replaced in place: the same file, now holding the other file's bytes. */
void overwriteInPlace (const juce::File& file, const juce::File& with)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (with.loadFileAsData (bytes));
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
    ASSERT_TRUE (out.write (bytes.getData(), bytes.getSize()));
}

class TrackFileChanges : public testing::Test
{
public: // for the table of changes below
    void SetUp() override { writeFiles(); }

    /** The track, an export target of an earlier export, and another recording. */
    void writeFiles()
    {
        folder = test::exportFolder();
        track = test::writeTrack (folder.getChildFile ("track.wav"), test::noiseTrack (2, trackLength), 44100.0, 16);
        target = folder.getChildFile ("mastered.wav");
        target.replaceWithText ("the previous export");
        other = test::writeTrack (folder.getSiblingFile ("other.wav"), test::noiseTrack (1, 5000), 48000.0, 16);
    }

    /** The track as a job's run opens it, its reader changing the file as asked (the run
        destroys the reader before it ends: changeMade tells afterwards). */
    OfflineBlockLoop::OpenedSource openChanging (std::function<void()> change)
    {
        changeMade = false;
        auto opened = OfflineBlockLoop::openSource (track, 44100.0);
        EXPECT_NE (opened.reader, nullptr);
        opened.reader = std::make_unique<ChangingReader> (std::move (opened.reader), [this, change]
        {
            change();
            changeMade = true;
        });
        return opened;
    }

    juce::File folder, track, target, other;
    bool changeMade = false;
};

struct Change
{
    const char* name;
    std::function<void (TrackFileChanges&)> make;
};

struct Job
{
    const char* name;
    bool isExport;
};

TEST_F (TrackFileChanges, EndBothJobsWithTheChangedTracksReasonAndReplaceNothing)
{
    const Change changes[] = {
        { "unchanged", [] (TrackFileChanges&) {} },
        { "cut short to half its size",
          [] (TrackFileChanges& t) { ASSERT_EQ (truncate (t.track.getFullPathName().toRawUTF8(), t.track.getSize() / 2), 0); } },
        { "overwritten in place by a 48 kHz mono file", [] (TrackFileChanges& t) { overwriteInPlace (t.track, t.other); } },
        { "replaced by a rename", [] (TrackFileChanges& t) { ASSERT_TRUE (t.other.copyFileTo (t.track.getSiblingFile ("new.wav"))
                                                                          && t.track.getSiblingFile ("new.wav").moveFileTo (t.track)); } },
        { "deleted", [] (TrackFileChanges& t) { ASSERT_TRUE (t.track.deleteFile()); } },
    };

    for (const auto& job : { Job { "export", true }, Job { "analysis", false } })
    {
        for (const auto& change : changes)
        {
            SCOPED_TRACE (juce::String (job.name) + ", " + change.name);
            writeFiles();

            if (job.isExport)
                folder.getChildFile (temporaryExportFileName).replaceWithText ("left over by a crash");

            auto opened = openChanging ([this, &change] { change.make (*this); });
            const bool changes = juce::String (change.name) != "unchanged";

            JobOutcome outcome;
            TrackAnalysis analysis;

            if (job.isExport)
            {
                outcome = test::exportOpenedTrack (std::move (opened), test::sourceFor (track, 44100.0, MemoryA),
                                                   { target, ExportWav, 44100.0, 24 });
            }
            else
            {
                analysis.prepare ({}, track, 44100.0, MemoryA, CompressorOff);
                JobRun run;
                run.resetForNewRun();
                outcome = analysis.run (run, std::move (opened));
            }

            EXPECT_TRUE (changeMade) << "the change was made during the run";
            EXPECT_FALSE (folder.getChildFile (temporaryExportFileName).exists());

            if (! changes)
            {
                EXPECT_EQ (outcome.kind, JobOutcome::Kind::completed);
                EXPECT_EQ (job.isExport ? test::readBack (target).length : (juce::int64) analysis.getResults().samplesMeasured,
                           trackLength);
                continue;
            }

            EXPECT_EQ (outcome.kind, JobOutcome::Kind::failed);
            EXPECT_EQ (outcome.reason, OfflineBlockLoop::changedSinceLoadReason);
            EXPECT_EQ (target.loadFileAsString(), "the previous export");

            if (! job.isExport)
                EXPECT_EQ (analysis.getResults().samplesMeasured, 0.0) << "no readings of a changed track";
        }
    }
}

TEST_F (TrackFileChanges, AnExportOntoItsOwnTrackStillCompletesWhole)
{
    // In bypass at the track's own rate, as floating point, the export is the track itself.
    test::writeTrack (track, test::noiseTrack (2, trackLength), 44100.0);
    const auto original = test::readBack (track);
    const auto outcome = test::exportTrack (test::sourceFor (track, 44100.0, Bypass), { track, ExportWav, 44100.0, 32 });

    ASSERT_EQ (outcome.kind, JobOutcome::Kind::completed) << outcome.reason;
    const auto exported = test::readBack (track);
    ASSERT_EQ (exported.length, trackLength);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < trackLength; ++i)
            ASSERT_EQ (exported.samples.getSample (c, i), original.samples.getSample (c, i)) << "channel " << c << ", sample " << i;

    EXPECT_FALSE (folder.getChildFile (temporaryExportFileName).exists());
}

} // namespace
} // namespace tavrel
