/*
 * Prepares the job's own chain and loudness meter at the track's rate, then opens and measures the
 * track and copies the meter's readouts into the results. prepare() stores the file, rate and loop
 * settings that run() uses later. The two run() overloads meet in measure(), which calls
 * keepResults() only after a completed run.
 */
#include "jobs/TrackAnalysis.h"

namespace tavrel
{

void TrackAnalysis::prepare (const ProcessingParameters& parameters, const juce::File& track, double trackSampleRate,
                             AudioProcessingMemory activeMemory, CompressorMode compressorMode)
{
    chain.prepare (parameters, trackSampleRate, blockSize);
    loudnessMeter.initialize (blockSize, trackSampleRate);

    sourceFile = track;
    sourceSampleRate = trackSampleRate;
    // The last short block of the track goes through the chain and meter as a block of its own.
    loopSettings = { activeMemory, compressorMode, OfflineBlockLoop::Remainder::processedAsBlock };
}

JobOutcome TrackAnalysis::run (JobRun& job)
{
    return run (job, OfflineBlockLoop::openSource (sourceFile, sourceSampleRate));
}

JobOutcome TrackAnalysis::run (JobRun& job, OfflineBlockLoop::OpenedSource track)
{
    // A null reader means the block loop refused the track, and its reason becomes the failed
    // outcome.
    if (track.reader == nullptr)
        return JobOutcome::failed (track.failureReason);

    // The empty callback adds no observer of its own, so only the meter sees the processed blocks.
    return measure (*track.reader, job, [] (const juce::AudioSourceChannelInfo&) {}, track.watch);
}

void TrackAnalysis::keepResults (double elapsedSeconds, double lengthInSamples) noexcept
{
    results.maxTruePeak = loudnessMeter.maxTruePeak.load();
    results.integratedLoudness = loudnessMeter.integratedLoudness.load();
    results.maxMomentaryLoudness = loudnessMeter.maxMomentaryLoudness.load();
    results.maxShortTermLoudness = loudnessMeter.maxShortTermLoudness.load();
    results.samplesMeasured = loudnessMeter.samplesSinceReset.load();
    results.elapsedSeconds = elapsedSeconds;
    // Duration in seconds over run time: 2,646,000 samples at 44100 Hz is 60 s, and a 2 s run
    // gives 30.
    results.speedFactor = (lengthInSamples / sourceSampleRate) / elapsedSeconds;
}

} // namespace tavrel
