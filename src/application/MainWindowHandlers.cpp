// What the knobs, the dynamics rows and the filter switches do. Each handler runs on the
// message thread, stores its value in the active parameters (a knob holds its own) and writes
// it straight into the real-time chain: atomics that the next block reads, or filter
// coefficients handed over under each filter's own lock; no other lock is taken.
// Every change ends with the chain runner's restartMeasurements() (loudness measurement
// restarted, clip indicators out). The bodies still empty arrive with the parameter files.

#include "application/MainContentComponent.h"
#include "lookandfeel/Colours.h"

#include "processing/FilterDesign.h"

namespace tavrel
{

namespace
{
    /** Lights one button of a segmented row and puts the others out, without notification. */
    void lightOnly (juce::TextButton* row, int numButtons, int lit)
    {
        for (int i = 0; i < numButtons; ++i)
            row[i].setToggleState (i == lit, juce::dontSendNotification);
    }
}

void MainContentComponent::sliderValueChanged (juce::Slider* slider)
{
    // Called for every notified change of the ten knobs and the seek bar, before a knob's own
    // onValueChange; the programmatic moves of the seek bar send no notification.
    auto& chain = chainRunner.getChain();
    const double value = slider->getValue();

    if (slider == &limiterReleaseSlider)
        chain.limiter.setReleasePosition (value, deviceSampleRate);
    else if (slider == &masterVolumeSlider)
        chain.limiter.setMasterVolume (value);

    for (int band = 0; band < GraphicEqualizer::numBands; ++band)
        if (slider == &graphicEqualizerSliders[band])
            chain.graphicEqualizer.setGain (band, parameterToGain (value));

    chainRunner.restartMeasurements();
}

void MainContentComponent::mouseMove (const juce::MouseEvent& e)
{
    // Moves over the component's own area and over every control that has it as mouse
    // listener arrive here; the help line looks up what lies under the last position.
    mousePosition = e.getEventRelativeTo (getTopLevelComponent()).getPosition();
}

//==============================================================================
// Knobs with handlers of their own. Their listener call (sliderValueChanged) supplies the
// restart of the measurements.

void MainContentComponent::limiterThresholdChanged()
{
    auto& limiter = chainRunner.getChain().limiter;
    limiter.setThresholds (softThresholdSlider.getValue(), hardCeilingSlider.getValue());
    limiter.setStages (parameters.limiterMode);
}

void MainContentComponent::subBassSliderValueChanged()
{
    updateSubBassFilter();
}

void MainContentComponent::updateSubBassFilter()
{
    // The design keeps the centre below half the rate; the stored frequency stays as set.
    setCoefficientsOfBoth (chainRunner.getChain().subBassFilter,
                           makeSubBassSection (deviceSampleRate, parameters.subBassFrequency, subBassSlider.getValue()));
}

void MainContentComponent::stereoWidthSliderValueChanged()
{
    auto& chain = chainRunner.getChain();
    chain.sideGain.store (sideGainForWidth (stereoWidthSlider.getValue(), chain.widthDivisor), std::memory_order_relaxed);
}

//==============================================================================
// Compressor and limiter rows

void MainContentComponent::compressorModeButtonClicked (CompressorMode mode)
{
    // Off keeps the presets (every chain skips the compressor while it is off) and greys the
    // attack and release rows, which keep their selections.
    const bool on = mode != CompressorOff;

    for (auto* row : { compressorAttackButtons, compressorReleaseButtons })
    {
        for (int i = 0; i < 3; ++i)
        {
            auto& button = row[i];
            button.setEnabled (on);
            button.setColour (juce::TextButton::buttonColourId, colourOf (TOGGLE_BUTTON_OFF_BACKGROUND_COLOR));
            button.setColour (juce::TextButton::buttonOnColourId, colourOf (on ? LIGHT_BLUE_COLOUR : TOGGLE_BUTTON_ON_BACKGROUND_COLOR));
            button.setColour (juce::TextButton::textColourOffId, colourOf (TOGGLE_BUTTON_OFF_TEXT_COLOR));
            button.setColour (juce::TextButton::textColourOnId, on ? juce::Colours::white : colourOf (TOGGLE_BUTTON_ON_TEXT_COLOR));
        }
    }

    lightOnly (compressorModeButtons, 4, mode);
    parameters.compressorMode.store (mode);
    chainRunner.getChain().multibandCompressor.applyModePreset (mode); // nothing for Off
    chainRunner.restartMeasurements();
}

void MainContentComponent::compressorAttackButtonClicked (CompressorAttack attack)
{
    // All eight envelopes take the coefficient at their next block; their states stay.
    lightOnly (compressorAttackButtons, 3, attack);
    parameters.compressorAttack = attack;
    chainRunner.getChain().multibandCompressor.setAttackCoeff (
        smoothingCoefficient (MultibandCompressor::attackTime (attack), deviceSampleRate));
    chainRunner.restartMeasurements();
}

void MainContentComponent::compressorReleaseButtonClicked (CompressorRelease release)
{
    lightOnly (compressorReleaseButtons, 3, release);
    parameters.compressorRelease = release;
    chainRunner.getChain().multibandCompressor.setReleaseCoeff (
        smoothingCoefficient (MultibandCompressor::releaseTime (release), deviceSampleRate));
    chainRunner.restartMeasurements();
}

void MainContentComponent::limiterModeButtonClicked (LimiterMode mode)
{
    // The knobs keep their values while disabled; the release coefficient and the input gain
    // stay as they are.
    softThresholdSlider.setEnabled (mode == LimiterSoft || mode == LimiterDual);
    limiterReleaseSlider.setEnabled (mode != LimiterOff);
    hardCeilingSlider.setEnabled (mode == LimiterHard || mode == LimiterDual);
    lightOnly (limiterModeButtons, 4, mode);
    parameters.limiterMode = mode;
    limiterThresholdChanged();
    chainRunner.restartMeasurements();
}

//==============================================================================
// Filter switches. A click flips the filter; the buttons never toggle themselves. Switching
// off leaves the stored values and the filter's state alone, so switching on again continues
// with the old values from the state it held.

void MainContentComponent::highPassEnableButtonClicked()
{
    if (parameters.highPassMode == FilterOn)
        disableHighPassFilter();
    else
        enableHighPassFilter();
}

void MainContentComponent::parametricEnableButtonClicked (int band)
{
    if (parameters.parametricMode[band] == FilterOn)
        disableParametricFilter (band);
    else
        enableParametricFilter (band);
}

void MainContentComponent::enableHighPassFilter()          { switchHighPassFilter (FilterOn); }
void MainContentComponent::disableHighPassFilter()         { switchHighPassFilter (FilterOff); }
void MainContentComponent::enableParametricFilter (int b)  { switchParametricFilter (b, FilterOn); }
void MainContentComponent::disableParametricFilter (int b) { switchParametricFilter (b, FilterOff); }

void MainContentComponent::switchHighPassFilter (ParametricFilterMode mode)
{
    // Neither looks at the current state: switching on again designs again, and both end
    // with the restart of the measurements. setButtonText repaints only a changed text.
    const bool on = mode == FilterOn;
    parameters.highPassMode = mode;
    highPassEnableButton.setButtonText (on ? "On" : "Off");
    highPassFrequencyLabel.setEnabled (on);
    highPassEnableButton.setToggleState (on, juce::dontSendNotification);
    chainRunner.getChain().parametricEqualizer.setHighPass (mode, parameters.highPassFrequency, deviceSampleRate);
    chainRunner.restartMeasurements();
}

void MainContentComponent::switchParametricFilter (int band, ParametricFilterMode mode)
{
    const bool on = mode == FilterOn;
    parameters.parametricMode[band] = mode;
    parametricEnableButton[band].setButtonText (on ? "On" : "Off");

    for (auto* label : { &parametricGainLabel[band], &parametricFrequencyLabel[band], &parametricQLabel[band] })
        label->setEnabled (on);

    parametricEnableButton[band].setToggleState (on, juce::dontSendNotification);
    applyPeakBand (band, mode);
    chainRunner.restartMeasurements();
}

void MainContentComponent::applyPeakBand (int band, ParametricFilterMode mode)
{
    // Designed from the stored values (kept below half the rate by the design, the stored
    // frequency staying as set), or made inactive with its coefficients and state kept.
    chainRunner.getChain().parametricEqualizer.setPeakBand (band, mode, parameters.parametricGain[band],
                                                            parameters.parametricFrequency[band], parameters.parametricQ[band],
                                                            deviceSampleRate);
}

//==============================================================================
// Overlays and jobs.
void MainContentComponent::settingsButtonClicked()
{
    settingsMenu.setVisible (true);
}

// The jobs take the whole parameter set by value, with the track at its own rate, the active
// slot and the compressor mode: what the main window does after this never reaches them.
void MainContentComponent::exportTrackButtonClicked()
{
    if (getTransportState() == NoTrack)
        return;

    // Waits for a cancelled run still finishing its block; the export thread itself starts
    // from the dialog's Export button.
    exportTrack.prepareExport (currentParameters(), fileName, fileSampleRate,
                               parameters.activeMemory.load (std::memory_order_relaxed),
                               parameters.compressorMode.load (std::memory_order_relaxed));
    exportTrack.begin();
}

void MainContentComponent::offlineAnalyzerButtonClicked()
{
    if (getTransportState() == NoTrack)
        return;

    // Stops and waits for a previous run, prepares the copy, shows the overlay, starts the thread.
    offlineAnalyzer.start (currentParameters(), fileName, fileSampleRate,
                           parameters.activeMemory.load (std::memory_order_relaxed),
                           parameters.compressorMode.load (std::memory_order_relaxed));
}

} // namespace tavrel
