/*
 * Runs a buffer through libebur128 in 100-ms pieces, interleaving its channels as the library
 * wants, and reports the loudest momentary and short-term loudness seen after any piece, the
 * integrated loudness at the end and the highest true peak of any channel in dBTP.
 */
#include "support/Libebur128Reference.h"

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tavrel::test
{

Readings measureWithLibebur128 (const juce::AudioBuffer<float>& signal, double rate)
{
    const int channels = signal.getNumChannels();
    // The unique_ptr releases the libebur128 state on every return; ebur128_destroy takes a
    // pointer to the pointer, hence the lambda.
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
        ebur128_init ((unsigned) channels, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK),
        [] (ebur128_state* s) { ebur128_destroy (&s); });

    // At 48 kHz a piece is 4800 frames, so 1 s of signal is read in ten pieces.
    const int piece = (int) (0.1 * rate);
    std::vector<float> interleaved ((size_t) (piece * channels));
    // The maxima start at minus infinity so the first reading replaces them; integrated is filled
    // in after the loop.
    Readings readings { 0.0, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL };

    for (int start = 0; start < signal.getNumSamples(); start += piece)
    {
        const int n = std::min (piece, signal.getNumSamples() - start);

        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[(size_t) (i * channels + c)] = signal.getSample (c, start + i);

        ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) n);
        double momentary = -HUGE_VAL, shortTerm = -HUGE_VAL;
        ebur128_loudness_momentary (state.get(), &momentary);
        ebur128_loudness_shortterm (state.get(), &shortTerm);
        readings.maxMomentary = std::max (readings.maxMomentary, momentary);
        readings.maxShortTerm = std::max (readings.maxShortTerm, shortTerm);
    }

    ebur128_loudness_global (state.get(), &readings.integrated);

    for (int c = 0; c < channels; ++c)
    {
        double peak = 0.0;
        ebur128_true_peak (state.get(), (unsigned) c, &peak);
        // A linear peak of 1.0 gives 0 dB and 0.5 about -6 dB; a silent channel gives log10(0),
        // minus infinity, which never raises the maximum.
        readings.maxTruePeak = std::max (readings.maxTruePeak, 20.0 * std::log10 (peak));
    }

    return readings;
}

} // namespace tavrel::test
