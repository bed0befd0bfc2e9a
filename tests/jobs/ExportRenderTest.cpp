/*
 * Renders exports on the calling thread and reads them back with JUCE's readers. The checks cover
 * format, bit depth, rate and length over a matrix of settings, sample-for-sample equality through
 * the bypass slot, conversion accuracy and anti-aliasing with sine tones, and the limiter's
 * ceiling and transparency. Each test writes its own track into the export folder and measures
 * against the track itself or an ideal tone rather than a stored reference file.
 */
#include "jobs/ExportTestSupport.h"
#include "processing/LimiterTestSupport.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel
{
namespace
{

juce::AudioBuffer<float> noise (int numChannels, int length, float amplitude = 0.5f, unsigned seed = 3u)
{
    // Each channel is seeded with seed plus its index, so channels differ from one another.
    juce::AudioBuffer<float> samples (numChannels, length);

    for (int c = 0; c < numChannels; ++c)
        test::load (samples, c, test::makeNoise (length, seed + (unsigned) c, amplitude), 0, length);

    return samples;
}

ExportSettings settingsFor (const juce::File& target, ExportFormat format, double rate, int bits)
{
    // Aggregate order: target, format, rate, bits.
    return { target, format, rate, bits };
}

/** out.wav, out.aiff or out.flac: the readers pick their format by the extension. */
juce::File targetIn (const juce::File& folder, ExportFormat format)
{
    return folder.getChildFile (format == ExportWav ? "out.wav" : format == ExportAiff ? "out.aiff" : "out.flac");
}

//==============================================================================
// Format, bit depth and rate, read back by the framework's readers.

struct MatrixCase
{
    ExportFormat format;
    int bits;
    double rate;
    int numChannels;
};

class ExportMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P (ExportMatrix, ReadsBackAsChosenWithTheWholeTrack)
{
    const auto& c = GetParam();
    const auto folder = test::exportFolder();
    const int length = 5000; // four whole blocks and a remainder
    const auto track = test::writeTrack (folder.getChildFile ("track.wav"), noise (c.numChannels, length), 44100.0);
    const auto target = targetIn (folder, c.format);

    ProcessingParameters parameters;
    // With the dual limiter running, the length and format checks cover a chain where the limiter
    // is active.
    parameters.limiterMode = LimiterDual;
    const auto outcome = test::exportTrack (test::sourceFor (track, 44100.0, MemoryA), settingsFor (target, c.format, c.rate, c.bits),
                                            parameters);
    ASSERT_EQ (outcome.kind, JobOutcome::Kind::completed) << outcome.reason;

    const auto file = test::readBack (target);
    ASSERT_TRUE (file.opened);
    EXPECT_EQ (file.formatName, c.format == ExportWav ? "WAV file" : c.format == ExportAiff ? "AIFF file" : "FLAC file");
    EXPECT_EQ (file.numChannels, c.numChannels);
    EXPECT_EQ (file.sampleRate, c.rate);
    EXPECT_EQ (file.bitsPerSample, c.bits);
    // Only the 32-bit exports may read back as floating point; 16 and 24 bits are integer.
    EXPECT_EQ (file.floatingPoint, c.bits == 32);
    // The length must scale exactly with the rate: 5000 samples at 48000 Hz gives llround(5442.18)
    // = 5442, and at 192000 Hz llround(21768.71) = 21769.
    EXPECT_EQ (file.length, std::llround (length * c.rate / 44100.0));
    // A completed export must have removed its temporary file.
    EXPECT_FALSE (folder.getChildFile (temporaryExportFileName).exists());
}

std::vector<MatrixCase> matrixCases()
{
    // Seven format and depth pairs at three rates give 21 stereo cases; the three mono cases below
    // make 24.
    const std::pair<ExportFormat, int> formats[] = { { ExportWav, 16 }, { ExportWav, 24 }, { ExportWav, 32 },
                                                     { ExportAiff, 16 }, { ExportAiff, 24 },
                                                     { ExportFlac, 16 }, { ExportFlac, 24 } };
    std::vector<MatrixCase> cases;

    for (const auto& [format, bits] : formats)
        for (const double rate : { 44100.0, 48000.0, 192000.0 })
            cases.push_back ({ format, bits, rate, 2 });

    cases.push_back ({ ExportWav, 16, 44100.0, 1 });
    cases.push_back ({ ExportFlac, 24, 96000.0, 1 });
    cases.push_back ({ ExportAiff, 24, 88200.0, 1 });
    return cases;
}

std::string matrixCaseName (const testing::TestParamInfo<MatrixCase>& info)
{
    const auto& c = info.param;
    // Indexed by the ExportFormat value, with an unused empty entry at 0. A WAV 24-bit 48000 Hz
    // stereo case is named names[ExportWav] + "24Bit48000HzStereo".
    const char* names[] = { "", "Wav", "Aiff", "Flac" };
    return std::string (names[c.format]) + std::to_string (c.bits) + "Bit" + std::to_string ((int) c.rate) + "Hz"
         + (c.numChannels == 1 ? "Mono" : "Stereo");
}

INSTANTIATE_TEST_SUITE_P (Export, ExportMatrix, testing::ValuesIn (matrixCases()), matrixCaseName);

//==============================================================================
// Bypass: the track's own samples.

struct NullCase
{
    const char* name;
    int sourceBits;
    ExportFormat format;
    int bits;
    double toleranceLsb; // of the export's bit depth; 0: exactly equal
};

class ExportBypassNull : public testing::TestWithParam<NullCase> {};

TEST_P (ExportBypassNull, EqualsTheTrackSampleForSample)
{
    const auto& c = GetParam();
    const auto folder = test::exportFolder();
    // 3 * 1024 + 77 = 3149 samples: three whole blocks and a partial one.
    const int length = 3 * 1024 + 77;
    // Amplitude 0.9 puts the noise near full scale, so clipping or rescaling would show.
    const auto track = test::writeTrack (folder.getChildFile ("track.wav"), noise (2, length, 0.9f), 48000.0, c.sourceBits);
    const auto target = targetIn (folder, c.format);

    // Both rates are 48000 Hz, so no conversion takes place and the bypass slot should pass the
    // samples through.
    const auto outcome = test::exportTrack (test::sourceFor (track, 48000.0, Bypass), settingsFor (target, c.format, 48000.0, c.bits));
    ASSERT_EQ (outcome.kind, JobOutcome::Kind::completed) << outcome.reason;

    const auto original = test::readBack (track);
    const auto exported = test::readBack (target);
    ASSERT_EQ (exported.length, original.length);
    // One LSB of a bits-deep format on the ±1 scale is 2^(1 - bits); for 16 bits that is 2^-15,
    // about 3.05e-5. A toleranceLsb of 0 demands exact equality.
    const double tolerance = c.toleranceLsb * std::pow (2.0, 1 - c.bits);
    // The worst absolute difference over both channels and every sample is compared against the
    // tolerance.
    double worst = 0.0;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            worst = std::max (worst, (double) std::abs (exported.samples.getSample (ch, i) - original.samples.getSample (ch, i)));

    EXPECT_LE (worst, tolerance);
}

INSTANTIATE_TEST_SUITE_P (Export, ExportBypassNull, testing::Values (
    NullCase { "Wav16AsFloat", 16, ExportWav, 32, 0.0 },
    NullCase { "Wav24AsFloat", 24, ExportWav, 32, 0.0 },
    NullCase { "Wav16As16", 16, ExportWav, 16, 1.0 },
    NullCase { "Wav24As24", 24, ExportWav, 24, 1.0 },
    NullCase { "Wav16AsFlac16", 16, ExportFlac, 16, 1.0 },
    NullCase { "Wav24AsAiff24", 24, ExportAiff, 24, 1.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Sample-rate conversion.

/** A tone of the given amplitude at output time n / rate, as the ideal converter would give it. */
double idealTone (double amplitude, double frequency, double rate, juce::int64 n)
{
    return amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) n / rate);
}

struct RateCase
{
    double from, to;
};

std::string rateCaseName (const testing::TestParamInfo<RateCase>& info)
{
    return std::to_string ((int) info.param.from) + "To" + std::to_string ((int) info.param.to);
}

constexpr double toneAmplitude = 0.5;

// The onset and end of a tone are clicks that ring through the filters: measured only between.
constexpr int edgeSamples = 600;

/** Exports a tone of amplitude 0.5 through the bypass slot as 32-bit float WAV. */
test::ReadBack exportTone (const RateCase& rates, double frequency, double seconds)
{
    const auto folder = test::exportFolder();
    // Truncated: 1.3 s at 44100 Hz gives 57330 samples.
    const int length = (int) (seconds * rates.from);
    juce::AudioBuffer<float> tone (1, length);
    test::load (tone, 0, test::makeSine (frequency, rates.from, length, toneAmplitude), 0, length);
    const auto track = test::writeTrack (folder.getChildFile ("tone.wav"), tone, rates.from);
    const auto target = folder.getChildFile ("out.wav");

    const auto outcome = test::exportTrack (test::sourceFor (track, rates.from), settingsFor (target, ExportWav, rates.to, 32));
    EXPECT_EQ (outcome.kind, JobOutcome::Kind::completed) << outcome.reason;
    return test::readBack (target);
}

class ExportResampling : public testing::TestWithParam<RateCase> {};

TEST_P (ExportResampling, KeepsLengthAlignmentAndLevelWithoutJumpsAtBlockEdges)
{
    const auto& c = GetParam();
    const double seconds = 1.3;
    const auto file = exportTone (c, 997.0, seconds);
    // The source length is floored first, as exportTone truncates it. For 44100 to 48000 Hz that
    // is 57330 * 48000 / 44100 = 62400, with two samples of slack.
    const auto expectedLength = std::llround (std::floor (seconds * c.from) * c.to / c.from);
    EXPECT_NEAR ((double) file.length, (double) expectedLength, 2.0);

    // Against the ideal tone at the same instants: any delay, level error or phase jump at a
    // block edge shows up in the residual.
    const int end = (int) file.length - edgeSamples;
    double worstResidual = 0.0;

    // Sample n of the export is compared with the ideal tone at time n / c.to, so a delay or a
    // phase step at a block edge adds to the residual.
    for (int n = edgeSamples; n < end; ++n)
        worstResidual = std::max (worstResidual, std::abs (file.samples.getSample (0, n) - idealTone (toneAmplitude, 997.0, c.to, n)));

    // The worst residual must stay 60 dB under the tone: at most 0.0005 for amplitude 0.5.
    EXPECT_LE (20.0 * std::log10 (worstResidual / toneAmplitude), -60.0);

    // Measured over the same middle span as the residual, and it must be within 0.1 dB of the
    // source tone.
    const double levelDb = test::toneGainDb (file.samples.getReadPointer (0, edgeSamples), end - edgeSamples, 997.0, c.to, toneAmplitude);
    EXPECT_NEAR (levelDb, 0.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Export, ExportResampling, testing::Values (
    RateCase { 44100.0, 48000.0 }, RateCase { 48000.0, 44100.0 }, RateCase { 96000.0, 44100.0 },
    RateCase { 44100.0, 192000.0 }, RateCase { 192000.0, 48000.0 }), rateCaseName);

class ExportAntiAliasing : public testing::TestWithParam<RateCase> {};

TEST_P (ExportAntiAliasing, TonesThatWouldFoldBackAreRemovedBeforeDownsampling)
{
    const auto& c = GetParam();

    // From 0.55 of the new rate up to the old Nyquist frequency.
    for (const double share : { 0.0, 0.25, 0.6, 0.98 })
    {
        // Every frequency lies above the new Nyquist rate, so the tone would fold back without
        // filtering. For 96000 to 44100 Hz, share 0 gives 24255 Hz and share 0.98 gives 24255 +
        // 0.98 * 23745 ≈ 47525 Hz.
        const double frequency = 0.55 * c.to + share * (0.5 * c.from - 0.55 * c.to);
        const auto file = exportTone (c, frequency, 0.4);
        const int end = (int) file.length - edgeSamples;
        double energy = 0.0;

        for (int n = edgeSamples; n < end; ++n)
            energy += juce::square ((double) file.samples.getSample (0, n));

        // Twice the mean square is the squared amplitude of a sine with the same energy. Against
        // 0.5, -90 dB allows an amplitude of about 1.6e-5.
        const double toneEquivalent = std::sqrt (2.0 * energy / (end - edgeSamples));
        EXPECT_LE (20.0 * std::log10 (toneEquivalent / toneAmplitude), -90.0) << frequency << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Export, ExportAntiAliasing, testing::Values (
    RateCase { 96000.0, 44100.0 }, RateCase { 88200.0, 44100.0 }, RateCase { 192000.0, 48000.0 }), rateCaseName);

//==============================================================================
// The limiter inside the export.

juce::AudioBuffer<float> bandLimitedPinkNoise (int length, double rate)
{
    auto samples = noise (2, length, 0.5f, 11u);
    test::pinkFilter (samples);
    // Pink-filtered noise from seed 11, low-passed at 16 kHz.
    return test::lowPassed (std::move (samples), rate, 16000.0);
}

TEST (ExportLimiter, HardAndDualHoldTheCeilingAtTheTracksRate)
{
    const auto folder = test::exportFolder();
    const double rate = 44100.0;
    const auto track = test::writeTrack (folder.getChildFile ("pink.wav"), bandLimitedPinkNoise ((int) (4 * rate), rate), rate);

    for (const auto mode : { LimiterHard, LimiterDual })
    {
        ProcessingParameters parameters;
        parameters.limiterMode = mode;
        // A 12 dB boost against a -1 dB ceiling keeps the limiter working through the whole track.
        parameters.hardCeiling = -1.0;
        parameters.masterVolume = 12.0;
        const auto target = folder.getChildFile ("limited.wav");
        ASSERT_EQ (test::exportTrack (test::sourceFor (track, rate, MemoryA), settingsFor (target, ExportWav, rate, 32), parameters).kind,
                   JobOutcome::Kind::completed);

        const auto file = test::readBack (target);
        EXPECT_EQ (file.length, (juce::int64) (4 * rate));
        // The true peak may exceed the -1 dB ceiling by at most 0.3 dB.
        EXPECT_LE (test::independentTruePeakDb (file.samples, rate), -0.7) << "mode " << mode;
    }
}

TEST (ExportLimiter, AHardStageThatNeverActsLeavesTheExportAsWithTheLimiterOff)
{
    // The look-ahead is skipped at the start and flushed at the end: same samples, same length,
    // also for a track shorter than a block and one shorter than the look-ahead.
    const auto folder = test::exportFolder();

    // The lengths are 3572 samples over three blocks and a part, 700 samples inside one block, and
    // 10 samples, which the comment above takes as shorter than the look-ahead.
    for (const int length : { 3 * 1024 + 500, 700, 10 })
    {
        // The test relies on noise at amplitude 0.1 never making the hard stage act.
        const auto track = test::writeTrack (folder.getChildFile ("quiet.wav"), noise (2, length, 0.1f), 44100.0);
        juce::AudioBuffer<float> results[2];

        for (const auto mode : { LimiterOff, LimiterHard })
        {
            ProcessingParameters parameters;
            parameters.limiterMode = mode;
            // The same compressor is set in the parameters and the source for both runs, so only
            // the limiter mode differs.
            parameters.compressorMode = CompressorMedium;
            const auto target = folder.getChildFile ("out.wav");
            test::exportTrack (test::sourceFor (track, 44100.0, MemoryA, CompressorMedium), settingsFor (target, ExportWav, 44100.0, 32),
                               parameters);
            // The bool index puts the limiter-off run at 0 and the hard run at 1.
            results[mode == LimiterHard] = test::readBack (target).samples;
        }

        // Both lengths must equal the track's, so any look-ahead has to be skipped at the start
        // and flushed at the end.
        ASSERT_EQ (results[1].getNumSamples(), length);
        ASSERT_EQ (results[0].getNumSamples(), length);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (results[1].getSample (c, i), results[0].getSample (c, i)) << "length " << length << ", sample " << i;
    }
}

} // namespace
} // namespace tavrel
