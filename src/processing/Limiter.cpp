/*
 * Limits the first one or two channels in place. processBuffer() snapshots the control atomics
 * through startBlock() and cuts the block into pieces no longer than the prepared maximum. For
 * each piece and channel it runs the soft stage (input gain, level envelope, quadratic knee) and
 * then the hard stage, which upsamples the soft output eight times, follows its true peak and
 * scales a copy delayed by the look-ahead. Per-sample gains are recorded per channel and merged
 * into a linked gain, and per-channel minima are published after the block. prepareToPlay() must
 * run first: it sizes the oversamplers, records and delay lines and resets the state that pieces
 * carry over.
 */
#include "processing/Limiter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel
{

namespace
{
    // Release times in milliseconds for knob positions 1 to 15, where position p reads entry p -
    // 1.
    constexpr double releaseTableMs[] = { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 125, 250, 500, 1000, 2000 };
    constexpr int releaseTableSize = (int) std::size (releaseTableMs);

    // Must equal two to the power oversamplingExponent, because truePeakOf() reads this many
    // upsampled values per base-rate sample.
    constexpr int oversamplingFactor = 8;
    constexpr size_t oversamplingExponent = 3; // three two-times stages

    constexpr auto relaxed = std::memory_order_relaxed;

    // Largest magnitude among the eight upsampled values of one base-rate sample (0 at least).
    double truePeakOf (const float* upsampled) noexcept
    {
        // Starting at 0 makes silence read 0. std::max keeps the running value when it is compared
        // with a NaN, so a NaN value is skipped.
        float peak = 0.0f;

        for (int j = 0; j < oversamplingFactor; ++j)
            peak = std::max (peak, std::abs (upsampled[j]));

        return (double) peak;
    }
}

Limiter::Limiter()
    : softGainMin { 1.0, 1.0 },
      hardGainMin { 1.0, 1.0 }
{
    for (auto& envelope : softEnvelope)
        envelope = { 0.0, 0.0, 0.0, 0.0, 0.0 };

    for (auto& envelope : hardEnvelope)
        envelope = { 0.0, 0.0, 0.0, 0.0, 0.0 };

    // One single-channel oversampler per channel, so each channel keeps its own filter state.
    for (auto& oversampler : oversamplers)
        oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            1, oversamplingExponent, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
            false, false);
}

Limiter::~Limiter() = default;

double Limiter::releaseTimeSeconds (int releasePosition) noexcept
{
    // Clamping before the subtraction keeps the index in 0..14: position 0 or below reads 10 ms,
    // and 15 or above reads 2000 ms.
    const int index = std::clamp (releasePosition, 1, releaseTableSize) - 1;
    return releaseTableMs[index] / 1000.0;
}

double Limiter::releaseCoefficient (double releasePosition, double sampleRate) noexcept
{
    // The knob's position is truncated to a whole table step.
    return smoothingCoefficient (releaseTimeSeconds ((int) releasePosition), sampleRate);
}

int Limiter::lookAheadSamplesFor (double sampleRate, double upsamplerLatency) noexcept
{
    // At 48 kHz, 0.2 ms is 9.6 samples, taken up to 10; an upsampler latency of 40 adds 20, giving
    // 30. At 44.1 kHz with a latency of 20 the sum is 9 + 10 = 19, which the floor below lifts to
    // 24.
    const int lookAhead = (int) (std::ceil (0.0002 * sampleRate) + 0.5 * upsamplerLatency);
    return std::max (lookAhead, truePeakDetectorDelay);
}

double Limiter::getUpsamplerLatency() const noexcept
{
    return (double) oversamplers[0]->getLatencyInSamples();
}

void Limiter::prepareToPlay (double masterVolumeDb, LimiterMode mode, double releasePosition,
                             double softThresholdDb, double hardCeilingDb, double sampleRate,
                             double maximumBlockSizeIn)
{
    // At least one sample, so that processBuffer() always has a piece length to cut by.
    maximumBlockSize = (int) std::clamp (maximumBlockSizeIn, 1.0, (double) std::numeric_limits<int>::max());

    // initProcessing comes before the look-ahead, which is derived from getUpsamplerLatency().
    for (auto& oversampler : oversamplers)
        oversampler->initProcessing ((size_t) maximumBlockSize);

    lookAheadSamples = lookAheadSamplesFor (sampleRate, getUpsamplerLatency());

    const double release = releaseCoefficient (releasePosition, sampleRate);

    for (int c = 0; c < maxChannels; ++c)
    {
        // The soft envelope gets a 2 ms time coefficient in its second field. The hard envelope
        // gets a 1 µs coefficient, plus one millisecond in samples (48 at 48 kHz) in its last two
        // fields. The release field is overwritten by startBlock() on every block anyway.
        softEnvelope[(size_t) c] = { 0.0, smoothingCoefficient (0.002, sampleRate), release, 0.0, 0.0 };
        hardEnvelope[(size_t) c] = { 0.0, smoothingCoefficient (0.000001, sampleRate), release,
                                     0.001 * sampleRate, 0.001 * sampleRate };
    }

    // Goes through the same setters the message thread uses, so a prepared limiter starts from the
    // values a later setter call would give.
    setMasterVolume (masterVolumeDb);
    releaseCoeff.store (release, relaxed);
    setThresholds (softThresholdDb, hardCeilingDb);
    setStages (mode);

    // Cleared after initProcessing so that no filter history from before this preparation reaches
    // the first block.
    for (auto& oversampler : oversamplers)
        oversampler->reset();

    for (int c = 0; c < maxChannels; ++c)
    {
        // A ring of silence, so the first lookAheadSamples hard-stage outputs are zeros. Its
        // length is at least truePeakDetectorDelay and never 0, so pushThroughDelayLine() always
        // has a slot.
        delayLine[(size_t) c].assign ((size_t) lookAheadSamples, 0.0);
        delayPosition[(size_t) c] = 0;
        // Reserving here is what lets processPiece() resize these records on the audio thread
        // without allocating.
        combinedGain[(size_t) c].reserve ((size_t) maximumBlockSize);
        softGain[(size_t) c].reserve ((size_t) maximumBlockSize);
        hardGain[(size_t) c].reserve ((size_t) maximumBlockSize);
    }

    linkedGain.reserve ((size_t) maximumBlockSize);
}

void Limiter::setThresholds (double softThresholdDb, double hardCeilingDb) noexcept
{
    softThresholdGain.store (parameterToGain (softThresholdDb), relaxed);
    hardCeilingGain.store (parameterToGain (hardCeilingDb), relaxed);
    // A soft threshold of -6 dB gives a knee from -9 to -3 dB.
    kneeLow.store (softThresholdDb - 3.0, relaxed);
    kneeHigh.store (softThresholdDb + 3.0, relaxed);
}

void Limiter::setStages (LimiterMode mode) noexcept
{
    // An out-of-range mode returns before either store, keeping both flags as they were;
    // LimiterOff clears both.
    if (mode < LimiterOff || mode > LimiterDual)
        return;

    softStageOn.store (mode == LimiterSoft || mode == LimiterDual, relaxed);
    hardStageOn.store (mode == LimiterHard || mode == LimiterDual, relaxed);
}

void Limiter::setReleasePosition (double releasePosition, double sampleRate) noexcept
{
    releaseCoeff.store (releaseCoefficient (releasePosition, sampleRate), relaxed);
}

void Limiter::setMasterVolume (double masterVolumeDb) noexcept
{
    inputGain.store (parameterToGain (masterVolumeDb), relaxed);
}

Limiter::BlockSettings Limiter::startBlock() noexcept
{
    // Copied into all four envelopes once per block, so a release change never lands mid-block.
    const double release = releaseCoeff.load (relaxed);

    for (int c = 0; c < maxChannels; ++c)
    {
        softEnvelope[(size_t) c].releaseCoeff = release;
        hardEnvelope[(size_t) c].releaseCoeff = release;
    }

    return { softStageOn.load (relaxed), hardStageOn.load (relaxed),
             kneeLow.load (relaxed), kneeHigh.load (relaxed), inputGain.load (relaxed),
             softThresholdGain.load (relaxed), hardCeilingGain.load (relaxed) };
}

void Limiter::processBuffer (const juce::AudioSourceChannelInfo& bufferToFill) noexcept
{
    // maximumBlockSize is 0 only before prepareToPlay(), which sets it to at least 1.
    if (maximumBlockSize == 0) // never prepared: nothing is sized yet
        return;

    auto& buffer = *bufferToFill.buffer;
    const int numChannels = std::min (buffer.getNumChannels(), maxChannels);
    const int numSamples = std::max (0, bufferToFill.numSamples);
    const BlockSettings settings = startBlock();
    ChannelMinima minima[maxChannels];
    int done = 0;

    // The upsamplers are sized for the prepared maximum: a longer block goes through in
    // pieces. An empty block still makes one empty piece, which empties the records.
    do
    {
        // With a prepared maximum of 512, a 1200-sample block runs as pieces of 512, 512 and 176,
        // and minima carries across all three.
        const int pieceLength = std::min (maximumBlockSize, numSamples - done);
        float* channels[maxChannels] = {};

        // Pointers are fetched only for a non-empty piece; they stay null for the empty piece of
        // an empty block.
        for (int c = 0; c < numChannels && pieceLength > 0; ++c)
            channels[c] = buffer.getWritePointer (c, bufferToFill.startSample + done);

        processPiece (channels, numChannels, pieceLength, settings, minima);
        done += pieceLength;
    }
    while (done < numSamples);

    // Every channel is stored, so a channel absent from this block reports the 1.0 its
    // ChannelMinima started with.
    for (int c = 0; c < maxChannels; ++c)
    {
        softGainMin[(size_t) c].store (minima[c].soft, relaxed);
        hardGainMin[(size_t) c].store (minima[c].hard, relaxed);
    }
}

void Limiter::processPiece (float* const* channels, int numChannels, int numSamples,
                            const BlockSettings& settings, ChannelMinima* minima) noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        // A channel the block does not have keeps empty records.
        const int n = c < numChannels ? numSamples : 0;
        // Stays within the capacity reserved by prepareToPlay(), since n never exceeds
        // maximumBlockSize.
        combinedGain[(size_t) c].resize ((size_t) n);
        softGain[(size_t) c].resize ((size_t) n);
        hardGain[(size_t) c].resize ((size_t) n);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        // The soft stage must run first. It writes the samples that the hard stage upsamples and
        // delays, and the softGain record that the hard stage multiplies into combinedGain.
        applySoftStage (c, channels[c], numSamples, settings);
        applyHardStage (c, channels[c], numSamples, settings);

        for (int i = 0; i < numSamples; ++i)
        {
            minima[c].soft = std::min (minima[c].soft, softGain[(size_t) c][(size_t) i]);
            minima[c].hard = std::min (minima[c].hard, hardGain[(size_t) c][(size_t) i]);
        }
    }

    recordLinkedGain (numChannels, numSamples);
}

double Limiter::softStageGain (double envelope, const BlockSettings& settings) const noexcept
{
    if (! settings.softStageOn)
        return 1.0;

    // The envelope is converted to dB at single precision, because gainToDecibels is given a float
    // here.
    const double envelopeDb = (double) gainToDecibels ((float) envelope);

    if (envelopeDb < settings.kneeLow)
        return 1.0;

    // For example, a threshold gain of 0.5 and an envelope of 1.0 give 0.5, holding the output
    // envelope at the threshold.
    if (envelopeDb > settings.kneeHigh)
        return settings.softThresholdGain / envelope; // infinite ratio above the knee

    // 6-dB quadratic knee: 0 dB at its bottom, -3 dB at its top, where it meets the line above.
    const double overKnee = envelopeDb - settings.kneeLow;
    // Three dB into the knee, overKnee is 3 and the gain is -9/12 = -0.75 dB.
    return decibelsToGain (-(overKnee * overKnee) / 12.0);
}

void Limiter::applySoftStage (int channel, float* samples, int numSamples, const BlockSettings& settings) noexcept
{
    auto& envelope = softEnvelope[(size_t) channel];
    auto* gains = softGain[(size_t) channel].data();

    for (int i = 0; i < numSamples; ++i)
    {
        // The input gain's result is a block sample (single precision) before the soft stage.
        const float x = (float) ((double) samples[i] * settings.inputGain);
        // The envelope follows the gained sample before any reduction, so the soft stage reacts to
        // its input, not its output.
        envelope.update (std::abs ((double) x));
        const double g = softStageGain (envelope.value, settings);

        // The result is rounded to float again, while gains[i] keeps the double gain.
        samples[i] = (float) ((double) x * g);
        gains[i] = g;
    }
}

double Limiter::pushThroughDelayLine (int channel, double sample) noexcept
{
    auto& line = delayLine[(size_t) channel];
    auto& position = delayPosition[(size_t) channel];
    // Reads before writing, so the returned sample is the one pushed lookAheadSamples calls
    // earlier. With a look-ahead of 24, the sample pushed at call n comes back at call n + 24.
    const double oldest = line[(size_t) position];

    line[(size_t) position] = sample;

    if (++position == lookAheadSamples)
        position = 0;

    return oldest;
}

void Limiter::applyHardStage (int channel, float* samples, int numSamples, const BlockSettings& settings) noexcept
{
    const float* input = samples;
    // Upsamples this piece's soft-stage output: numSamples inputs become numSamples × 8 values,
    // which are read eight at a time below.
    const auto upsampled = oversamplers[(size_t) channel]->processSamplesUp (
        juce::dsp::AudioBlock<const float> (&input, 1, (size_t) numSamples));
    const float* truePeakStream = upsampled.getChannelPointer (0);

    auto& envelope = hardEnvelope[(size_t) channel];
    const double* soft = softGain[(size_t) channel].data();
    double* hard = hardGain[(size_t) channel].data();
    double* combined = combinedGain[(size_t) channel].data();

    for (int i = 0; i < numSamples; ++i)
    {
        // The envelope follows the true peak of the current sample while the gain is applied to
        // the delayed one, so the reduction starts lookAheadSamples before the peak reaches the
        // output.
        envelope.update (truePeakOf (truePeakStream + i * oversamplingFactor));

        const double h = envelope.value;
        const double current = (double) samples[i];
        // The delay line is fed even with the hard stage off, so switching it on outputs the audio
        // already in flight.
        const double delayed = pushThroughDelayLine (channel, current);
        // For example, a ceiling of 0.9 and a true-peak envelope of 1.2 give 0.75; at or below the
        // ceiling the gain is 1.
        const double k = settings.hardStageOn && h > settings.hardCeilingGain ? settings.hardCeilingGain / h : 1.0;
        // With the hard stage off, the output is undelayed and only the clamp applies.
        const double y = settings.hardStageOn ? delayed : current;

        samples[i] = (float) std::clamp (y * k, -clipLevel, clipLevel);
        hard[i] = k;
        // Pairs the soft gain of the current sample with the hard gain applied to the delayed one.
        combined[i] = soft[i] * k;
    }
}

void Limiter::recordLinkedGain (int numChannels, int numSamples) noexcept
{
    // No channels means an empty record; otherwise there is one gain per sample.
    linkedGain.resize ((size_t) (numChannels > 0 ? numSamples : 0));

    for (size_t i = 0; i < linkedGain.size(); ++i)
    {
        // Linking takes the smallest combined gain of each sample across channels, so 0.8 and 0.6
        // give 0.6.
        double gain = combinedGain[0][i];

        for (int c = 1; c < numChannels; ++c)
            gain = std::min (gain, combinedGain[(size_t) c][i]);

        linkedGain[i] = gain;
    }
}

void Limiter::fillLinkedGainForBypass (int numSamples) noexcept
{
    // Before prepareToPlay() the clamp's upper bound is 0, so nothing is recorded.
    linkedGain.assign ((size_t) std::clamp (numSamples, 0, maximumBlockSize), 1.0);
}

} // namespace tavrel
