// The value labels' texts. These formatters are the only writers of the eleven value labels;
// they set the text without notification, so a label's onTextChange runs only for the user's
// own edits.

#include "application/MainContentComponent.h"

#include "application/NumberText.h"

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

} // namespace tavrel
