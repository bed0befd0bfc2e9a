// Opening a track, the one way the window and both jobs open one: a WAV or AIFF file whose
// header claims more than the file holds is taken at what it holds, a whole file reads exactly
// as its format reads it, both jobs measure and export that length, and what the window
// refuses is refused before a sample is read.

#include "jobs/ExportTestSupport.h"
#include "jobs/TrackAnalysis.h"
#include "jobs/TrackOpener.h"
#include "support/DamagedTracks.h"
#include "support/MessageLoop.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tavrel
{
namespace
{

using test::DamagedTrack;

juce::File tracksFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tracks");
}

juce::File inTracks (const char* name) { return tracksFolder().getChildFile (name); }

OpenedTrack open (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return openTrack (formats, file);
}

TrackAnalysis::Results analysed (const juce::File& file)
{
    TrackAnalysis analysis;
    analysis.prepare ({}, file, 44100.0, MemoryA, CompressorOff);
    JobRun job;
    job.resetForNewRun();
    const auto outcome = analysis.run (job);
    EXPECT_EQ (outcome.kind, JobOutcome::Kind::completed) << outcome.reason;
    return analysis.getResults();
}

//==============================================================================
// The length a track is taken at

class TrackLength : public testing::TestWithParam<DamagedTrack> {};

TEST_P (TrackLength, IsTheWholeFramesTheFileHoldsReadAsTheFormatReadsThem)
{
    const auto& row = GetParam();
    const auto file = test::writeDamagedTrack (tracksFolder(), row);
    const auto track = open (file);
    ASSERT_EQ (track.refusal, OpenedTrack::Refusal::none);
    EXPECT_EQ (track.reader->lengthInSamples, row.heldFrames);
    EXPECT_EQ ((int) track.reader->numChannels, row.numChannels);
    EXPECT_EQ (track.reader->sampleRate, 44100.0);

    juce::AudioBuffer<float> opened (row.numChannels, row.heldFrames);
    ASSERT_TRUE (track.reader->read (&opened, 0, row.heldFrames, 0, true, true));
    EXPECT_TRUE (test::sameSamples (opened, test::decodedByTheFormat (file, row.heldFrames)));
    EXPECT_GT (opened.getMagnitude (0, row.heldFrames - 1, 1), 0.0f) << "the last frame held is audio";
}

TEST_P (TrackLength, IsWhatBothJobsMeasureAndExport)
{
    const auto& row = GetParam();
    const auto file = test::writeDamagedTrack (tracksFolder(), row);
    const auto held = test::decodedByTheFormat (file, row.heldFrames);

    // The analysis reads as it reads a whole file holding only that audio.
    const auto results = analysed (file);
    const auto reference = analysed (test::writeTrack (tracksFolder().getChildFile ("held only.wav"), held, 44100.0, 32));
    EXPECT_EQ (results.samplesMeasured, (double) row.heldFrames);
    EXPECT_EQ (results.maxTruePeak, reference.maxTruePeak);
    EXPECT_EQ (results.integratedLoudness, reference.integratedLoudness);
    EXPECT_EQ (results.maxMomentaryLoudness, reference.maxMomentaryLoudness);
    EXPECT_EQ (results.maxShortTermLoudness, reference.maxShortTermLoudness);

    // In bypass, as floating point at the track's rate, the export is that audio exactly.
    const auto target = test::exportFolder().getChildFile ("exported.wav");
    const auto outcome = test::exportTrack (test::sourceFor (file, 44100.0, Bypass), { target, ExportWav, 44100.0, 32 });
    ASSERT_EQ (outcome.kind, JobOutcome::Kind::completed) << outcome.reason;
    const auto exported = test::readBack (target);
    EXPECT_EQ (exported.length, row.heldFrames);
    EXPECT_TRUE (test::sameSamples (exported.samples, held));
}

INSTANTIATE_TEST_SUITE_P (Tracks, TrackLength, testing::ValuesIn (test::damagedTracks()),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (TrackOpener, ACompressedTrackKeepsTheLengthItsDecoderReports)
{
    // Where a FLAC stream really ends is known only by decoding it: the length its header
    // gives stands.
    const auto file = test::writeTrack (tracksFolder().getChildFile ("cut.flac"), test::noiseTrack (2, 44100), 44100.0, 16);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    file.replaceWithData (bytes.getData(), bytes.getSize() / 4);

    const auto track = open (file);
    ASSERT_EQ (track.refusal, OpenedTrack::Refusal::none);
    EXPECT_EQ (track.reader->lengthInSamples, 44100);
}

//==============================================================================
// A file the system will not map: in a child process (this test program again) whose address
// space may grow by less than the file's size, as under a limit a user or a service set.

constexpr const char* childTrackVariable = "TAVREL_OPENER_CHILD_TRACK";

// Disabled: it runs only in the child, which asks for it by name.
TEST (TrackOpenerUnderAnAddressSpaceLimit, DISABLED_ChildRun)
{
    const char* path = std::getenv (childTrackVariable);

    if (path == nullptr)
        GTEST_SKIP() << "runs only as the child of TrackOpener.AFileTheSystemWillNotMapIsTakenAtItsHeadersLength";

    const juce::File file (path);
    const juce::MemoryMappedFile whole (file, juce::MemoryMappedFile::readOnly);
    const auto track = open (file);
    std::printf ("\nMAPPED %d OPENED %d %lld\n", whole.getData() != nullptr ? 1 : 0, (int) track.refusal,
                 track.reader != nullptr ? (long long) track.reader->lengthInSamples : -1LL);
}

TEST (TrackOpener, AFileTheSystemWillNotMapIsTakenAtItsHeadersLength)
{
   #if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory cannot live under a limit on the address space";
   #endif

    // Three hours of silence, 1.9 GB that the file system holds as a hole, under a limit of 1 GiB.
    const auto file = test::writeLongSilence (inTracks ("three hours.wav"), 3 * 3600.0, 44100.0);
    const juce::int64 length = 3 * 3600 * 44100;
    ASSERT_EQ (open (file).reader->lengthInSamples, length) << "without the limit it maps and holds all it claims";

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray {
        "bash", "-c",
        juce::String ("ulimit -v 1048576; export ") + childTrackVariable
            + "=\"$1\"; exec \"$0\" --gtest_also_run_disabled_tests --gtest_filter=TrackOpenerUnderAnAddressSpaceLimit.DISABLED_ChildRun",
        self.getFullPathName(), file.getFullPathName() }));

    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (test::patienceMs));
    const auto result = output.fromFirstOccurrenceOf ("MAPPED ", true, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_EQ (result, "MAPPED 0 OPENED 0 " + juce::String (length)) << output;
}

//==============================================================================
// Refused before a sample is read

struct RefusedCase
{
    const char* name;
    std::function<juce::File()> write;
    OpenedTrack::Refusal refusal;
};

class TrackOpenerRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P (TrackOpenerRefuses, WhatTheWindowCannotPlay)
{
    const auto track = open (GetParam().write());
    EXPECT_EQ (track.refusal, GetParam().refusal);
    EXPECT_EQ (track.reader, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Tracks, TrackOpenerRefuses, testing::Values (
    RefusedCase { "Missing", [] { return inTracks ("missing.wav"); }, OpenedTrack::Refusal::unreadable },
    RefusedCase { "NotAudio",
                  [] { tracksFolder().createDirectory(); inTracks ("text.wav").replaceWithText ("not audio"); return inTracks ("text.wav"); },
                  OpenedTrack::Refusal::unreadable },
    RefusedCase { "SixChannels", [] { return test::writeTrack (inTracks ("six.wav"), test::noiseTrack (6, 4410), 44100.0); },
                  OpenedTrack::Refusal::notMonoOrStereo },
    // JUCE's WAV reader would loop forever on such a file: no frame fits its read buffer.
    RefusedCase { "HeaderClaims9217Channels",
                  [] { const auto file = test::writeTrack (inTracks ("9217.wav"), test::noiseTrack (2, 44100), 44100.0, 16);
                       test::claimChannels (file, 9217);
                       return file; },
                  OpenedTrack::Refusal::notMonoOrStereo },
    RefusedCase { "NoSamples", [] { return test::writeTrack (inTracks ("empty.wav"), juce::AudioBuffer<float> (2, 0), 44100.0); },
                  OpenedTrack::Refusal::noAudio },
    RefusedCase { "NoWholeFrameHeld",
                  [] { return test::writeDamagedTrack (tracksFolder(), { "", "no frame.wav", 2, 24, 44100, 0, 5 }); },
                  OpenedTrack::Refusal::noAudio },
    // Never opened: a folder, and a device that delivers zeros without end.
    RefusedCase { "FolderNamedWav", [] { inTracks ("folder.wav").createDirectory(); return inTracks ("folder.wav"); },
                  OpenedTrack::Refusal::notRegularFile },
    RefusedCase { "LinkToADevice",
                  [] { tracksFolder().createDirectory();
                       juce::File ("/dev/zero").createSymbolicLink (inTracks ("zero.wav"), true);
                       return inTracks ("zero.wav"); },
                  OpenedTrack::Refusal::notRegularFile }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TrackOpener, ALinkToATrackIsTheTrack)
{
    const auto track = test::writeTrack (inTracks ("track.wav"), test::noiseTrack (2, 4410), 44100.0);
    ASSERT_TRUE (track.createSymbolicLink (inTracks ("link.wav"), true));

    const auto opened = open (inTracks ("link.wav"));
    ASSERT_NE (opened.reader, nullptr);
    EXPECT_EQ (opened.reader->lengthInSamples, 4410);
    EXPECT_TRUE (opened.openedAs.isSameRegularFileAs (FileState::of (track))) << "the state noted is the track's own";
}

} // namespace
} // namespace tavrel
