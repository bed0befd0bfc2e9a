#pragma once

#include "processing/ProcessingChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// The block loop both offline jobs share: the track is read in 1024-sample blocks, each block
// runs through the job's own chain (unless the bypass slot was active when the job was
// prepared) and is then handed to the job (the export writes it, the analysis measures it).
// The analysis also measures the samples after the last whole block as one shorter block; the
// export writes whole blocks only.
//
// Runs on the job's thread; never waits for the message thread. Progress is published before
// each block; a cancel request is honoured after the block that is running when it arrives; a
// block the decoder cannot deliver ends the loop.

namespace tavrel
{

class OfflineBlockLoop
{
public:
    static constexpr int blockSize = 1024;

    enum class Remainder
    {
        dropped,          // the export: whole blocks only
        processedAsBlock  // the analysis: one last shorter block
    };

    enum class Result
    {
        completed,
        cancelled,
        failed // the decoder could not deliver a block
    };

    /** The chain settings a job was prepared with. */
    struct Settings
    {
        AudioProcessingMemory activeMemory = MemoryA;
        CompressorMode compressorMode = CompressorOff;
        Remainder remainder = Remainder::dropped;
    };

    /** Opens a track with the framework's basic formats; null when it cannot be read. */
    static std::unique_ptr<juce::AudioFormatReader> openSource (const juce::File& file);

    /** progressPercent before block i of a track of totalSamples samples: 100 * (1024 i) / L,
        in single precision, so the last block shows less than 100. */
    static double progressBeforeBlock (juce::int64 blockIndex, juce::int64 totalSamples) noexcept;

    /** Runs the whole track. useBlock (const juce::AudioSourceChannelInfo&) receives each
        processed block (two channels; a mono track arrives in both). */
    template <typename UseBlock>
    static Result run (juce::AudioFormatReader& reader, ProcessingChain& chain, const Settings& settings,
                       const std::atomic<bool>& cancelRequested, std::atomic<double>& progressPercent,
                       UseBlock&& useBlock)
    {
        const juce::int64 length = reader.lengthInSamples;
        const juce::int64 wholeBlocks = length / blockSize;
        const int remainder = (int) (length - wholeBlocks * blockSize);
        const juce::int64 numBlocks = wholeBlocks + (settings.remainder == Remainder::processedAsBlock && remainder > 0 ? 1 : 0);

        juce::AudioBuffer<float> work (2, blockSize);

        for (juce::int64 i = 0; i < numBlocks; ++i)
        {
            const int numSamples = i < wholeBlocks ? blockSize : remainder;
            // A decoder that gives up part-way would leave the rest of the track as whatever
            // the buffer held: stop rather than process made-up audio.
            if (! reader.read (&work, 0, numSamples, i * blockSize, true, true))
                return Result::failed;

            progressPercent.store (progressBeforeBlock (i, length));

            const juce::AudioSourceChannelInfo block (&work, 0, numSamples);

            if (settings.activeMemory != Bypass)
                chain.process (block, settings.compressorMode);

            useBlock (block);

            if (cancelRequested.load())
                return Result::cancelled;
        }

        return Result::completed;
    }
};

} // namespace tavrel
