#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tavrel
{

/** Loudness of one or two channels in the manner of ITU-R BS.1770: K-weighting, mean-square
    energy in 100-ms sub-blocks, momentary (400 ms) and short-term (3 s) loudness, gated
    integrated loudness (absolute gate -70 LUFS, relative gate 10 LU below the gated mean,
    counted in a histogram of 0.1-LU bins) and the running maximum true peak, found by
    eight-times oversampling.

    Threads: initialize() runs on the message thread and must not overlap calculate(), which
    runs on the processing thread that owns the meter. While calculate() runs, another thread
    may set loudnessResetRequested and read the readouts: those are atomics (relaxed for the
    readouts; a reader may see values of two consecutive sub-blocks side by side).

    Allocation: everything is sized by the constructor and initialize(); calculate() never
    allocates. It accepts blocks of any length and measures them in pieces no longer than the
    block size given to initialize(), so the oversampler never runs past its buffers.

    Out-of-range material (loud float files in bypass can reach it):
    - Samples are measured as they are, except that NaN counts as 0 and magnitudes beyond
      1e30 (infinities included) count as 1e30, so the float filters can never overflow into
      NaN and lock up; every readout stays a finite number.
    - The histogram covers 0.0 down to -74.9 LUFS. Gated blocks at or above 0 LUFS are kept
      apart with their exact powers, and they always count towards the integrated loudness:
      a gate inside the histogram lies below them, and for a gate above 0 LUFS (a gated mean
      above +10 LUFS) they are the only candidates, taken all together. So loud material reads
      its true integrated loudness instead of being folded back into the quiet bins.
    - A gate below the histogram (gated mean below about -64.95 LUFS) reads -70.0.
*/
class LoudnessMeter
{
public:
    /** The two K-weighting stages for a sample rate (48 and 44.1 kHz from tables, every other
        rate from the high-shelf and high-pass formulas). */
    struct KWeighting
    {
        juce::IIRCoefficients preFilter; // stage 1, high shelf
        juce::IIRCoefficients rlbFilter; // stage 2, high-pass
    };

    static KWeighting kWeightingCoefficients (double sampleRate);

    static constexpr double floorLoudness = -80.0;   // every readout after a reset
    static constexpr double lowestIntegratedLoudness = -70.0; // gate below the histogram
    static constexpr int histogramBins = 750;

    LoudnessMeter();
    ~LoudnessMeter();

    /** Prepares for a sample rate and a largest block size; requests a reset. */
    void initialize (int blockSize, double sampleRate);

    /** Measures one block of one or two channels (a third and further channels are ignored).
        Performs a requested reset first. */
    void calculate (const juce::AudioSourceChannelInfo& bufferToFill);

    /** Every readout back to the floor and the measurement started again, at once. Only by the
        thread that calls calculate(), or while that thread is kept out. */
    void resetMeasurement() noexcept;

    // Readouts, written by calculate().
    std::atomic<double> maxTruePeak { floorLoudness };          // dBTP since the last reset
    std::atomic<double> momentaryLoudness { floorLoudness };    // LUFS, latest 400 ms
    std::atomic<double> maxMomentaryLoudness { floorLoudness }; // LUFS since the last reset
    std::atomic<double> shortTermLoudness { floorLoudness };    // LUFS, latest 3 s
    std::atomic<double> maxShortTermLoudness { floorLoudness }; // LUFS since the last reset
    std::atomic<double> integratedLoudness { floorLoudness };   // LUFS, gated, since the last reset
    std::atomic<double> samplesSinceReset { 0.0 };              // per channel

    /** Set by anyone who wants the measurement to start again; taken by the next calculate(). */
    std::atomic<bool> loudnessResetRequested { false };

private:
    static constexpr int maxChannels = 2;
    static constexpr double subBlockSeconds = 0.1;
    static constexpr double momentarySeconds = 0.4;
    static constexpr double shortTermSeconds = 3.0;
    static constexpr int momentarySubBlocks = 4;
    static constexpr int shortTermSubBlocks = 30;
    static constexpr float largestMeasuredSample = 1.0e30f;

    void measurePiece (const juce::AudioBuffer<float>& source, int startSample, int numChannels, int numSamples) noexcept;
    void copyMeasurableSamples (const juce::AudioBuffer<float>& source, int startSample, int numChannels, int numSamples) noexcept;
    void measureTruePeak (int numChannels, int numSamples) noexcept;
    void applyKWeighting (int numChannels, int numSamples) noexcept;
    void accumulateSubBlocks (int numChannels, int numSamples) noexcept;
    void completeSubBlock (double samplesBeforeLast) noexcept;
    void addGatedBlock (double loudness, double power) noexcept;
    double loudnessAboveGate (double gateLoudness) const noexcept;
    double windowEnergy (int newestEntries) const noexcept;

    juce::AudioBuffer<float> kWeightedBuffer;
    juce::AudioBuffer<float> truePeakBuffer;

    int preparedBlockSize = 0;
    int momentaryLength = 0;
    int shortTermLength = 0;
    int subBlockLength = 0;
    int subBlockCounter = 0;
    std::array<double, maxChannels> subBlockEnergy {};
    std::array<std::array<double, shortTermSubBlocks>, maxChannels> energyWindow {}; // oldest first

    double gatedBlockCount = 0.0;
    double gatedPowerSum = 0.0;
    std::array<std::int32_t, histogramBins> loudnessHistogram {};
    std::array<double, histogramBins> binPower {};
    double aboveHistogramCount = 0.0;    // gated blocks at or above 0 LUFS
    double aboveHistogramPowerSum = 0.0; // and their exact powers

    std::array<juce::IIRFilter, maxChannels> preFilter;
    std::array<juce::IIRFilter, maxChannels> rlbFilter;
    juce::dsp::Oversampling<float> oversampler;

    static_assert (std::atomic<double>::is_always_lock_free, "readouts must be lock-free on the audio thread");

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};

} // namespace tavrel
