#include "jobs/TrackAnalysis.h"

namespace tavrel
{

const juce::String TrackAnalysis::cannotOpenReason =
    "The track could not be opened.\nIt may have been moved, renamed or deleted since it was loaded.";
const juce::String TrackAnalysis::changedSinceLoadReason =
    "The track has changed since it was loaded.\nLoad it again to analyze it.";

void TrackAnalysis::prepare (const ProcessingParameters& parameters, const juce::File& track, double trackSampleRate,
                             AudioProcessingMemory activeMemory, CompressorMode compressorMode)
{
    chain.prepare (parameters, trackSampleRate, blockSize);
    loudnessMeter.initialize (blockSize, trackSampleRate);

    sourceFile = track;
    sourceSampleRate = trackSampleRate;
    loopSettings = { activeMemory, compressorMode, OfflineBlockLoop::Remainder::processedAsBlock };
}

JobOutcome TrackAnalysis::run (JobRun& job)
{
    const auto reader = OfflineBlockLoop::openSource (sourceFile);

    if (reader == nullptr)
        return JobOutcome::failed (cannotOpenReason);

    return measure (*reader, job, [] (const juce::AudioSourceChannelInfo&) {});
}

void TrackAnalysis::keepResults (double elapsedSeconds, double lengthInSamples) noexcept
{
    results.maxTruePeak = loudnessMeter.maxTruePeak.load();
    results.integratedLoudness = loudnessMeter.integratedLoudness.load();
    results.maxMomentaryLoudness = loudnessMeter.maxMomentaryLoudness.load();
    results.maxShortTermLoudness = loudnessMeter.maxShortTermLoudness.load();
    results.samplesMeasured = loudnessMeter.samplesSinceReset.load();
    results.elapsedSeconds = elapsedSeconds;
    results.speedFactor = (lengthInSamples / sourceSampleRate) / elapsedSeconds;
}

} // namespace tavrel
