/*
 * Measures the loudness and true peak of the first one or two channels. calculate() splits a block
 * into pieces no longer than the prepared size. Each piece is copied with NaN zeroed and large
 * values clamped, upsampled eight times for the maximum true peak, K-weighted by two biquads per
 * channel, and summed as energy into sub-blocks. Each finished sub-block is shifted into
 * per-channel windows, whose newest entries give the momentary and short-term loudness. Gated
 * momentary blocks fill a histogram of 0.1 LU bins that yields the integrated loudness.
 * initialize() must run first; it requests a reset that the next calculate() carries out.
 */
#include "processing/LoudnessMeter.h"

#include "processing/Ballistics.h"

#include <algorithm>
#include <cmath>

namespace tavrel
{

namespace
{
    constexpr double absoluteGate = -70.0;
    constexpr double relativeGateOffset = -10.0;

    // Power 1 reads -0.691 LUFS and power 0.1 reads -10.691; power 0 gives minus infinity.
    double loudnessOfPower (double power) noexcept
    {
        return 10.0 * std::log10 (power) - 0.691;
    }

    // Bin k holds the blocks whose loudness rounds to -k/10 LUFS; the caller keeps the
    // loudness inside (-74.95, 0).
    int histogramBin (double loudness) noexcept
    {
        // A loudness of -23.04 LUFS gives floor(230.4 + 0.5) = 230, so bin 230. The clamp keeps
        // rounding at the ends inside 0..histogramBins - 1.
        const double bin = std::floor (-loudness * 10.0 + 0.5);
        return (int) juce::jlimit (0.0, (double) (LoudnessMeter::histogramBins - 1), bin);
    }
}

LoudnessMeter::KWeighting LoudnessMeter::kWeightingCoefficients (double sampleRate)
{
    // Arguments are b0, b1, b2, a0, a1, a2; the class keeps them in single precision.
    if (sampleRate == 48000.0)
        return { juce::IIRCoefficients (1.5351249, -2.6916962, 1.1983929, 1.0, -1.6906593, 0.73248076),
                 juce::IIRCoefficients (1.0, -2.0, 1.0, 1.0, -1.9900475, 0.99007225) };

    // Rates are compared exactly, so a rate slightly off 44100 falls through to the designed
    // filters below.
    if (sampleRate == 44100.0)
        return { juce::IIRCoefficients (1.5308412, -2.65098, 1.1690791, 1.0, -1.6636552, 0.7125954),
                 juce::IIRCoefficients (0.99956006, -1.9991201, 0.99956006, 1.0, -1.9891697, 0.98919904) };

    // Other rates get designed filters: a high shelf at 1500 Hz with a gain of 10^0.2 (about
    // 1.585, or 4 dB), and a 37.5 Hz high-pass with Q 0.5.
    return { juce::IIRCoefficients::makeHighShelf (sampleRate, 1500.0, 0.7071067811865475, std::pow (10.0f, 0.2f)),
             juce::IIRCoefficients::makeHighPass (sampleRate, 37.5, 0.5) };
}

LoudnessMeter::LoudnessMeter()
    : oversampler (maxChannels, 3, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, false)
{
    // binPower[k] inverts loudnessOfPower at the bin's centre, -k/10 LUFS. Bin 0 gets power
    // 10^0.0691, which reads 0 LUFS.
    for (int k = 0; k < histogramBins; ++k)
        binPower[(size_t) k] = std::pow (10.0, (0.691 - k / 10.0) / 10.0);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::initialize (int blockSize, double sampleRate)
{
    jassert (sampleRate > 0.0);
    // At least 1, so the calculate() loop always advances; 0 stays the never-initialized marker
    // that calculate() tests.
    preparedBlockSize = std::max (1, blockSize);
    oversampler.initProcessing ((size_t) preparedBlockSize);
    // Both scratch buffers hold one piece of both channels, which is why calculate() never hands
    // measurePiece() more than preparedBlockSize samples.
    kWeightedBuffer.setSize (maxChannels, preparedBlockSize);
    truePeakBuffer.setSize (maxChannels, preparedBlockSize);

    const auto kWeighting = kWeightingCoefficients (sampleRate);

    for (int c = 0; c < maxChannels; ++c)
    {
        // Each channel has its own filters because they carry state from piece to piece.
        preFilter[(size_t) c].setCoefficients (kWeighting.preFilter);
        rlbFilter[(size_t) c].setCoefficients (kWeighting.rlbFilter);
    }

    // At least one sample each, so that no rate, however absurd, stalls the sub-block loop.
    subBlockLength = std::max (1, (int) (subBlockSeconds * sampleRate));
    momentaryLength = std::max (1, (int) (momentarySeconds * sampleRate));
    shortTermLength = std::max (1, (int) (shortTermSeconds * sampleRate));

    oversampler.reset();

    for (int c = 0; c < maxChannels; ++c)
    {
        preFilter[(size_t) c].reset();
        rlbFilter[(size_t) c].reset();
    }

    // A partial sub-block of the previous rate or track would leak into the first one here.
    subBlockCounter = 0;
    subBlockEnergy.fill (0.0);

    for (auto& window : energyWindow)
        window.fill (0.0);

    // The readouts and gating sums are cleared by the next calculate(), on the thread that
    // accumulates them.
    loudnessResetRequested.store (true);
}

void LoudnessMeter::calculate (const juce::AudioSourceChannelInfo& bufferToFill)
{
    // The load keeps the common case free of a read-modify-write; the exchange loses no request
    // that arrives between the two.
    if (loudnessResetRequested.load (std::memory_order_relaxed) && loudnessResetRequested.exchange (false))
        resetMeasurement();

    // Skips every block before initialize(), although a requested reset has already taken effect
    // above.
    if (preparedBlockSize == 0 || bufferToFill.buffer == nullptr)
        return;

    const int numChannels = std::min (maxChannels, bufferToFill.buffer->getNumChannels());

    if (numChannels == 0)
        return;

    // With a prepared size of 512, 1200 samples are measured as 512, 512 and 176; a block of zero
    // or negative length does nothing.
    for (int done = 0; done < bufferToFill.numSamples; done += preparedBlockSize)
        measurePiece (*bufferToFill.buffer, bufferToFill.startSample + done, numChannels,
                      std::min (preparedBlockSize, bufferToFill.numSamples - done));
}

void LoudnessMeter::resetMeasurement() noexcept
{
    for (auto* readout : { &maxTruePeak, &momentaryLoudness, &maxMomentaryLoudness, &shortTermLoudness,
                           &maxShortTermLoudness, &integratedLoudness })
        readout->store (floorLoudness, std::memory_order_relaxed);

    samplesSinceReset.store (0.0, std::memory_order_relaxed);
    loudnessHistogram.fill (0);
    gatedBlockCount = 0.0;
    gatedPowerSum = 0.0;
    aboveHistogramCount = 0.0;
    aboveHistogramPowerSum = 0.0;
}

void LoudnessMeter::measurePiece (const juce::AudioBuffer<float>& source, int startSample, int numChannels,
                                  int numSamples) noexcept
{
    copyMeasurableSamples (source, startSample, numChannels, numSamples);
    measureTruePeak (numChannels, numSamples);
    applyKWeighting (numChannels, numSamples);
    accumulateSubBlocks (numChannels, numSamples);
}

void LoudnessMeter::copyMeasurableSamples (const juce::AudioBuffer<float>& source, int startSample,
                                           int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = source.getReadPointer (c, startSample);
        float* out = truePeakBuffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = in[i];
            // x == x is false only for NaN, which becomes 0. Infinities and other large values are
            // clamped to ±largestMeasuredSample, so neither reaches the filters or the peak.
            out[i] = x == x ? juce::jlimit (-largestMeasuredSample, largestMeasuredSample, x) : 0.0f;
        }
    }
}

void LoudnessMeter::measureTruePeak (int numChannels, int numSamples) noexcept
{
    const juce::dsp::AudioBlock<const float> input (truePeakBuffer.getArrayOfReadPointers(), (size_t) numChannels,
                                                    (size_t) numSamples);
    const auto upsampled = oversampler.processSamplesUp (input);

    // The upsampled block always has both channels; a one-channel block filled only the first.
    float peak = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        // Using both the negated minimum and the maximum covers negative peaks without taking
        // absolute values.
        const auto range = juce::FloatVectorOperations::findMinAndMax (upsampled.getChannelPointer ((size_t) c),
                                                                      (int) upsampled.getNumSamples());
        peak = std::max ({ peak, -range.getStart(), range.getEnd() });
    }

    const double peakDb = gainToDecibels ((double) peak);

    // maxTruePeak only rises until the next reset.
    if (peakDb > maxTruePeak.load (std::memory_order_relaxed))
        maxTruePeak.store (peakDb, std::memory_order_relaxed);
}

void LoudnessMeter::applyKWeighting (int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = kWeightedBuffer.getWritePointer (c);
        // The K-weighted copy is taken from the cleaned samples, leaving the true-peak buffer
        // unfiltered.
        juce::FloatVectorOperations::copy (samples, truePeakBuffer.getReadPointer (c), numSamples);
        preFilter[(size_t) c].processSamples (samples, numSamples);
        rlbFilter[(size_t) c].processSamples (samples, numSamples);
    }
}

void LoudnessMeter::accumulateSubBlocks (int numChannels, int numSamples) noexcept
{
    // Works in runs up to the next sub-block boundary; the sums and counts are those of a
    // sample-by-sample pass. A channel missing from the block adds nothing: it is silence.
    double samplesCounted = samplesSinceReset.load (std::memory_order_relaxed);
    int done = 0;

    while (done < numSamples)
    {
        // A run ends at the next sub-block boundary. With subBlockLength 4800, 4000 samples
        // already counted and a 1024-sample piece, runs of 800 and 224 follow, and the first
        // completes a sub-block.
        const int run = std::min (numSamples - done, subBlockLength - subBlockCounter);

        for (int c = 0; c < numChannels; ++c)
        {
            const float* samples = kWeightedBuffer.getReadPointer (c, done);
            double energy = subBlockEnergy[(size_t) c];

            for (int i = 0; i < run; ++i)
                energy += (double) samples[i] * (double) samples[i];

            subBlockEnergy[(size_t) c] = energy;
        }

        subBlockCounter += run;
        done += run;

        // samplesCounted + run - 1 is the number of samples measured since the reset before this
        // sub-block's last sample.
        if (subBlockCounter >= subBlockLength)
            completeSubBlock (samplesCounted + run - 1);

        samplesCounted += run;
    }

    samplesSinceReset.store (samplesCounted, std::memory_order_relaxed);
}

void LoudnessMeter::completeSubBlock (double samplesBeforeLast) noexcept
{
    for (size_t c = 0; c < energyWindow.size(); ++c)
    {
        auto& window = energyWindow[c];
        // Moves every entry one place towards the front, dropping the oldest, and puts this
        // sub-block's energy last, so the newest entries sit at the end.
        std::copy (window.begin() + 1, window.end(), window.begin());
        window.back() = subBlockEnergy[c];
    }

    // The energy summed over the channels and the newest momentarySubBlocks entries, divided by
    // momentaryLength: the per-channel mean squares added together.
    const double power = windowEnergy (momentarySubBlocks) / momentaryLength;
    const double loudness = loudnessOfPower (power);

    if (loudness > maxMomentaryLoudness.load (std::memory_order_relaxed))
        maxMomentaryLoudness.store (loudness, std::memory_order_relaxed);

    // Only blocks made wholly of audio measured since the reset are gated.
    if (loudness > absoluteGate && samplesBeforeLast > momentaryLength)
        addGatedBlock (loudness, power);

    // The readouts are held at floorLoudness, while the maximum above compares the unfloored
    // value.
    momentaryLoudness.store (std::max (loudness, floorLoudness), std::memory_order_relaxed);

    const double shortTerm = std::max (loudnessOfPower (windowEnergy (shortTermSubBlocks) / shortTermLength), floorLoudness);
    shortTermLoudness.store (shortTerm, std::memory_order_relaxed);

    if (shortTerm > maxShortTermLoudness.load (std::memory_order_relaxed))
        maxShortTermLoudness.store (shortTerm, std::memory_order_relaxed);

    // The energy restarts for the next sub-block; the window keeps its own copy.
    subBlockEnergy.fill (0.0);
    subBlockCounter = 0;
}

double LoudnessMeter::windowEnergy (int newestEntries) const noexcept
{
    // newestEntries must not exceed the window length, since entries are counted back from its
    // end.
    double sum = 0.0;

    for (const auto& window : energyWindow)
        for (auto entry = window.end() - newestEntries; entry != window.end(); ++entry)
            sum += *entry;

    return sum;
}

void LoudnessMeter::addGatedBlock (double loudness, double power) noexcept
{
    // Blocks at or above 0 LUFS fall outside the histogram, so their exact count and power are
    // kept apart.
    if (loudness >= 0.0)
    {
        aboveHistogramCount += 1.0;
        aboveHistogramPowerSum += power;
    }
    else
    {
        ++loudnessHistogram[(size_t) histogramBin (loudness)];
    }

    gatedBlockCount += 1.0;
    gatedPowerSum += power;

    // The relative gate is 10 LU below the loudness of the mean power of all gated blocks, so a
    // mean of -20 LUFS gives a gate of -30.
    const double gate = loudnessOfPower (gatedPowerSum / gatedBlockCount) + relativeGateOffset;
    integratedLoudness.store (loudnessAboveGate (gate), std::memory_order_relaxed);
}

double LoudnessMeter::loudnessAboveGate (double gateLoudness) const noexcept
{
    // Bins 0 to gateBin - 1 lie strictly above the gate; a gate at or above 0 LUFS leaves none.
    const double gateBin = gateLoudness >= 0.0 ? 0.0 : std::floor (-gateLoudness * 10.0 + 0.5);

    // A gate of -30 gives gateBin 300, so bins 0 to 299 (blocks rounding to -29.9 LUFS and louder)
    // are summed. A gate whose bin lies past the last bin counts no histogram blocks and reads
    // lowestIntegratedLoudness.
    if (gateBin > histogramBins - 1)
        return lowestIntegratedLoudness;

    // Blocks at or above 0 LUFS start the sums, since no gate in histogram range can exclude them.
    double count = aboveHistogramCount;
    double energy = aboveHistogramPowerSum;

    for (int k = 0; k < (int) gateBin; ++k)
    {
        count += loudnessHistogram[(size_t) k];
        // Each histogram block contributes its bin's centre power from binPower rather than its
        // own power, so the result is rounded to the bin width.
        energy += loudnessHistogram[(size_t) k] * binPower[(size_t) k];
    }

    // The loudest gated block always lies above the gate, so count is never 0 here; the guard
    // keeps the reading a number whatever happens.
    return count > 0.0 ? loudnessOfPower (energy / count) : integratedLoudness.load (std::memory_order_relaxed);
}

} // namespace tavrel
