#pragma once

#include "jobs/JobRun.h"
#include "jobs/OfflineBlockLoop.h"
#include "processing/LoudnessMeter.h"
#include "processing/ProcessingChain.h"

#include <chrono>
#include <memory>

// The headless half of the offline analysis: the job's own copy of the chain and its own
// loudness meter, prepared from a whole parameter set at the track's own rate, and the run
// that streams the track through them and keeps the loudness readouts.
//
// Threads. prepare() runs on the message thread while no run is active; run() runs on the job's
// thread and shares with the message thread only the JobRun (cancel request, progress, the
// published outcome). The results are written before the outcome is published and may be read
// once the message thread has seen a completed outcome.
//
// The copy never shares state with the real-time chain: prepare() takes the parameters by
// value, so a change in the main window after the launch never reaches a running analysis.

namespace tavrel
{

class TrackAnalysis
{
public:
    static constexpr int blockSize = OfflineBlockLoop::blockSize;

    struct Results
    {
        double maxTruePeak = LoudnessMeter::floorLoudness;          // dBTP
        double integratedLoudness = LoudnessMeter::floorLoudness;   // LUFS
        double maxMomentaryLoudness = LoudnessMeter::floorLoudness; // LUFS
        double maxShortTermLoudness = LoudnessMeter::floorLoudness; // LUFS
        double elapsedSeconds = 0.0;  // of the run, from a monotonic clock
        double speedFactor = 0.0;     // the track's duration divided by elapsedSeconds
        double samplesMeasured = 0.0; // per channel
    };

    //==============================================================================
    // Message thread, while no run is active.

    /** Prepares the copy (the chain at the track's rate for 1024-sample blocks, then the
        loudness meter) and keeps what the run needs. Allocates. */
    void prepare (const ProcessingParameters& parameters, const juce::File& track, double trackSampleRate,
                  AudioProcessingMemory activeMemory, CompressorMode compressorMode);

    /** Valid once a completed outcome has been seen. */
    const Results& getResults() const noexcept { return results; }

    const juce::File& getSourceFile() const noexcept { return sourceFile; }

    //==============================================================================
    // Job thread.

    /** Opens the track and measures it. Returns the outcome (failed with one of the block loop's
        reasons when the track cannot be used); the caller publishes it. */
    JobOutcome run (JobRun& job);

    /** The same with the track opened by the caller; the prepared file is not looked at. */
    JobOutcome run (JobRun& job, OfflineBlockLoop::OpenedSource track);

    /** Measures a track that is already open at the prepared rate; measuredBlock
        (const juce::AudioSourceChannelInfo&) sees every block after the chain, as the meter
        measured it. A track whose file the watch sees changed fails and keeps no results. */
    template <typename MeasuredBlock>
    JobOutcome measure (juce::AudioFormatReader& reader, JobRun& job, MeasuredBlock&& measuredBlock,
                        const TrackWatch& watch = TrackWatch())
    {
        const auto start = std::chrono::steady_clock::now();
        const auto loopResult = OfflineBlockLoop::run (reader, chain, loopSettings, job.cancelRequested, job.progressPercent,
                                                       [&] (const juce::AudioSourceChannelInfo& block)
                                                       {
                                                           loudnessMeter.calculate (block);
                                                           measuredBlock (block);
                                                       },
                                                       watch);

        if (loopResult == OfflineBlockLoop::Result::failed)
            return JobOutcome::failed (OfflineBlockLoop::cannotReadReason);

        if (loopResult == OfflineBlockLoop::Result::trackChanged)
            return JobOutcome::failed (OfflineBlockLoop::changedSinceLoadReason);

        // A request that arrives after the last block still counts: the user no longer wants
        // to see this result.
        if (loopResult == OfflineBlockLoop::Result::cancelled || job.cancelRequested.load())
            return JobOutcome::cancelled();

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        keepResults (elapsed.count(), (double) reader.lengthInSamples);
        return JobOutcome::completed();
    }

private:
    void keepResults (double elapsedSeconds, double lengthInSamples) noexcept;

    ProcessingChain chain;
    LoudnessMeter loudnessMeter;
    juce::File sourceFile;
    double sourceSampleRate = 44100.0;
    OfflineBlockLoop::Settings loopSettings { MemoryA, CompressorOff, OfflineBlockLoop::Remainder::processedAsBlock };
    Results results;
};

} // namespace tavrel
