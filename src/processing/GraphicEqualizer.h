#pragma once

#include <atomic>

// Four-band graphic equaliser: one linear gain per band (Low, Mid, High, Air), applied in
// place to the band buffers of a CrossoverFilter before they are recombined. It has no
// preparation: the owner sets each gain, from the band knob's dB value converted in single
// precision. The gains are atomics because the message thread sets them while the audio
// thread processes; processBuffer reads each once per block and never allocates.

namespace tavrel
{

class CrossoverFilter;

class GraphicEqualizer
{
public:
    static constexpr int numBands = 4;

    GraphicEqualizer() = default;
    GraphicEqualizer (const GraphicEqualizer&) = delete;
    GraphicEqualizer& operator= (const GraphicEqualizer&) = delete;

    /** Multiplies every band the crossover wrote by its gain rounded to single precision:
        a gain of exactly 1 costs nothing, 0 clears the band. */
    void processBuffer (CrossoverFilter& crossover) noexcept;

    void setGain (int band, double linearGain) noexcept { gain[band].store (linearGain, std::memory_order_relaxed); }
    double getGain (int band) const noexcept            { return gain[band].load (std::memory_order_relaxed); }

private:
    std::atomic<double> gain[numBands] { { 1.0 }, { 1.0 }, { 1.0 }, { 1.0 } };
};

} // namespace tavrel
