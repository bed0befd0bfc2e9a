// The value labels: their texts and what a typed value does. The formatters are the only
// writers of the eleven value labels; they set the text without notification, so a label's
// onTextChange runs only for the user's own edits.
//
// A typed text is read leniently (a leading number, text after it ignored, a "k" anywhere in
// a frequency meaning kilohertz), rounded to the field's grid and held inside its range. A
// text with no readable number changes nothing: the label shows the stored value again and
// nothing restarts. An accepted value is stored, designed into the chain (frequencies are
// kept below half the rate by the design, never in the stored value) and shown formatted.

#include "application/MainContentComponent.h"

#include "application/NumberText.h"
#include "application/ParameterRanges.h"

#include <cmath>
#include <optional>

namespace tavrel
{

namespace
{
    juce::String wholeHertz (double frequency) { return fixedText (frequency, 0) + " Hz"; }

    /** Below 1 kHz in whole hertz, from 1 kHz in kilohertz with one decimal. */
    juce::String hertzOrKilohertz (double frequency)
    {
        return frequency >= 1000.0 ? fixedText (frequency / 1000.0, 1) + " kHz" : wholeHertz (frequency);
    }

    //==============================================================================
    // Typed values

    double roundToWholeHertz (double x) { return std::floor (x + 0.5); }
    double roundToTenths (double x) { return std::floor (x * 10.0 + 0.5) / 10.0; }

    /** 10 Hz steps below 1 kHz, 100 Hz steps from there, the step chosen before rounding. */
    double roundToFrequencyGrid (double x)
    {
        const double step = x < 1000.0 ? 10.0 : 100.0;
        return std::floor (x / step + 0.5) * step;
    }

    enum class Field { plain, frequency };

    /** The typed number: the leading run of sign, digit and point characters of the trimmed
        text, with at most one sign (first) and one point; a lone sign or point reads as 0.
        In a frequency field a "k" or "K" anywhere multiplies it by 1000. */
    std::optional<double> readTypedNumber (const juce::String& text, Field field)
    {
        const double multiplier = field == Field::frequency && text.containsAnyOf ("kK") ? 1000.0 : 1.0;
        const auto number = text.trim().initialSectionContainingOnly ("+-.0123456789");

        if (number.isEmpty() || number.lastIndexOfChar ('+') > 0 || number.lastIndexOfChar ('-') > 0
            || number.indexOfChar ('.') != number.lastIndexOfChar ('.'))
            return std::nullopt;

        return number.getDoubleValue() * multiplier;
    }

    /** A typed value, rounded and then held inside [lower, upper] (lower limit first), is
        stored and applied, and the measurements restart; the label shows the stored value
        either way. */
    template <typename Apply, typename Show>
    void applyTypedValue (RealtimeChainRunner& runner, const juce::Label& label, Field field, double (*round) (double),
                          double lower, double upper, double& stored, Apply&& apply, Show&& show)
    {
        if (const auto number = readTypedNumber (label.getText(), field))
        {
            stored = juce::jmin (upper, juce::jmax (lower, round (*number)));
            apply();
            runner.restartMeasurements();
        }

        show();
    }
}

void MainContentComponent::setHighPassFrequencyLabelText (double frequency)
{
    highPassFrequencyLabel.setText (wholeHertz (frequency), juce::dontSendNotification);
}

void MainContentComponent::setParametricGainLabelText (int band, double gain)
{
    parametricGainLabel[band].setText (fixedText (gain, 1) + " dB", juce::dontSendNotification);
}

void MainContentComponent::setParametricFrequencyLabelText (int band, double frequency)
{
    parametricFrequencyLabel[band].setText (hertzOrKilohertz (frequency), juce::dontSendNotification);
}

void MainContentComponent::setParametricQLabelText (int band, double q)
{
    parametricQLabel[band].setText (fixedText (q, 1), juce::dontSendNotification);
}

void MainContentComponent::setColourAndFeelFrequencyText (double frequency)
{
    subBassFrequencyLabel.setText (wholeHertz (frequency), juce::dontSendNotification);
}

void MainContentComponent::setGraphicEqualizerCrossoverFrequencyText (int point, double frequency)
{
    crossoverFrequencyLabels[point].setText (hertzOrKilohertz (frequency), juce::dontSendNotification);
}

//==============================================================================
// Typed values. The labels of a switched-off filter are disabled and cannot be edited, so a
// typed filter value always makes its filter current and active.

void MainContentComponent::highPassFrequencyLabelTextChanged()
{
    const auto range = ParameterRanges::highPassFrequency;
    applyTypedValue (chainRunner, highPassFrequencyLabel, Field::frequency, roundToWholeHertz, range.minimum, range.maximum,
                     parameters.highPassFrequency,
                     [this] { chainRunner.getChain().parametricEqualizer.setHighPass (FilterOn, parameters.highPassFrequency, deviceSampleRate); },
                     [this] { setHighPassFrequencyLabelText (parameters.highPassFrequency); });
}

void MainContentComponent::parametricGainLabelTextChanged (int band)
{
    const auto range = ParameterRanges::parametricGain;
    applyTypedValue (chainRunner, parametricGainLabel[band], Field::plain, roundToTenths, range.minimum, range.maximum,
                     parameters.parametricGain[band], [this, band] { applyPeakBand (band, FilterOn); },
                     [this, band] { setParametricGainLabelText (band, parameters.parametricGain[band]); });
}

void MainContentComponent::parametricFrequencyLabelTextChanged (int band)
{
    // Up to half the device's rate, which need not lie on the grid (22050 at 44.1 kHz).
    applyTypedValue (chainRunner, parametricFrequencyLabel[band], Field::frequency, roundToFrequencyGrid,
                     ParameterRanges::minimumParametricFrequency, deviceSampleRate * 0.5,
                     parameters.parametricFrequency[band], [this, band] { applyPeakBand (band, FilterOn); },
                     [this, band] { setParametricFrequencyLabelText (band, parameters.parametricFrequency[band]); });
}

void MainContentComponent::parametricQLabelTextChanged (int band)
{
    const auto range = ParameterRanges::parametricQ;
    applyTypedValue (chainRunner, parametricQLabel[band], Field::plain, roundToTenths, range.minimum, range.maximum,
                     parameters.parametricQ[band], [this, band] { applyPeakBand (band, FilterOn); },
                     [this, band] { setParametricQLabelText (band, parameters.parametricQ[band]); });
}

void MainContentComponent::subBassFrequencyLabelTextChanged()
{
    const auto range = ParameterRanges::subBassFrequency;
    applyTypedValue (chainRunner, subBassFrequencyLabel, Field::frequency, roundToWholeHertz, range.minimum, range.maximum,
                     parameters.subBassFrequency, [this] { updateSubBassFilter(); },
                     [this] { setColourAndFeelFrequencyText (parameters.subBassFrequency); });
}

void MainContentComponent::graphicEqualizerCrossoverFrequencyLabelTextChanged (int point)
{
    const auto range = ParameterRanges::crossoverFrequency[juce::jlimit (0, 2, point)];
    auto& stored = parameters.crossoverFrequency[point];
    applyTypedValue (chainRunner, crossoverFrequencyLabels[point], Field::frequency, roundToFrequencyGrid, range.minimum, range.maximum,
                     stored, [&] { chainRunner.getChain().crossoverFilter.changeCrossoverFrequency (point, stored, deviceSampleRate); },
                     [&] { setGraphicEqualizerCrossoverFrequencyText (point, stored); });
}

} // namespace tavrel
