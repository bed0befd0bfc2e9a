#pragma once

#include "jobs/JobRun.h"
#include "jobs/OfflineBlockLoop.h"
#include "processing/ProcessingChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

// The work of the export thread, as one function: the whole track through the job's chain,
// converted to the chosen rate, encoded as WAV, AIFF or FLAC into a temporary file beside the
// target, and moved onto the target in one rename once the file is known to be whole.
//
// Nothing reaches the target unless every write succeeded (also the writer's last ones, made
// as it closes the file), the file reads back with the chosen channels, rate, bit depth and
// length, and the track's file is still the one the run opened (OfflineBlockLoop). Any other
// ending leaves an existing target exactly as it was and removes the temporary file. The
// temporary file sits in the target's own folder, so the final rename never crosses file
// systems and is atomic.
//
// What comes out matches the track sample for sample: the remainder after the last whole
// block is written, the limiter's look-ahead is taken out, and a converted file holds
// round (L x new rate / old rate) samples lined up with the track (SampleRateConverter).
// No dither, fades or metadata are added.

namespace tavrel
{

enum ExportFormat : int
{
    ExportWav = 1,
    ExportAiff = 2,
    ExportFlac = 3
};

/** What the dialog's Export action hands to the thread. */
struct ExportSettings
{
    juce::File targetFile;
    ExportFormat format = ExportWav;
    double sampleRate = 44100.0; // Hz
    int bitDepth = 16;           // 16, 24, or 32 (WAV only, written as floating point)
};

/** The track and the chain settings captured when the export was prepared. */
struct ExportSource
{
    juce::File sourceFile;
    double sourceSampleRate = 44100.0;
    AudioProcessingMemory activeMemory = MemoryA;
    CompressorMode compressorMode = CompressorOff;
};

/** The temporary file's name; a leftover of an interrupted run is removed by the next one. */
inline constexpr const char* temporaryExportFileName = "tmp_audio_file";

/** Why an export failed, in words for the user. A track that cannot be used (opened, still at
    its loaded rate, read to its end) is reported in the block loop's words, which the analysis
    uses too. */
namespace ExportFailure
{
    inline const juce::String targetIsFolder = "A folder of that name is in the way: choose another file name.";
    inline const juce::String folderMissing = "The folder for this file does not exist.";
    inline const juce::String folderNotWritable = "The export folder cannot be written to";
    inline const juce::String formatRefused = "This format cannot be written at the chosen bit depth.";
    inline const juce::String writeFailed = "Writing the file failed";
    inline const juce::String readBackFailed = "The written file did not read back as it should.";
    inline const juce::String replaceFailed = "The new file could not take the place of the old one.";
}

/** Runs one export on the calling thread. The chain must have been prepared at the track's
    rate for blocks of OfflineBlockLoop::blockSize samples; it is used unless the bypass slot
    was active. Progress is published once per block; a cancel request is honoured after the
    current block and once more just before the target is replaced. */
JobOutcome renderExport (const ExportSource& source, const ExportSettings& settings, ProcessingChain& chain,
                         const std::atomic<bool>& cancelRequested, std::atomic<double>& progressPercent);

/** The same with the track opened by the caller; the source's file is not looked at. */
JobOutcome renderExport (OfflineBlockLoop::OpenedSource track, const ExportSource& source,
                         const ExportSettings& settings, ProcessingChain& chain,
                         const std::atomic<bool>& cancelRequested, std::atomic<double>& progressPercent);

} // namespace tavrel
