// The value labels: their texts and what a typed value does. The formatters are the only
// writers of the eleven value labels; they set the text without notification, so a label's
// onTextChange runs only for the user's own edits.
//
// A typed text is read leniently (a leading number, text after it ignored, a "k" anywhere in
// a frequency meaning kilohertz), rounded to the field's grid and held inside its range. A
// text with no readable number changes nothing: the label shows the stored value again and
// nothing restarts. An accepted value is stored, designed into the chain (frequencies are
// kept below half the rate by the design, never in the stored value) and shown formatted.
// The mouse wheel stores its steps through the same table of fields (MainWindowMouseWheel.cpp).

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

    /** The typed number: the leading run of sign, digit and point characters of the trimmed
        text, with at most one sign (first) and one point; a lone sign or point reads as 0.
        In a frequency field a "k" or "K" anywhere multiplies it by 1000. */
    std::optional<double> readTypedNumber (const juce::String& text, bool isFrequency)
    {
        const double multiplier = isFrequency && text.containsAnyOf ("kK") ? 1000.0 : 1.0;
        const auto number = text.trim().initialSectionContainingOnly ("+-.0123456789");

        if (number.isEmpty() || number.lastIndexOfChar ('+') > 0 || number.lastIndexOfChar ('-') > 0
            || number.indexOfChar ('.') != number.lastIndexOfChar ('.'))
            return std::nullopt;

        return number.getDoubleValue() * multiplier;
    }
}

double MainContentComponent::ValueField::roundToGrid (double x, double gridReference) const
{
    switch (grid)
    {
        case Grid::wholeHertz: return std::floor (x + 0.5);
        case Grid::tenths:     return std::floor (x * 10.0 + 0.5) / 10.0;
        case Grid::frequency:  break;
    }

    // 10 Hz steps below 1 kHz, 100 Hz steps from there.
    const double step = gridReference < 1000.0 ? 10.0 : 100.0;
    return std::floor (x / step + 0.5) * step;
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

MainContentComponent::ValueField MainContentComponent::valueField (int index)
{
    // In the order the mouse wheel looks at them: the high-pass frequency; gain, frequency and
    // Q of band A, then of band B; the three crossover points; the sub-bass frequency.
    using G = ValueField::Grid;
    namespace r = ParameterRanges;

    if (index == highPassField)
        return { highPassFrequencyLabel, G::wholeHertz, parameters.highPassFrequency, r::highPassFrequency.minimum,
                 r::highPassFrequency.maximum, &parameters.highPassMode,
                 [this] { chainRunner.getChain().parametricEqualizer.setHighPass (FilterOn, parameters.highPassFrequency, deviceSampleRate); },
                 [this] { setHighPassFrequencyLabelText (parameters.highPassFrequency); } };

    if (index < firstCrossoverField)
    {
        const int band = (index - firstBandField) / 3;
        const auto applyBand = [this, band] { applyPeakBand (band, FilterOn); };
        auto* mode = &parameters.parametricMode[band];

        switch ((index - firstBandField) % 3)
        {
            case 0:
                return { parametricGainLabel[band], G::tenths, parameters.parametricGain[band], r::parametricGain.minimum,
                         r::parametricGain.maximum, mode, applyBand,
                         [this, band] { setParametricGainLabelText (band, parameters.parametricGain[band]); } };
            case 1:
                // Up to half the device's rate, which need not lie on the grid (22050 at 44.1 kHz).
                return { parametricFrequencyLabel[band], G::frequency, parameters.parametricFrequency[band],
                         r::minimumParametricFrequency, deviceSampleRate * 0.5, mode, applyBand,
                         [this, band] { setParametricFrequencyLabelText (band, parameters.parametricFrequency[band]); } };
            default:
                return { parametricQLabel[band], G::tenths, parameters.parametricQ[band], r::parametricQ.minimum,
                         r::parametricQ.maximum, mode, applyBand,
                         [this, band] { setParametricQLabelText (band, parameters.parametricQ[band]); } };
        }
    }

    if (index < subBassField)
    {
        const int point = index - firstCrossoverField;
        auto& stored = parameters.crossoverFrequency[point];
        return { crossoverFrequencyLabels[point], G::frequency, stored, r::crossoverFrequency[point].minimum,
                 r::crossoverFrequency[point].maximum, nullptr,
                 [this, point] { chainRunner.getChain().crossoverFilter.changeCrossoverFrequency (point, parameters.crossoverFrequency[point], deviceSampleRate); },
                 [this, point] { setGraphicEqualizerCrossoverFrequencyText (point, parameters.crossoverFrequency[point]); } };
    }

    return { subBassFrequencyLabel, G::wholeHertz, parameters.subBassFrequency, r::subBassFrequency.minimum,
             r::subBassFrequency.maximum, nullptr, [this] { updateSubBassFilter(); },
             [this] { setColourAndFeelFrequencyText (parameters.subBassFrequency); } };
}

void MainContentComponent::commitValue (const ValueField& field, double value)
{
    // Held inside the limits, lower limit first; then the chain, the measurements, the label.
    field.stored = juce::jmin (field.upper, juce::jmax (field.lower, value));
    field.apply();
    chainRunner.restartMeasurements();
    field.show();
}

void MainContentComponent::valueTyped (int index)
{
    // The typed value chooses its own grid. A text without a number changes nothing: the label
    // shows the stored value again.
    const auto field = valueField (index);

    if (const auto number = readTypedNumber (field.label.getText(), field.grid != ValueField::Grid::tenths))
        commitValue (field, field.roundToGrid (*number, *number));
    else
        field.show();
}

void MainContentComponent::highPassFrequencyLabelTextChanged()                   { valueTyped (highPassField); }
void MainContentComponent::parametricGainLabelTextChanged (int band)             { valueTyped (firstBandField + 3 * band); }
void MainContentComponent::parametricFrequencyLabelTextChanged (int band)        { valueTyped (firstBandField + 3 * band + 1); }
void MainContentComponent::parametricQLabelTextChanged (int band)                { valueTyped (firstBandField + 3 * band + 2); }
void MainContentComponent::graphicEqualizerCrossoverFrequencyLabelTextChanged (int point) { valueTyped (firstCrossoverField + juce::jlimit (0, 2, point)); }
void MainContentComponent::subBassFrequencyLabelTextChanged()                    { valueTyped (subBassField); }

} // namespace tavrel
