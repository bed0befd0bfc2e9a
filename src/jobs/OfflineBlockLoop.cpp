#include "jobs/OfflineBlockLoop.h"

namespace tavrel
{

const juce::String OfflineBlockLoop::cannotReadReason =
    "The track could not be read to its end.\nThe file may be damaged or no longer available.";

std::unique_ptr<juce::AudioFormatReader> OfflineBlockLoop::openSource (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

double OfflineBlockLoop::progressBeforeBlock (juce::int64 blockIndex, juce::int64 totalSamples) noexcept
{
    if (totalSamples <= 0)
        return 0.0;

    return (double) (100.0f * (float) (blockIndex * blockSize) / (float) totalSamples);
}

} // namespace tavrel
