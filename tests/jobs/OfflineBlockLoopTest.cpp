/*
 * Checks the loop that reads a track file in fixed-size blocks, runs each block through a prepared
 * ProcessingChain and hands it to a callback. Each test writes a noise track to a temporary float
 * WAV and opens it with openSource. It then prepares a chain at 44100 Hz with the loop's block
 * size and calls run with a set of options, a cancel flag, a progress atomic and a block handler.
 * The tests pin the length of every block and the progress published before it. They also pin how
 * a cancel, a false answer from the handler or a failed read ends the run, and that the output
 * matches the real-time chain sample for sample.
 */
#include "jobs/OfflineBlockLoop.h"
#include "processing/RealtimeChainRunner.h"
#include "support/SignalHelpers.h"
#include "support/TrackFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrel
{
namespace
{

/** A WAV track in a temporary file (32-bit float, so samples survive exactly). */
juce::File writeTrack (int numChannels, int length, double rate = 44100.0)
{
    // Channels are filled one at a time, and each gets its own noise, so a test can tell the
    // channels apart.
    juce::AudioBuffer<float> samples (numChannels, length);

    for (int c = 0; c < numChannels; ++c)
    {
        // The seed 5 plus the channel index makes channel 0 and channel 1 differ; 0.6 is the
        // amplitude passed to makeNoise.
        const auto noise = test::makeNoise (length, 5u + (unsigned) c, 0.6f);
        samples.copyFrom (c, 0, noise.data(), length);
    }

    // Written as 32-bit float so the samples read back bit-exact, which the equality checks in the
    // bypass and real-time tests depend on.
    return test::writeFloatWav (samples, rate);
}

// One row of the block arithmetic table: a track length, how the last partial block is treated,
// and the block lengths and progress values the handler must see, in order.
struct LoopCase
{
    const char* name;
    int length;
    OfflineBlockLoop::Remainder remainder;
    std::vector<int> blockLengths;
    std::vector<double> progress;
};

class OfflineBlockLoopArithmetic : public testing::TestWithParam<LoopCase> {};

TEST_P (OfflineBlockLoopArithmetic, ReadsWholeBlocksAndTheRemainderAsAsked)
{
    const auto& c = GetParam();
    const auto file = writeTrack (2, c.length);
    auto reader = OfflineBlockLoop::openSource (file);
    ASSERT_NE (reader, nullptr);

    ProcessingChain chain;
    chain.prepare ({}, 44100.0, OfflineBlockLoop::blockSize);
    std::atomic<bool> cancel { false };
    // Starts at -1 so that a handler running before any value is published would record -1 and
    // fail the comparison.
    std::atomic<double> progress { -1.0 };
    std::vector<int> lengths;
    std::vector<double> progressSeen;

    // Bypass keeps the processing out of the picture, so only the block sizes and progress are
    // under test.
    const auto result = OfflineBlockLoop::run (*reader, chain, { Bypass, CompressorOff, c.remainder }, cancel, progress,
                                               [&] (const juce::AudioSourceChannelInfo& block)
                                               {
                                                   lengths.push_back (block.numSamples);
                                                   // Read inside the handler, so each entry is the
                                                   // percentage published before that block was handed
                                                   // over.
                                                   progressSeen.push_back (progress.load());
                                               });

    EXPECT_EQ (result, OfflineBlockLoop::Result::completed);
    EXPECT_EQ (lengths, c.blockLengths);
    // An ASSERT rather than an EXPECT, so the indexed loop below never reads past the end of the
    // shorter vector.
    ASSERT_EQ (progressSeen.size(), c.progress.size());

    for (size_t i = 0; i < progressSeen.size(); ++i)
        EXPECT_NEAR (progressSeen[i], c.progress[i], 1e-4) << "block " << i;

    file.deleteFile();
}

// Builds count copies of value followed by tail; for example, repeated (9, 1024, { 784 }) gives
// nine 1024s then 784, which add up to 10000.
std::vector<int> repeated (int count, int value, std::vector<int> tail = {})
{
    std::vector<int> v ((size_t) count, value);
    v.insert (v.end(), tail.begin(), tail.end());
    return v;
}

// Block k of a 10000-sample track starts at sample k * 1024, so its progress is k * 1024 / 10000 *
// 100, which runs from 10.24 and 20.48 up to 81.92 for the ninth block.
const std::vector<double> tenThousandProgress { 0, 10.24, 20.48, 30.72, 40.96, 51.2, 61.44, 71.68, 81.92 };

// Appends the progress of one extra trailing block, such as 92.16 for the 784-sample remainder
// that starts at sample 9216.
std::vector<double> withLast (std::vector<double> v, double last)
{
    v.push_back (last);
    return v;
}

// With a dropped remainder, a 500-sample track yields no blocks and no progress at all. With
// processedAsBlock it becomes a single 500-sample block at 0 percent. 2048 samples split into two
// whole blocks, leaving no remainder to treat.
INSTANTIATE_TEST_SUITE_P (OfflineBlockLoop, OfflineBlockLoopArithmetic, testing::Values (
    LoopCase { "TenThousandWholeBlocks", 10000, OfflineBlockLoop::Remainder::dropped, repeated (9, 1024), tenThousandProgress },
    LoopCase { "TenThousandAnalysis", 10000, OfflineBlockLoop::Remainder::processedAsBlock, repeated (9, 1024, { 784 }),
               withLast (tenThousandProgress, 92.16) },
    LoopCase { "WholeBlocksOnly", 2048, OfflineBlockLoop::Remainder::processedAsBlock, repeated (2, 1024), { 0, 50 } },
    LoopCase { "ShorterThanABlockWholeBlocks", 500, OfflineBlockLoop::Remainder::dropped, {}, {} },
    LoopCase { "ShorterThanABlockAnalysis", 500, OfflineBlockLoop::Remainder::processedAsBlock, { 500 }, { 0 } }),
    [] (const auto& info) { return std::string (info.param.name); });

// A mono track must reach the handler in two channels, both equal to the track's only channel, and
// bypass must leave the samples bit-identical even with the compressor set high.
TEST (OfflineBlockLoop, BypassHandsOverTheTrackAndAMonoTrackFillsBothChannels)
{
    const auto file = writeTrack (1, 3000);
    auto reader = OfflineBlockLoop::openSource (file);
    juce::AudioBuffer<float> original (1, 3000);
    // A reference copy of the whole mono track, read straight from the same reader before the loop
    // runs.
    reader->read (&original, 0, 3000, 0, true, false);

    ProcessingChain chain;
    chain.prepare ({}, 44100.0, OfflineBlockLoop::blockSize);
    std::atomic<bool> cancel { false };
    std::atomic<double> progress { 0.0 };
    int position = 0;

    OfflineBlockLoop::run (*reader, chain, { Bypass, CompressorHigh, OfflineBlockLoop::Remainder::processedAsBlock },
                           cancel, progress, [&] (const juce::AudioSourceChannelInfo& block)
    {
        for (int i = 0; i < block.numSamples; ++i)
        {
            ASSERT_EQ (block.buffer->getSample (0, i), original.getSample (0, position + i));
            // Channel 1 is also compared with the track's channel 0, which is how the test checks
            // that mono fills both channels.
            ASSERT_EQ (block.buffer->getSample (1, i), original.getSample (0, position + i));
        }
        position += block.numSamples;
    });

    // 3000 samples arrive as blocks of 1024, 1024 and 952, so a final position of 3000 means the
    // whole track was handed over.
    EXPECT_EQ (position, 3000);
    file.deleteFile();
}

TEST (OfflineBlockLoop, ACancelRequestOrTheJobItselfEndsTheLoopAfterTheCurrentBlock)
{
    const auto file = writeTrack (2, 10 * 1024);
    auto reader = OfflineBlockLoop::openSource (file);
    ProcessingChain chain;
    chain.prepare ({}, 44100.0, OfflineBlockLoop::blockSize);
    std::atomic<bool> cancel { false };
    std::atomic<double> progress { 0.0 };
    int blocks = 0;

    const auto result = OfflineBlockLoop::run (*reader, chain, { MemoryA, CompressorOff, OfflineBlockLoop::Remainder::dropped },
                                               cancel, progress, [&] (const auto&)
                                               {
                                                   // The flag is set while the third block is handled,
                                                   // and the loop checks it only after that block, so
                                                   // exactly three blocks arrive and the result is
                                                   // cancelled.
                                                   if (++blocks == 3)
                                                       cancel = true;
                                               });

    EXPECT_EQ (result, OfflineBlockLoop::Result::cancelled);
    EXPECT_EQ (blocks, 3);

    // A block handler that answers false ends the loop too.
    cancel = false;
    blocks = 0;
    // The handler returns false on the fourth block, where blocks becomes 4 and 4 < 4 is false;
    // this ends the run as stopped after that block.
    EXPECT_EQ (OfflineBlockLoop::run (*reader, chain, { MemoryA, CompressorOff, OfflineBlockLoop::Remainder::dropped },
                                      cancel, progress, [&] (const auto&) { return ++blocks < 4; }),
               OfflineBlockLoop::Result::stopped);
    EXPECT_EQ (blocks, 4);
    file.deleteFile();
}

TEST (OfflineBlockLoop, ABlockTheDecoderCannotDeliverEndsTheLoop)
{
    // A reader of 10 * 1024 samples with 3 * 1024 + 1 as its third argument. The fourth block
    // spans samples 3072 to 4095, so only three blocks reach the handler before the run reports
    // failed.
    test::FailingReader reader (44100.0, 10 * 1024, 3 * 1024 + 1);
    ProcessingChain chain;
    chain.prepare ({}, 44100.0, OfflineBlockLoop::blockSize);
    std::atomic<bool> cancel { false };
    std::atomic<double> progress { 0.0 };
    int blocks = 0;

    const auto result = OfflineBlockLoop::run (reader, chain, { MemoryA, CompressorOff, OfflineBlockLoop::Remainder::dropped },
                                               cancel, progress, [&] (const auto&) { ++blocks; });

    EXPECT_EQ (result, OfflineBlockLoop::Result::failed);
    EXPECT_EQ (blocks, 3);
}

TEST (OfflineBlockLoop, AlignedBlocksLeaveOutTheLookAheadAndAddUpToTheTrack)
{
    ProcessingParameters p;
    p.limiterMode = LimiterHard;

    // Lengths on both sides of the look-ahead: five whole blocks plus 300, a single partial block
    // of 1000, and a 12-sample track.
    for (const int length : { 5 * 1024 + 300, 1000, 12 })
    {
        const auto file = writeTrack (2, length);
        auto reader = OfflineBlockLoop::openSource (file);
        ProcessingChain chain;
        chain.prepare (p, 44100.0, OfflineBlockLoop::blockSize);
        // Read after prepare, since the chain has by then been set up with the limiter mode from
        // p.
        const int lookAhead = chain.limiter.getLookAheadSamples();
        std::atomic<bool> cancel { false };
        std::atomic<double> progress { 0.0 };
        std::vector<std::pair<int, int>> blocks; // start, length

        // The fourth option, set to true here, is what the test ties to leaving out the
        // look-ahead. The block lengths must still add up to exactly the track length.
        const auto result = OfflineBlockLoop::run (*reader, chain, { MemoryA, CompressorOff, OfflineBlockLoop::Remainder::processedAsBlock, true },
                                                   cancel, progress, [&] (const juce::AudioSourceChannelInfo& block)
                                                   {
                                                       blocks.emplace_back (block.startSample, block.numSamples);
                                                   });

        EXPECT_EQ (result, OfflineBlockLoop::Result::completed);
        int total = 0;

        for (const auto& block : blocks)
            total += block.second;

        EXPECT_EQ (total, length);
        ASSERT_FALSE (blocks.empty());
        // For a track longer than the look-ahead, the first block must start lookAhead samples
        // into its buffer; for a shorter track it must start at lookAhead - length.
        EXPECT_EQ (blocks.front().first, length > lookAhead ? lookAhead : lookAhead - length) << length;
        file.deleteFile();
    }
}

TEST (OfflineBlockLoop, AnUnreadableSourceOpensNothing)
{
    // A missing path and a file holding plain text both make openSource return null rather than a
    // reader.
    EXPECT_EQ (OfflineBlockLoop::openSource (juce::File ("/nonexistent/track.wav")), nullptr);

    auto notAudio = juce::File::createTempFile (".wav");
    notAudio.replaceWithText ("not audio");
    EXPECT_EQ (OfflineBlockLoop::openSource (notAudio), nullptr);
    notAudio.deleteFile();
}

TEST (OfflineBlockLoop, AJobsChainSoundsLikeTheRealTimeChainPreparedTheSameWay)
{
    // One preparation serves both paths: same parameters, rate and block size, same samples.
    ProcessingParameters p;
    p.compressorMode = CompressorLow;
    p.highPassMode = FilterOn;
    p.parametricMode[1] = FilterOn;
    p.masterVolume = 9.0;
    p.stereoWidth = -4.0;
    p.subBassGain = 5.0;
    p.graphicEqualizerGain[2] = 3.0;
    p.limiterMode = LimiterDual;

    const auto file = writeTrack (2, 5 * 1024);
    auto reader = OfflineBlockLoop::openSource (file);
    ProcessingChain jobChain;
    jobChain.prepare (p, 44100.0, OfflineBlockLoop::blockSize);

    // Prepared with the same parameters, rate and block size as the job's chain, so both paths
    // start from one preparation.
    RealtimeChainRunner runner;
    runner.prepare (p, 44100.0, OfflineBlockLoop::blockSize);

    std::atomic<bool> cancel { false };
    std::atomic<double> progress { 0.0 };
    juce::AudioBuffer<float> live (2, OfflineBlockLoop::blockSize);
    juce::int64 position = 0;

    OfflineBlockLoop::run (*reader, jobChain, { MemoryA, CompressorLow, OfflineBlockLoop::Remainder::dropped }, cancel, progress,
                           [&] (const juce::AudioSourceChannelInfo& block)
    {
        // Each job block is matched by one live render into a full-sized buffer, and its pull
        // callback reads the track at position, the same samples the job block was made from.
        runner.renderBlock (juce::AudioSourceChannelInfo (live), [&] (const juce::AudioSourceChannelInfo& b)
        {
            // Reads from the same reader the loop uses; because each read names its start sample,
            // the live pull stays at position wherever the loop last read.
            reader->read (b.buffer, 0, b.numSamples, position, true, true);
        }, MemoryA, CompressorLow);
        position += block.numSamples;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.numSamples; ++i)
                ASSERT_EQ (block.buffer->getSample (c, i), live.getSample (c, i));
    });

    // With a dropped remainder, 5 * 1024 samples give only whole blocks, so position ends at
    // exactly 5120.
    EXPECT_EQ (position, 5 * 1024);
    file.deleteFile();
}

} // namespace
} // namespace tavrel
