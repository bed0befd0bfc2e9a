#pragma once

#include "processing/Ballistics.h"
#include "processing/ProcessingTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The last stage of the chain: master volume, a soft-knee level follower (the soft stage), an
// eight-times oversampled true-peak stage with a short look-ahead delay (the hard stage), and a
// clamp to +/-1.0.
//
// Set-up: prepareToPlay() on the message thread sizes everything for the largest block and
// clears the state; it must not overlap processBuffer() (the owner hands the prepared limiter
// over). processBuffer() runs on one processing thread, never allocates, locks or waits.
//
// While processBuffer() runs, the message thread may store new values into the public atomics
// (gains, knee, stage flags, release coefficient); each block reads them once at its start.
// The per-block minima softGainMin and hardGainMin may be read from any thread.

namespace tavrel
{

class Limiter
{
public:
    Limiter();
    ~Limiter();

    /** Message thread, never during processBuffer(). Allocates: sizes the oversamplers, the
        gain records and the delay lines for blocks of up to maximumBlockSize samples, computes
        gains, knee, envelope timing and look-ahead for the rate, and clears the running state.
        A mode outside 0..3 leaves both stage flags as they were. */
    void prepareToPlay (double masterVolumeDb, LimiterMode mode, double releasePosition,
                        double softThresholdDb, double hardCeilingDb, double sampleRate,
                        double maximumBlockSize);

    /** Control changes while blocks are processed (message thread): each stores atomics that
        the next block reads. prepareToPlay() uses the same rules.
        setThresholds: the soft threshold and hard ceiling in dB as their gains (single
        precision, parameterToGain) and the knee, soft threshold -/+ 3 dB.
        setStages: the stage flags of a mode, soft for Soft and Dual, hard for Hard and Dual; a
        mode outside 0..3 changes neither.
        setReleasePosition: the release coefficient of all four envelopes for a release knob
        position at a rate. setMasterVolume: the input gain of a master volume in dB. */
    void setThresholds (double softThresholdDb, double hardCeilingDb) noexcept;
    void setStages (LimiterMode mode) noexcept;
    void setReleasePosition (double releasePosition, double sampleRate) noexcept;
    void setMasterVolume (double masterVolumeDb) noexcept;

    /** Limits the first one or two channels of the block in place (further channels are left
        alone). A block longer than the prepared maximum is processed in pieces of the
        prepared size: the output is the same as for separate blocks, the minima cover the
        whole block and the per-sample records hold its last piece. Before the first
        prepareToPlay() the block is left untouched. */
    void processBuffer (const juce::AudioSourceChannelInfo& bufferToFill) noexcept;

    /** For the bypass path, which skips the limiter: records unity as the linked gain of a
        block of numSamples samples (at most the prepared maximum are recorded). */
    void fillLinkedGainForBypass (int numSamples) noexcept;

    /** Release time of a release knob position 1..15 (other positions are taken to the
        nearest end of the table). */
    static double releaseTimeSeconds (int releasePosition) noexcept;

    /** The envelopes' release coefficient for a release knob position (truncated) at a rate. */
    static double releaseCoefficient (double releasePosition, double sampleRate) noexcept;

    /** The look-ahead for a rate: 0.2 ms taken up to whole samples plus half the upsampler's
        latency, but never shorter than the true-peak detector's own delay. */
    static int lookAheadSamplesFor (double sampleRate, double upsamplerLatency) noexcept;

    /** Base-rate samples from an input sample to the first true-peak reading that contains
        its image (the up-sampling half-band filters delay it by 24.625 samples, and a reading
        spans eight upsampled values). A look-ahead shorter than this lets an isolated peak
        leave the delay line before the detector has seen it. */
    static constexpr int truePeakDetectorDelay = 24;

    int getLookAheadSamples() const noexcept { return lookAheadSamples; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }
    double getUpsamplerLatency() const noexcept;

    // Per-sample records of the last block (of its last piece when it was longer than the
    // prepared maximum). Processing thread only.
    const std::vector<double>& getCombinedGain (int channel) const noexcept { return combinedGain[(size_t) channel]; }
    const std::vector<double>& getLinkedGain() const noexcept { return linkedGain; }
    const std::vector<double>& getSoftGain (int channel) const noexcept { return softGain[(size_t) channel]; }
    const std::vector<double>& getHardGain (int channel) const noexcept { return hardGain[(size_t) channel]; }
    const Ballistics& getSoftEnvelope (int channel) const noexcept { return softEnvelope[(size_t) channel]; }
    const Ballistics& getHardEnvelope (int channel) const noexcept { return hardEnvelope[(size_t) channel]; }

    static constexpr int maxChannels = 2;
    static constexpr double clipLevel = 1.0; // the output clamp

    // Smallest soft-stage and hard-stage gain of each channel in the last block (linear, 1.0 =
    // no reduction). 1.0 before the first block, after an empty block, and for a channel that
    // the last block did not have.
    std::array<std::atomic<double>, maxChannels> softGainMin;
    std::array<std::atomic<double>, maxChannels> hardGainMin;

    // Written by the message thread at any time (relaxed stores suffice); each block uses the
    // values it finds at its start.
    std::atomic<bool> softStageOn { false };
    std::atomic<bool> hardStageOn { false };
    std::atomic<double> kneeLow { 0.0 };            // dB, soft threshold - 3
    std::atomic<double> kneeHigh { 0.0 };           // dB, soft threshold + 3
    std::atomic<double> inputGain { 1.0 };          // linear, the master volume
    std::atomic<double> softThresholdGain { 1.0 };  // linear
    std::atomic<double> hardCeilingGain { 1.0 };    // linear, a true-peak level
    std::atomic<double> releaseCoeff { 1.0 };       // of all four envelopes

    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread must not lock");

private:
    struct BlockSettings
    {
        bool softStageOn, hardStageOn;
        double kneeLow, kneeHigh, inputGain, softThresholdGain, hardCeilingGain;
    };

    struct ChannelMinima
    {
        double soft = 1.0, hard = 1.0;
    };

    BlockSettings startBlock() noexcept;
    void processPiece (float* const* channels, int numChannels, int numSamples,
                       const BlockSettings& settings, ChannelMinima* minima) noexcept;
    void applySoftStage (int channel, float* samples, int numSamples, const BlockSettings& settings) noexcept;
    void applyHardStage (int channel, float* samples, int numSamples, const BlockSettings& settings) noexcept;
    double softStageGain (double envelope, const BlockSettings& settings) const noexcept;
    double pushThroughDelayLine (int channel, double sample) noexcept;
    void recordLinkedGain (int numChannels, int numSamples) noexcept;

    // Per-sample records; reserved in prepareToPlay() for the largest block, so resizing them
    // within that never allocates.
    std::array<std::vector<double>, maxChannels> combinedGain;
    std::vector<double> linkedGain;
    std::array<std::vector<double>, maxChannels> softGain;
    std::array<std::vector<double>, maxChannels> hardGain;

    int maximumBlockSize = 0;
    int lookAheadSamples = 0;

    // The look-ahead delay: a ring of lookAheadSamples soft-stage outputs per channel; the
    // slot at delayPosition holds the oldest sample.
    std::array<std::vector<double>, maxChannels> delayLine;
    std::array<int, maxChannels> delayPosition {};

    std::array<Ballistics, maxChannels> softEnvelope;
    std::array<Ballistics, maxChannels> hardEnvelope;

    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, maxChannels> oversamplers;

    JUCE_DECLARE_NON_COPYABLE (Limiter)
};

} // namespace tavrel
