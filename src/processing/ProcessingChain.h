#pragma once

#include "processing/CrossoverFilter.h"
#include "processing/GraphicEqualizer.h"
#include "processing/Limiter.h"
#include "processing/MultibandCompressor.h"
#include "processing/ParametricEqualizer.h"
#include "processing/ProcessingParameters.h"
#include "processing/StereoWidth.h"

#include <atomic>

// One copy of the mastering chain, from the crossover to the limiter. The real-time chain
// runner owns one, and each offline job owns its own, and all of them are prepared by the same
// prepare(), so the live sound and the exported or measured sound cannot drift apart.
//
// prepare() runs on the message thread and must not overlap process() (the owner guarantees
// that: the runner by its preparation lock, a job by preparing only while its thread is idle).
// process() runs on one processing thread and never allocates or locks, beyond the filters'
// own coefficient locks. While it runs, the message thread may write the stages' atomics,
// setters and filter coefficients directly (a control change), and sideGain.

namespace tavrel
{

class ProcessingChain
{
public:
    static constexpr int maxChannels = 2;

    ProcessingChain() = default;

    /** Prepares every stage from a whole parameter set (knob values included) at a sample
        rate, for blocks of at most maximumBlockSize samples. Clears all filter and envelope
        state. Allocates. */
    void prepare (const ProcessingParameters& parameters, double sampleRate, int maximumBlockSize);

    /** Runs the chain in place on the first one or two channels of a block of at most the
        prepared size: crossover, compressor (skipped when Off), band gains, recombination,
        high-pass and both peak bands, sub-bass filter, stereo width, limiter. Samples that are
        NaN or infinite enter the chain as silence. */
    void process (const juce::AudioSourceChannelInfo& block, CompressorMode compressorMode) noexcept;

    /** Samples by which the output lags the input: the limiter's look-ahead while its
        true-peak stage is on, else none. */
    int getLatencySamples() const noexcept;

    bool isPrepared() const noexcept { return preparedBlockSize > 0; }
    int getMaximumBlockSize() const noexcept { return preparedBlockSize; }
    double getSampleRate() const noexcept { return sampleRate; }

    CrossoverFilter crossoverFilter;
    MultibandCompressor multibandCompressor;
    GraphicEqualizer graphicEqualizer;
    ParametricEqualizer parametricEqualizer;
    juce::IIRFilter subBassFilter[maxChannels];
    std::atomic<double> sideGain { 0.5 }; // 0.5 leaves the stereo image unchanged
    const double widthDivisor = defaultWidthDivisor;
    Limiter limiter;

private:
    static void replaceNonFiniteSamples (const juce::AudioSourceChannelInfo& block) noexcept;

    int preparedBlockSize = 0;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (ProcessingChain)
};

} // namespace tavrel
