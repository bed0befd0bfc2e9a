#include "processing/Limiter.h"
#include "processing/LimiterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// The output's true peak as an independent meter (libebur128) sees it, on hot noise that the
// limiter has to pull down by 10 dB and more.

namespace tavrel
{
namespace
{

// White noise (seeded), optionally band-limited by eight poles of low-pass at cutoff, faded in
// over half a second so that no meter sees an abrupt start.
juce::AudioBuffer<float> fadedInNoise (double sampleRate, double seconds, double cutoff)
{
    juce::AudioBuffer<float> audio (2, (int) (sampleRate * seconds));
    juce::Random random (1234);

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, random.nextFloat() - 0.5f);

        for (int stage = 0; stage < 4 && cutoff > 0.0; ++stage)
        {
            juce::IIRFilter lowPass;
            lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, cutoff));
            lowPass.processSamples (audio.getWritePointer (c), audio.getNumSamples());
        }
    }

    audio.applyGainRamp (0, (int) (sampleRate / 2), 0.0f, 1.0f);
    return audio;
}

struct NoiseCase
{
    double sampleRate;
    LimiterMode mode;
    double hardCeilingDb;
};

void PrintTo (const NoiseCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, mode " << (int) c.mode << ", ceiling " << c.hardCeilingDb << " dB";
}

std::string noiseCaseName (const testing::TestParamInfo<NoiseCase>& info)
{
    const auto& c = info.param;
    return (c.mode == LimiterHard ? "Hard" : "Dual") + std::string ("At") + std::to_string ((int) c.sampleRate)
           + "HzCeilingMinus" + std::to_string ((int) (-c.hardCeilingDb * 10.0)) + "Tenths";
}

double limitedTruePeakDb (const NoiseCase& c, double cutoff)
{
    auto audio = fadedInNoise (c.sampleRate, 4.0, cutoff);
    Limiter limiter;
    test::prepareLimiter (limiter, c.mode, c.sampleRate, 512, { 12.0, 8.0, -4.0, c.hardCeilingDb });
    test::processInBlocks (limiter, audio, 512);
    return test::independentTruePeakDb (audio, c.sampleRate);
}

class LimiterTruePeak : public testing::TestWithParam<NoiseCase> {};

TEST_P (LimiterTruePeak, StaysWithinAFifthOfADecibelOfTheCeilingOnBandLimitedNoise)
{
    EXPECT_NEAR (limitedTruePeakDb (GetParam(), 16000.0), GetParam().hardCeilingDb, 0.2);
}

// Not a brick wall: the detector sees every peak, but the gain steps down at once, a short
// while before the peak, and that step multiplied into audio with energy near half the sample
// rate makes new intersample peaks. Measured on white noise at 44.1 to 96 kHz: 0.1 to 0.55 dB
// over it (uniform noise here: +0.13 to +0.36 dB).
TEST_P (LimiterTruePeak, OvershootsByLessThanThreeQuartersOfADecibelOnFullBandNoise)
{
    const double truePeakDb = limitedTruePeakDb (GetParam(), 0.0);
    EXPECT_LT (truePeakDb, GetParam().hardCeilingDb + 0.75);
    EXPECT_GT (truePeakDb, GetParam().hardCeilingDb - 0.2);
}

INSTANTIATE_TEST_SUITE_P (Limiter, LimiterTruePeak,
                          testing::Values (NoiseCase { 44100.0, LimiterHard, -1.0 },
                                           NoiseCase { 48000.0, LimiterHard, -1.0 },
                                           NoiseCase { 96000.0, LimiterHard, -1.0 },
                                           NoiseCase { 44100.0, LimiterDual, -2.0 },
                                           NoiseCase { 48000.0, LimiterDual, -0.5 },
                                           NoiseCase { 96000.0, LimiterDual, -2.0 }),
                          noiseCaseName);

} // namespace
} // namespace tavrel
