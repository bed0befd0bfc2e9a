// The analysis job's own copy of the chain and its measurement, without the overlay: the copy
// against the real-time chain, known answers against libebur128 on the same processed audio,
// the block and progress arithmetic, and how a run ends when it cannot finish.

#include "jobs/TrackAnalysis.h"
#include "processing/RealtimeChainRunner.h"
#include "support/DamagedTracks.h"
#include "support/Libebur128Reference.h"
#include "support/LoudnessSignals.h"
#include "support/ParameterSets.h"
#include "support/SignalHelpers.h"
#include "support/TrackFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tavrel
{
namespace
{

using test::TemporaryTrack;

// Two channels of noise seeded 11 and 12, so the channels differ; the amplitude defaults to 0.5.
juce::AudioBuffer<float> stereoNoise (int length, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> samples (2, length);

    for (int c = 0; c < 2; ++c)
    {
        const auto noise = test::makeNoise (length, 11u + (unsigned) c, amplitude);
        samples.copyFrom (c, 0, noise.data(), length);
    }

    return samples;
}

/** One run of the analysis on the calling thread, with everything it measured. */
struct AnalysisRun
{
    // How the measure call ended: completed, failed with a reason, or cancelled.
    JobOutcome outcome;
    juce::AudioBuffer<float> processed; // the measured blocks end to end
    // The length of each block, in the order the blocks were handed over.
    std::vector<int> blockLengths;
    std::vector<double> progress;       // as published before each block
};

// Runs measure on the calling thread. It copies each measured block into processed at the running
// position and records the block's length and the progress then published. It then passes the
// block to eachBlock for checks of the test's own.
template <typename EachBlock>
AnalysisRun analyse (TrackAnalysis& analysis, juce::AudioFormatReader& reader, JobRun& job, EachBlock&& eachBlock)
{
    AnalysisRun run;
    // Sized to the reader's full length, so the blocks laid end to end fill it exactly when a run
    // completes; for the empty track it stays zero samples long.
    run.processed.setSize (2, (int) reader.lengthInSamples);
    int position = 0;

    // As on the job's thread.
    const juce::ScopedNoDenormals noDenormals;

    run.outcome = analysis.measure (reader, job, [&] (const juce::AudioSourceChannelInfo& block)
    {
        for (int c = 0; c < 2; ++c)
            run.processed.copyFrom (c, position, *block.buffer, c, 0, block.numSamples);

        position += block.numSamples;
        run.blockLengths.push_back (block.numSamples);
        // Loaded inside the callback, so it is the percentage published before this block.
        run.progress.push_back (job.progressPercent.load());
        eachBlock (block);
    });

    return run;
}

// Opens the file with the WAV format directly rather than through openSource, starts a fresh
// JobRun and adds no per-block checks.
AnalysisRun analyse (TrackAnalysis& analysis, const juce::File& file)
{
    // Read by the format itself: the block arithmetic holds for a track without samples too,
    // which no job is ever given (the window refuses to load it).
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    JobRun job;
    job.resetForNewRun();
    return analyse (analysis, *reader, job, [] (const auto&) {});
}

//==============================================================================
// The job's copy against the real-time chain

struct ChainCase
{
    const char* name;
    ProcessingParameters parameters;
    AudioProcessingMemory activeMemory;
};

// The Bypass row pairs full parameters with the bypass memory, so the comparison also covers that
// memory with every stage configured.
const std::vector<ChainCase> chainCases {
    { "Defaults", {}, MemoryA },
    { "EveryStageOn", test::everyStageOn(), MemoryB },
    { "Bypass", test::everyStageOn(), Bypass },
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const ChainCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over each chain case crossed with two sample rates, six runs in all.
class TrackAnalysisCopy : public testing::TestWithParam<std::tuple<ChainCase, double>> {};

TEST_P (TrackAnalysisCopy, IsBitIdenticalToTheRealTimeChainPreparedAtTheSameRate)
{
    const auto& [chainCase, rate] = GetParam();
    const auto& p = chainCase.parameters;
    // Five whole blocks and a 300-sample tail, so the short last block is compared too.
    constexpr int length = 5 * TrackAnalysis::blockSize + 300; // the short last block too
    const TemporaryTrack track (stereoNoise (length), rate);

    TrackAnalysis analysis;
    // Takes the parameters, the track file, the rate, the active memory and the compressor mode,
    // which here comes from the same parameters.
    analysis.prepare (p, track.file(), rate, chainCase.activeMemory, p.compressorMode);

    // The live chain, as the block callback runs it (with flush-to-zero) on device blocks of
    // the same size, pulling the same track.
    RealtimeChainRunner runner;
    // Prepared with the same rate and block size as the analysis, so both sides process identical
    // block boundaries.
    runner.prepare (p, rate, TrackAnalysis::blockSize);
    auto liveReader = OfflineBlockLoop::openSource (track.file());
    juce::AudioBuffer<float> live (2, TrackAnalysis::blockSize);
    juce::int64 livePosition = 0;

    auto reader = OfflineBlockLoop::openSource (track.file());
    JobRun job;
    const auto run = analyse (analysis, *reader, job, [&] (const juce::AudioSourceChannelInfo& block)
    {
        // The live block is sized to the job's block, so for the 300-sample tail the live chain
        // also renders only 300 samples.
        const juce::AudioSourceChannelInfo liveBlock (&live, 0, block.numSamples);
        runner.renderBlock (liveBlock, [&] (const juce::AudioSourceChannelInfo& b)
        {
            liveReader->read (b.buffer, 0, b.numSamples, livePosition, true, true);
        }, chainCase.activeMemory, p.compressorMode);

        // memcmp compares bits, so even values that compare equal as floats but differ in bits,
        // such as -0.0 and 0.0, fail the test.
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (block.buffer->getReadPointer (c), live.getReadPointer (c),
                                    sizeof (float) * (size_t) block.numSamples), 0)
                << "block at " << livePosition << ", channel " << c;

        // Advanced after the comparison so that a failure message names the start sample of the
        // failing block.
        livePosition += block.numSamples;
    });

    ASSERT_EQ (run.outcome.kind, JobOutcome::Kind::completed);
    // Every sample was also pulled live: 5 * 1024 + 300 = 5420.
    EXPECT_EQ (livePosition, length);

    // Same blocks in, same readings out.
    const auto& results = analysis.getResults();
    auto& meter = runner.getLoudnessMeter();
    // Exact equality of the readings, since the same blocks went through both meters.
    EXPECT_EQ (results.maxTruePeak, meter.maxTruePeak.load());
    EXPECT_EQ (results.integratedLoudness, meter.integratedLoudness.load());
    EXPECT_EQ (results.maxMomentaryLoudness, meter.maxMomentaryLoudness.load());
    EXPECT_EQ (results.maxShortTermLoudness, meter.maxShortTermLoudness.load());
}

INSTANTIATE_TEST_SUITE_P (TrackAnalysis, TrackAnalysisCopy,
                          testing::Combine (testing::ValuesIn (chainCases), testing::Values (44100.0, 96000.0)),
                          [] (const auto& info)
                          { return std::string (std::get<0> (info.param).name) + "At" + std::to_string ((int) std::get<1> (info.param)); });

// Three analyses of one track. The first two are prepared from the same parameters, which are then
// changed. The first must still match the untouched reference, and a third prepared after the
// change must differ from it, which shows the change would have been audible had it reached the
// copy.
TEST (TrackAnalysis, ParametersChangedAfterThePreparationDoNotReachTheCopy)
{
    const TemporaryTrack track (stereoNoise (20000), 44100.0);
    auto parameters = test::everyStageOn();

    TrackAnalysis changedAfterwards, reference;
    changedAfterwards.prepare (parameters, track.file(), 44100.0, MemoryA, parameters.compressorMode);
    reference.prepare (parameters, track.file(), 44100.0, MemoryA, parameters.compressorMode);

    // Changed only after the first two prepare calls, so only preparedWithTheChange is prepared
    // with these values.
    parameters.masterVolume = -18.0;
    parameters.limiterMode = LimiterOff;
    parameters.compressorMode = CompressorOff;
    TrackAnalysis preparedWithTheChange;
    preparedWithTheChange.prepare (parameters, track.file(), 44100.0, MemoryA, parameters.compressorMode);

    const auto run = analyse (changedAfterwards, track.file());
    EXPECT_TRUE (test::sameSamples (run.processed, analyse (reference, track.file()).processed));
    EXPECT_FALSE (test::sameSamples (run.processed, analyse (preparedWithTheChange, track.file()).processed))
        << "the change would have been audible";
}

//==============================================================================
// Known answers: the processed audio measured by libebur128 too. Steady tones fade in, as test
// tones do: an abrupt start rings through the crossover's all-pass sum and really does peak
// about 1 dB above the tone.

constexpr double unchecked = std::numeric_limits<double>::quiet_NaN();

// One known-answer case: a generator for the track, the memory to run it in, and the expected
// readings (NaN where a reading goes unchecked) with their tolerances. It also says whether to
// cross-check against libebur128.
struct KnownAnswer
{
    const char* name;
    // A generator rather than a stored buffer, so each test run builds its own track.
    juce::AudioBuffer<float> (*track)();
    AudioProcessingMemory activeMemory;
    double integrated, maxMomentary, maxShortTerm, maxTruePeak; // LUFS, dBTP
    double samplePeak;                                          // dBFS of the processed audio
    // The first tolerance applies to the three loudness readings, the second to true peak.
    double loudnessTolerance, truePeakTolerance;
    bool compareWithLibebur128;
};

// Every known-answer track is generated and analysed at 48 kHz.
constexpr double knownAnswerRate = 48000.0;

// In the step case only integrated loudness is checked. The -36 dBFS steps add little energy, so
// the ungated level is about -24.1 LUFS and the relative gate about -34.1. That gates the steps
// out and leaves the 60 seconds at -23. Silence must read exactly -80 on every reading and is not
// compared with libebur128.
const std::vector<KnownAnswer> knownAnswers {
    { "Tone997HzAtMinus20dBFS",
      [] { return test::fadedIn (test::sineTone (2, knownAnswerRate, 997.0, { { 10.0, -20.0 } }), knownAnswerRate); },
      MemoryA, -20.0, -20.0, -20.0, -20.0, unchecked, 0.1, 0.2, true },
    { "ToneStepsMinus36Minus23Minus36",
      [] { return test::sineTone (2, knownAnswerRate, 1000.0, { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }); },
      MemoryA, -23.0, unchecked, unchecked, unchecked, unchecked, 0.1, 0.3, true },
    { "Silence",
      [] { juce::AudioBuffer<float> silence (2, 5 * (int) knownAnswerRate); silence.clear(); return silence; },
      MemoryA, -80.0, -80.0, -80.0, -80.0, unchecked, 0.0, 0.0, false },
    // The samples sit at +-0.7071 while the waveform between them reaches 1.0; bypass hands
    // the track to the meter untouched.
    { "QuarterRateSineAt45Degrees",
      [] { return test::fadedIn (test::sineTone (2, knownAnswerRate, knownAnswerRate / 4.0, { { 2.0, 0.0 } }, 45.0), knownAnswerRate); },
      Bypass, unchecked, unchecked, unchecked, 0.0, -3.0, 0.1, 0.3, true },
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const KnownAnswer& c, std::ostream* os) { *os << c.name; }

class TrackAnalysisKnownAnswer : public testing::TestWithParam<KnownAnswer> {};

// Checks a reading only when an expectation is given; NaN marks the readings a case leaves
// unchecked.
void expectReading (double actual, double expected, double tolerance, const char* what)
{
    if (! std::isnan (expected))
        EXPECT_NEAR (actual, expected, tolerance) << what;
}

TEST_P (TrackAnalysisKnownAnswer, ReadsTheExpectedValuesAndAgreesWithLibebur128)
{
    const auto& c = GetParam();
    const TemporaryTrack track (c.track(), knownAnswerRate);
    TrackAnalysis analysis;
    // Default parameters with the compressor off, so the case's memory decides what processing
    // applies.
    analysis.prepare ({}, track.file(), knownAnswerRate, c.activeMemory, CompressorOff);

    const auto run = analyse (analysis, track.file());
    ASSERT_EQ (run.outcome.kind, JobOutcome::Kind::completed);
    const auto& r = analysis.getResults();

    expectReading (r.integratedLoudness, c.integrated, c.loudnessTolerance, "integrated");
    expectReading (r.maxMomentaryLoudness, c.maxMomentary, c.loudnessTolerance, "max momentary");
    expectReading (r.maxShortTermLoudness, c.maxShortTerm, c.loudnessTolerance, "max short-term");
    expectReading (r.maxTruePeak, c.maxTruePeak, c.truePeakTolerance, "max true peak");
    // The sample peak of the processed audio across all channels in dBFS, floored at -100 dB so
    // that silence still yields a number. For the quarter-rate sine this is 20 log10 0.7071, about
    // -3.
    expectReading (juce::Decibels::gainToDecibels (run.processed.getMagnitude (0, run.processed.getNumSamples()), -100.0f),
                   c.samplePeak, 0.05, "sample peak");

    if (c.compareWithLibebur128)
    {
        // The reference measures the same processed samples the analysis measured, so any
        // disagreement lies in the meters, not in the processing.
        const auto reference = test::measureWithLibebur128 (run.processed, knownAnswerRate);
        EXPECT_NEAR (r.integratedLoudness, reference.integrated, 0.1);
        EXPECT_NEAR (r.maxMomentaryLoudness, reference.maxMomentary, 0.1);
        EXPECT_NEAR (r.maxShortTermLoudness, reference.maxShortTerm, 0.1);
        EXPECT_NEAR (r.maxTruePeak, reference.maxTruePeak, 0.3);
    }

    // The duration in seconds of the processed audio at 48 kHz.
    const double duration = run.processed.getNumSamples() / knownAnswerRate;
    EXPECT_GT (r.elapsedSeconds, 0.0);
    // speedFactor times the elapsed time must equal the track's duration, so speedFactor is audio
    // seconds per second of elapsed time; the elapsed time must be positive for this to hold.
    EXPECT_NEAR (r.speedFactor * r.elapsedSeconds, duration, 1e-9 * duration);
}

INSTANTIATE_TEST_SUITE_P (TrackAnalysis, TrackAnalysisKnownAnswer, testing::ValuesIn (knownAnswers),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Blocks, progress and samples measured

struct BlockCase
{
    const char* name;
    int length;
    std::vector<int> blockLengths;
    std::vector<double> progress;
};

// count whole blocks of TrackAnalysis::blockSize followed by tail; for example, nine blocks and
// 784 for a 10000-sample track.
std::vector<int> wholeBlocksThen (int count, std::vector<int> tail)
{
    std::vector<int> lengths ((size_t) count, TrackAnalysis::blockSize);
    lengths.insert (lengths.end(), tail.begin(), tail.end());
    return lengths;
}

// Unlike the loop's dropped remainder, the analysis measures the short last block. Block k of a
// 10241-sample track starts at k * 1024, giving k * 1024 / 10241 * 100 percent: 9.99902 for the
// second block and 99.99023 for the one-sample last block. An empty track yields no block and no
// progress.
const std::vector<BlockCase> blockCases {
    { "Empty", 0, {}, {} },
    { "ShorterThanABlock", 1000, { 1000 }, { 0.0 } },
    { "OneWholeBlock", 1024, { 1024 }, { 0.0 } },
    { "TenThousand", 10000, wholeBlocksThen (9, { 784 }),
      { 0.0, 10.24, 20.48, 30.72, 40.96, 51.2, 61.44, 71.68, 81.92, 92.16 } },
    { "TenWholeBlocksAndOneSample", 10241, wholeBlocksThen (10, { 1 }),
      { 0.0, 9.99902, 19.99805, 29.99707, 39.99609, 49.99512, 59.99414, 69.99316, 79.99219, 89.99121, 99.99023 } },
};

void PrintTo (const BlockCase& c, std::ostream* os) { *os << c.name; }

class TrackAnalysisBlocks : public testing::TestWithParam<BlockCase> {};

TEST_P (TrackAnalysisBlocks, MeasuresEverySampleInWholeBlocksAndOneShorterBlock)
{
    const auto& c = GetParam();
    const TemporaryTrack track (stereoNoise (c.length), 44100.0);
    TrackAnalysis analysis;
    analysis.prepare ({}, track.file(), 44100.0, MemoryA, CompressorOff);

    const auto run = analyse (analysis, track.file());

    ASSERT_EQ (run.outcome.kind, JobOutcome::Kind::completed);
    EXPECT_EQ (run.blockLengths, c.blockLengths);
    ASSERT_EQ (run.progress.size(), c.progress.size());

    for (size_t i = 0; i < c.progress.size(); ++i)
        EXPECT_NEAR (run.progress[i], c.progress[i], 1e-4) << "block " << i;

    // samplesMeasured counts the short last block too, so it equals the track length, including
    // zero for the empty track.
    EXPECT_EQ (analysis.getResults().samplesMeasured, (double) c.length);
}

INSTANTIATE_TEST_SUITE_P (TrackAnalysis, TrackAnalysisBlocks, testing::ValuesIn (blockCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Runs that cannot finish

TEST (TrackAnalysis, ASourceThatCannotBeOpenedOrHasChangedFailsWithItsReason)
{
    // Written at 48 kHz while its case prepares the analysis for 44.1 kHz, so opening it finds a
    // changed rate.
    const TemporaryTrack at48k (stereoNoise (4096), 48000.0);
    // Six channels where its case expects a changed track also count as changed since loading.
    const TemporaryTrack sixChannels (test::noiseTrack (6, 4096), 44100.0);
    const TemporaryTrack claims9217Channels (stereoNoise (44100), 44100.0);
    test::claimChannels (claims9217Channels.file(), 9217); // no frame fits JUCE's WAV read buffer: it would never return
    auto notAudio = juce::File::createTempFile (".wav");
    notAudio.replaceWithText ("not audio");

    struct Case
    {
        const char* name;
        juce::File file;
        double preparedRate;
        juce::String reason;
    };

    // Files that cannot be opened at all give cannotOpenReason; files that open but no longer
    // match the prepared rate or channels give changedSinceLoadReason.
    for (const auto& c : { Case { "vanished", juce::File ("/nonexistent/track.wav"), 44100.0, OfflineBlockLoop::cannotOpenReason },
                           Case { "not audio", notAudio, 44100.0, OfflineBlockLoop::cannotOpenReason },
                           Case { "rate changed since loading", at48k.file(), 44100.0, OfflineBlockLoop::changedSinceLoadReason },
                           Case { "six channels since loading", sixChannels.file(), 44100.0, OfflineBlockLoop::changedSinceLoadReason },
                           Case { "header claiming 9217 channels", claims9217Channels.file(), 44100.0,
                                  OfflineBlockLoop::changedSinceLoadReason } })
    {
        SCOPED_TRACE (c.name);
        TrackAnalysis analysis;
        // Prepared with the case's file and rate; run opens the file itself, so the checks happen
        // inside run.
        analysis.prepare ({}, c.file, c.preparedRate, MemoryA, CompressorOff);
        JobRun job;
        job.resetForNewRun();

        // Unlike measure, which is handed a reader, run takes only the job.
        const auto outcome = analysis.run (job);
        EXPECT_EQ (outcome.kind, JobOutcome::Kind::failed);
        EXPECT_EQ (outcome.reason, c.reason);
    }

    notAudio.deleteFile();
}

TEST (TrackAnalysis, ADecoderThatFailsPartWayEndsTheRunAsAFailure)
{
    // Ten blocks long, with 5 * 1024 + 100 as its third argument, a sample inside the sixth block.
    test::FailingReader reader (44100.0, 10 * TrackAnalysis::blockSize, 5 * TrackAnalysis::blockSize + 100);
    TrackAnalysis analysis;
    // No file: measure is given the failing reader directly.
    analysis.prepare ({}, {}, 44100.0, MemoryA, CompressorOff);
    JobRun job;
    job.resetForNewRun();

    const auto run = analyse (analysis, reader, job, [] (const auto&) {});

    EXPECT_EQ (run.outcome.kind, JobOutcome::Kind::failed);
    // A read failure gives cannotReadReason, which differs from the two reasons for opening a
    // source.
    EXPECT_EQ (run.outcome.reason, OfflineBlockLoop::cannotReadReason);
    EXPECT_EQ (run.blockLengths.size(), 5u) << "the blocks before the failure were measured, none after it";
}

TEST (TrackAnalysis, ACancelEndsTheRunAfterTheCurrentBlockWithoutResults)
{
    const TemporaryTrack track (stereoNoise (10 * TrackAnalysis::blockSize), 44100.0);
    TrackAnalysis analysis;
    analysis.prepare ({}, track.file(), 44100.0, MemoryA, CompressorOff);
    auto reader = OfflineBlockLoop::openSource (track.file());
    JobRun job;
    job.resetForNewRun();

    int blocks = 0;
    const auto run = analyse (analysis, *reader, job, [&] (const auto&)
    {
        // A cancel requested during the third block takes effect once that block is done.
        if (++blocks == 3)
            job.cancelRequested = true;
    });

    EXPECT_EQ (run.outcome.kind, JobOutcome::Kind::cancelled);
    EXPECT_EQ (run.blockLengths.size(), 3u);
    EXPECT_EQ (analysis.getResults().samplesMeasured, 0.0) << "no results are kept from a cancelled run";
}

//==============================================================================
// Band frequencies above half a low track rate

class TrackAnalysisLowRate : public testing::TestWithParam<double> {};

// At 22050 Hz and 8000 Hz the top band settings lie above half the rate; the processed audio and
// every reading must still be finite, and every reading must be above the meter floor.
TEST_P (TrackAnalysisLowRate, EveryBandAtItsTopGivesFiniteReadings)
{
    const double rate = GetParam();
    // Two seconds of low-level noise at the given rate.
    const TemporaryTrack track (stereoNoise ((int) (2.0 * rate), 0.1f), rate);
    TrackAnalysis analysis;
    // Bands at their highest settings, with the compressor mode taken from the same set.
    const auto p = test::everyBandAtItsTop();
    analysis.prepare (p, track.file(), rate, MemoryA, p.compressorMode);

    const auto run = analyse (analysis, track.file());
    ASSERT_EQ (run.outcome.kind, JobOutcome::Kind::completed);

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (std::isfinite (test::peakOrInfinity (run.processed.getReadPointer (c), run.processed.getNumSamples())));

    const auto& r = analysis.getResults();

    for (double reading : { r.maxTruePeak, r.integratedLoudness, r.maxMomentaryLoudness, r.maxShortTermLoudness })
    {
        EXPECT_TRUE (std::isfinite (reading));
        EXPECT_GT (reading, LoudnessMeter::floorLoudness) << "the noise was measured, not lost";
    }
}

INSTANTIATE_TEST_SUITE_P (TrackAnalysis, TrackAnalysisLowRate, testing::Values (22050.0, 8000.0),
                          [] (const auto& info) { return "At" + std::to_string ((int) info.param); });

} // namespace
} // namespace tavrel
