/*
 * Opens a job's track through openTrack with the basic formats, turns its refusals into the
 * reasons shown to the user, and computes the progress shown before each block.
 */
#include "jobs/OfflineBlockLoop.h"

#include "jobs/TrackOpener.h"

namespace tavrel
{

const juce::String OfflineBlockLoop::cannotOpenReason =
    "The track could not be opened.\nIt may have been moved, renamed or deleted since it was loaded.";
const juce::String OfflineBlockLoop::changedSinceLoadReason =
    "The track has changed since it was loaded.\nLoad it again and start over.";
const juce::String OfflineBlockLoop::cannotReadReason =
    "The track could not be read to its end.\nThe file may be damaged or no longer available.";

namespace
{
    OpenedTrack openWithBasicFormats (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return openTrack (formats, file);
    }
}

std::unique_ptr<juce::AudioFormatReader> OfflineBlockLoop::openSource (const juce::File& file)
{
    return openWithBasicFormats (file).reader;
}

OfflineBlockLoop::OpenedSource OfflineBlockLoop::openSource (const juce::File& file, double loadedSampleRate)
{
    auto track = openWithBasicFormats (file);

    if (track.refusal == OpenedTrack::Refusal::unreadable)
        return { nullptr, cannotOpenReason };

    // It loaded once, so a file the window would refuse now is not the one it loaded.
    if (track.reader == nullptr || track.reader->sampleRate != loadedSampleRate)
        return { nullptr, changedSinceLoadReason };

    // The watch keeps the state openTrack saw, so later looks compare against the file as it was
    // opened.
    return { std::move (track.reader), {}, TrackWatch (file, track.openedAs) };
}

double OfflineBlockLoop::progressBeforeBlock (juce::int64 blockIndex, juce::int64 totalSamples) noexcept
{
    // A track of zero or negative length shows 0 and avoids dividing by zero.
    if (totalSamples <= 0)
        return 0.0;

    // Single-precision division: block 3 of a 4000-sample track gives 100 * 3072 / 4000 = 76.8.
    return (double) (100.0f * (float) (blockIndex * blockSize) / (float) totalSamples);
}

} // namespace tavrel
