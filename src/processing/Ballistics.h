#pragma once

// Smoothing record shared by every level detector and meter of the chain, and the decibel
// rules the whole chain uses. Plain values; safe to copy; no allocation anywhere.

namespace tavrel
{

/** Rise, hold and fall smoothing of one value. Owners set the five fields directly.

    update(): a rise (input strictly above value) moves towards the input by attackCoeff and
    restarts the hold; otherwise a hold step is spent while holdCounter > 0; otherwise the value
    falls towards the input by releaseCoeff. The counter counts down by 1.0 and is tested
    with "> 0", so a fractional holdSteps holds for the next whole number of steps.
*/
struct Ballistics
{
    double value = 0.0;
    double attackCoeff = 1.0;
    double releaseCoeff = 1.0;
    double holdSteps = 0.0;
    double holdCounter = 0.0;

    void update (double x) noexcept
    {
        const double d = x - value;

        if (d > 0.0)
        {
            value += d * attackCoeff;
            holdCounter = holdSteps;
        }
        else if (holdCounter > 0.0)
        {
            holdCounter -= 1.0;
        }
        else
        {
            value += d * releaseCoeff;
        }
    }
};

/** 1 - exp(-1 / (t * rate)); a time of 0 gives exactly 1 (the exponent is -inf). */
double smoothingCoefficient (double timeSeconds, double stepsPerSecond) noexcept;

/** Gain to decibels with a floor of -100 dB; gains <= 0 give -100. */
float gainToDecibels (float gain) noexcept;
double gainToDecibels (double gain) noexcept;

/** Decibels to gain; -100 dB or less gives exactly 0. */
float decibelsToGain (float decibels) noexcept;
double decibelsToGain (double decibels) noexcept;

/** A decibel parameter (a knob or typed value) as a linear gain: the value is rounded to single
    precision and converted there, as everywhere in the chain. */
double parameterToGain (double decibels) noexcept;

} // namespace tavrel
