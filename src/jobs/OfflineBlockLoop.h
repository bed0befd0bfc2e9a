#pragma once

#include "jobs/FileState.h"
#include "processing/ProcessingChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <type_traits>

// The block loop both offline jobs share: the track is read in 1024-sample blocks, each block
// runs through the job's own chain (unless the bypass slot was active when the job was
// prepared) and is then handed to the job (the export writes it, the analysis measures it).
// Both jobs also process the samples after the last whole block, as one shorter block.
//
// The chain's output lags its input by the limiter's look-ahead while the true-peak stage is
// on. A job that writes the samples out asks for them aligned with the track: the first
// look-ahead's worth of output (the delay line's initial silence) is not handed over, and after
// the track the chain is run on as much silence again, which pushes out the track's last
// samples. What is handed over then matches the track sample for sample and in length.
//
// A track file rewritten while a run reads it (cut short, or overwritten in place by another
// recording) is read on as if nothing had happened: the WAV and AIFF readers fill what the file
// no longer holds with silence and report success. Only the file itself tells, so the loop looks
// at it about once a second and after its last read, and ends when it is no longer the file the
// run opened (TrackWatch). A file deleted or renamed away is still read whole through the open
// reader, but it too is no longer the track at its path when the run ends.
//
// Runs on the job's thread; never waits for the message thread. Progress is published before
// each block; a cancel request is honoured after the block that is running when it arrives; a
// block the decoder cannot deliver ends the loop.

namespace tavrel
{

/** A job's track file as the run found it just before opening it. A watch of no file (a
    reader from elsewhere) never sees a change. */
class TrackWatch
{
public:
    TrackWatch() = default;
    TrackWatch (const juce::File& trackFile, const FileState& stateWhenOpened)
        : file (trackFile), openedAs (stateWhenOpened) {}

    /** Whether the file at the track's path is still the one the run opened: there, with the
        same size and modification time. Looks now. */
    bool isUnchanged() const { return file == juce::File() || FileState::of (file).isSameRegularFileAs (openedAs); }

private:
    juce::File file;
    FileState openedAs;
};

class OfflineBlockLoop
{
public:
    static constexpr int blockSize = 1024;

    enum class Remainder
    {
        dropped,          // whole blocks only
        processedAsBlock  // one last shorter block
    };

    enum class Result
    {
        completed,
        cancelled,
        failed,       // the decoder could not deliver a block
        stopped,      // the job's block handler asked to end
        trackChanged  // the track's file is no longer the one the run opened
    };

    /** The chain settings a job was prepared with. */
    struct Settings
    {
        AudioProcessingMemory activeMemory = MemoryA;
        CompressorMode compressorMode = CompressorOff;
        Remainder remainder = Remainder::dropped;
        bool alignWithTrack = false; // skip the chain's latency at the start, flush it at the end
    };

    // Why a job could not use its track, in words for the user: the first two from opening it
    // (OpenedSource), the second also for a run that ended on Result::trackChanged, the last for
    // one that ended on Result::failed.
    static const juce::String cannotOpenReason;
    static const juce::String changedSinceLoadReason;
    static const juce::String cannotReadReason;

    /** A job's track: the reader and its file's watch, or none and why. */
    struct OpenedSource
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String failureReason; // empty with a reader
        TrackWatch watch {};
    };

    /** Opens a track with the framework's basic formats as the window opens one (openTrack);
        null when it cannot be read or would be refused. */
    static std::unique_ptr<juce::AudioFormatReader> openSource (const juce::File& file);

    /** Opens a job's track as the window opens one, which must still be one the window accepts
        and have the rate it had when it was loaded: the job's chain (and meter) were prepared
        for that rate, and a track that has changed since would be processed and converted as
        if it had not. */
    static OpenedSource openSource (const juce::File& file, double loadedSampleRate);

    /** progressPercent before block i of a track of totalSamples samples: 100 * (1024 i) / L,
        in single precision, so the last block shows less than 100. */
    static double progressBeforeBlock (juce::int64 blockIndex, juce::int64 totalSamples) noexcept;

    /** How often a run looks at its track's file while it reads it. */
    static constexpr std::chrono::milliseconds watchInterval { 1000 };

    /** Runs the whole track. useBlock (const juce::AudioSourceChannelInfo&) receives each
        processed block (two channels; a mono track arrives in both); when it returns a bool,
        false ends the loop at once. With alignWithTrack the first blocks may start after
        sample 0 of their buffer, or be left out while the latency is skipped. The watch is
        asked now and then and after the last read whether the track's file is unchanged. */
    template <typename UseBlock>
    static Result run (juce::AudioFormatReader& reader, ProcessingChain& chain, const Settings& settings,
                       const std::atomic<bool>& cancelRequested, std::atomic<double>& progressPercent,
                       UseBlock&& useBlock, const TrackWatch& watch = TrackWatch())
    {
        using Clock = std::chrono::steady_clock;

        const juce::int64 length = reader.lengthInSamples;
        const juce::int64 wholeBlocks = length / blockSize;
        const int remainder = (int) (length - wholeBlocks * blockSize);
        const juce::int64 numBlocks = wholeBlocks + (settings.remainder == Remainder::processedAsBlock && remainder > 0 ? 1 : 0);
        const bool runsChain = settings.activeMemory != Bypass;
        const int latency = settings.alignWithTrack && runsChain ? chain.getLatencySamples() : 0;
        int latencyToSkip = latency;

        juce::AudioBuffer<float> work (2, blockSize);

        // Whether the job wants more blocks.
        const auto processAndHandOver = [&] (int numSamples)
        {
            if (runsChain)
                chain.process (juce::AudioSourceChannelInfo (&work, 0, numSamples), settings.compressorMode);

            const int skipped = std::min (latencyToSkip, numSamples);
            latencyToSkip -= skipped;

            if (numSamples == skipped)
                return true;

            const juce::AudioSourceChannelInfo block (&work, skipped, numSamples - skipped);

            if constexpr (std::is_same_v<decltype (useBlock (block)), bool>)
                return useBlock (block);
            else
                return (useBlock (block), true);
        };

        auto nextLook = Clock::now() + watchInterval;

        for (juce::int64 i = 0; i < numBlocks; ++i)
        {
            const int numSamples = i < wholeBlocks ? blockSize : remainder;
            // A decoder that gives up part-way would leave the rest of the track as whatever
            // the buffer held: stop rather than process made-up audio.
            if (! reader.read (&work, 0, numSamples, i * blockSize, true, true))
                return watch.isUnchanged() ? Result::failed : Result::trackChanged;

            // Looked at after the read, so that the last look follows the last read.
            if (const auto now = Clock::now(); i + 1 == numBlocks || now >= nextLook)
            {
                if (! watch.isUnchanged())
                    return Result::trackChanged;

                nextLook = now + watchInterval;
            }

            progressPercent.store (progressBeforeBlock (i, length));

            if (! processAndHandOver (numSamples))
                return Result::stopped;

            if (cancelRequested.load())
                return Result::cancelled;
        }

        for (int flushed = 0; flushed < latency; flushed += blockSize)
        {
            const int numSamples = std::min (blockSize, latency - flushed);
            work.clear (0, numSamples);

            if (! processAndHandOver (numSamples))
                return Result::stopped;

            if (cancelRequested.load())
                return Result::cancelled;
        }

        return Result::completed;
    }
};

} // namespace tavrel
