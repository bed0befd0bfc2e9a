// What the main window's controls do. Every control is wired to one of these; the bodies left
// empty here arrive with the track loading and transport, the memories, the knob and mode
// handlers, the filter switches and the typed values.

#include "application/MainContentComponent.h"

namespace tavrel
{

void MainContentComponent::sliderValueChanged (juce::Slider* slider)
{
    // Every knob change restarts the loudness measurement and puts the clip indicators out;
    // the seek bar's changes are handled at its drag end.
    if (isKnob (slider))
        chainRunner.restartMeasurements();
}

bool MainContentComponent::isKnob (const juce::Slider* slider) const noexcept
{
    for (const auto* knob : { &masterVolumeSlider, &softThresholdSlider, &limiterReleaseSlider, &hardCeilingSlider,
                              &subBassSlider, &graphicEqualizerSliders[0], &graphicEqualizerSliders[1],
                              &graphicEqualizerSliders[2], &graphicEqualizerSliders[3], &stereoWidthSlider })
        if (slider == knob)
            return true;

    return false;
}

void MainContentComponent::mouseMove (const juce::MouseEvent& e)
{
    // Moves over the component's own area and over every control that has it as mouse
    // listener arrive here; the help line looks up what lies under the last position.
    mousePosition = e.getEventRelativeTo (getTopLevelComponent()).getPosition();
}

void MainContentComponent::seekBarDragStarted()
{
    seekBarDragging = true; // the timer leaves the bar alone until the drag ends
}

void MainContentComponent::seekBarDragEnded()
{
    seekBarDragging = false;
}

// Track loading and transport.
void MainContentComponent::changeListenerCallback (juce::ChangeBroadcaster*) {}
void MainContentComponent::loadTrackButtonClicked() {}
void MainContentComponent::playButtonClicked() {}
void MainContentComponent::pauseButtonClicked() {}
void MainContentComponent::stopButtonClicked() {}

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

// Parameter memories and parameter files.
void MainContentComponent::memoryLoadButtonClicked() {}
void MainContentComponent::memorySaveButtonClicked() {}
void MainContentComponent::memoryResetAllButtonClicked() {}
void MainContentComponent::memoryCopyButtonClicked() {}
void MainContentComponent::memoryPasteButtonClicked() {}
void MainContentComponent::memoryResetButtonClicked() {}
void MainContentComponent::audioProcessingMemoryBypassButtonClicked() {}
void MainContentComponent::audioProcessingMemoryButtonClicked (AudioProcessingMemory) {}

// Filter switches and typed values.
void MainContentComponent::highPassEnableButtonClicked() {}
void MainContentComponent::highPassFrequencyLabelTextChanged() {}
void MainContentComponent::parametricEnableButtonClicked (int) {}
void MainContentComponent::parametricGainLabelTextChanged (int) {}
void MainContentComponent::parametricFrequencyLabelTextChanged (int) {}
void MainContentComponent::parametricQLabelTextChanged (int) {}
void MainContentComponent::subBassFrequencyLabelTextChanged() {}
void MainContentComponent::graphicEqualizerCrossoverFrequencyLabelTextChanged (int) {}

// Dynamics and knobs.
void MainContentComponent::compressorModeButtonClicked (CompressorMode) {}
void MainContentComponent::compressorAttackButtonClicked (CompressorAttack) {}
void MainContentComponent::compressorReleaseButtonClicked (CompressorRelease) {}
void MainContentComponent::limiterModeButtonClicked (LimiterMode) {}
void MainContentComponent::limiterThresholdChanged() {}
void MainContentComponent::subBassSliderValueChanged() {}
void MainContentComponent::stereoWidthSliderValueChanged() {}

} // namespace tavrel
