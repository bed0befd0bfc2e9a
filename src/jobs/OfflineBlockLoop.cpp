#include "jobs/OfflineBlockLoop.h"

namespace tavrel
{

const juce::String OfflineBlockLoop::cannotOpenReason =
    "The track could not be opened.\nIt may have been moved, renamed or deleted since it was loaded.";
const juce::String OfflineBlockLoop::changedSinceLoadReason =
    "The track has changed since it was loaded.\nLoad it again and start over.";
const juce::String OfflineBlockLoop::cannotReadReason =
    "The track could not be read to its end.\nThe file may be damaged or no longer available.";

std::unique_ptr<juce::AudioFormatReader> OfflineBlockLoop::openSource (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

OfflineBlockLoop::OpenedSource OfflineBlockLoop::openSource (const juce::File& file, double loadedSampleRate)
{
    auto reader = openSource (file);

    if (reader == nullptr)
        return { nullptr, cannotOpenReason };

    if (reader->sampleRate != loadedSampleRate)
        return { nullptr, changedSinceLoadReason };

    return { std::move (reader), {} };
}

double OfflineBlockLoop::progressBeforeBlock (juce::int64 blockIndex, juce::int64 totalSamples) noexcept
{
    if (totalSamples <= 0)
        return 0.0;

    return (double) (100.0f * (float) (blockIndex * blockSize) / (float) totalSamples);
}

} // namespace tavrel
