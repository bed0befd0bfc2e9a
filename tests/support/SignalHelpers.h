#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// Signals and measurements shared by the processing tests.

namespace tavrel::test
{

inline std::vector<float> makeSine (double frequency, double sampleRate, int numSamples, double amplitude = 0.5)
{
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    return samples;
}

inline std::vector<float> makeNoise (int numSamples, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> samples ((size_t) numSamples);

    for (auto& s : samples)
        s = distribution (generator);

    return samples;
}

/** Amplitude of the tone at frequency in x, by a least-squares fit of a sine and a cosine:
    exact for a steady pure tone whatever the length of the window. */
inline double toneAmplitude (const float* x, int numSamples, double frequency, double sampleRate)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        const double s = std::sin (phase), c = std::cos (phase);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }

    const double determinant = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / determinant;
    const double b = (xc * ss - xs * sc) / determinant;
    return std::sqrt (a * a + b * b);
}

inline double toneGainDb (const float* x, int numSamples, double frequency, double sampleRate, double inputAmplitude)
{
    return 20.0 * std::log10 (toneAmplitude (x, numSamples, frequency, sampleRate) / inputAmplitude);
}

/** Level of (actual - expected) relative to expected, in dB. */
template <typename Expected>
double differenceDb (const std::vector<float>& actual, const std::vector<Expected>& expected, size_t from = 0)
{
    double error = 0, reference = 0;

    for (size_t i = from; i < actual.size(); ++i)
    {
        const double d = (double) actual[i] - (double) expected[i];
        error += d * d;
        reference += (double) expected[i] * (double) expected[i];
    }

    return 10.0 * std::log10 (error / reference);
}

/** Largest magnitude of the samples; infinity when any is not finite. */
inline double peakOrInfinity (const float* x, int numSamples)
{
    double peak = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        if (! std::isfinite (x[i]))
            return std::numeric_limits<double>::infinity();

        peak = std::max (peak, (double) std::abs (x[i]));
    }

    return peak;
}

/** Loads samples into a channel of a buffer, from sample 0. */
inline void load (juce::AudioBuffer<float>& buffer, int channel, const std::vector<float>& source, size_t from,
                  int numSamples)
{
    buffer.copyFrom (channel, 0, source.data() + from, numSamples);
}

/** Turns white noise into noise falling at about 3 dB an octave (Kellet's economy pink
    filter), in place, channel by channel. */
inline void pinkFilter (juce::AudioBuffer<float>& signal)
{
    for (int c = 0; c < signal.getNumChannels(); ++c)
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        auto* x = signal.getWritePointer (c);

        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            b0 = 0.99765 * b0 + x[i] * 0.0990460;
            b1 = 0.96300 * b1 + x[i] * 0.2965164;
            b2 = 0.57000 * b2 + x[i] * 1.0526913;
            x[i] = (float) ((b0 + b1 + b2 + x[i] * 0.1848) * 0.25);
        }
    }
}

/** An eighth-order low-pass (four Butterworth-Q sections), as a converter band-limits. */
inline juce::AudioBuffer<float> lowPassed (juce::AudioBuffer<float> signal, double sampleRate, double frequency)
{
    for (int c = 0; c < signal.getNumChannels(); ++c)
    {
        for (int stage = 0; stage < 4; ++stage)
        {
            juce::IIRFilter filter;
            filter.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, frequency, 0.7071));
            filter.processSamples (signal.getWritePointer (c), signal.getNumSamples());
        }
    }

    return signal;
}

/** Whether two buffers have the same shape and the same samples, bit for bit. */
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

} // namespace tavrel::test
