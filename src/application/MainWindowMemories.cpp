// The nine parameter slots: storing the active set into a slot, restoring a slot into the
// controls and the real-time chain, and the memory row's buttons (Bypass, A to F, Copy,
// Paste, Reset, Reset All).
//
// A restore writes the processors directly through the same handlers the controls use, so a
// block may be processed with part of the new set in place. The knobs are set with
// asynchronous notification: their handlers run from the message loop after the restore has
// returned, and only for knobs whose value changed.

#include "application/MainContentComponent.h"

namespace tavrel
{

namespace
{
    bool isMemoryLetter (AudioProcessingMemory slot) noexcept { return slot >= MemoryA && slot <= MemoryF; }
}

void MainContentComponent::storeActiveToMemory (AudioProcessingMemory slot)
{
    parameters.memories[slot] = currentParameters();
}

void MainContentComponent::restoreActiveFromMemory (AudioProcessingMemory slot)
{
    auto r = parameters.memories[slot]; // a copy: the handlers below may store into slots

    parameters.highPassMode = r.highPassMode;
    parameters.highPassFrequency = r.highPassFrequency;

    for (int band = 0; band < 2; ++band)
    {
        parameters.parametricMode[band] = r.parametricMode[band];
        parameters.parametricGain[band] = r.parametricGain[band];
        parameters.parametricFrequency[band] = r.parametricFrequency[band];
        parameters.parametricQ[band] = r.parametricQ[band];
    }

    updateParametricFilters();

    // A value outside its enumeration is kept but applies nothing.
    if (r.compressorMode >= CompressorOff && r.compressorMode <= CompressorHigh)
        compressorModeButtonClicked (r.compressorMode);
    else
        parameters.compressorMode.store (r.compressorMode);

    if (r.compressorAttack >= AttackTight && r.compressorAttack <= AttackTransparent)
        compressorAttackButtonClicked (r.compressorAttack);
    else
        parameters.compressorAttack = r.compressorAttack;

    if (r.compressorRelease >= ReleaseFast && r.compressorRelease <= ReleaseSlow)
        compressorReleaseButtonClicked (r.compressorRelease);
    else
        parameters.compressorRelease = r.compressorRelease;

    const auto fields = knobFields (r);

    for (int k = 0; k < numKnobs; ++k)
        knobs[(size_t) k]->setValue (*fields[(size_t) k], juce::sendNotificationAsync);

    for (int point = 0; point < 3; ++point)
    {
        parameters.crossoverFrequency[point] = r.crossoverFrequency[point];
        chainRunner.getChain().crossoverFilter.changeCrossoverFrequency (point, r.crossoverFrequency[point], deviceSampleRate);
        setGraphicEqualizerCrossoverFrequencyText (point, r.crossoverFrequency[point]);
    }

    parameters.subBassFrequency = r.subBassFrequency;
    updateSubBassFilter(); // with the Sub-Bass knob's new value, readable at once
    setColourAndFeelFrequencyText (parameters.subBassFrequency);

    if (r.limiterMode >= LimiterOff && r.limiterMode <= LimiterDual)
        limiterModeButtonClicked (r.limiterMode);
    else
        parameters.limiterMode = r.limiterMode;

    chainRunner.restartMeasurements();
}

void MainContentComponent::updateParametricFilters()
{
    if (parameters.highPassMode == FilterOff)
        disableHighPassFilter();
    else
        enableHighPassFilter();

    setHighPassFrequencyLabelText (parameters.highPassFrequency);

    for (int band = 0; band < 2; ++band)
    {
        if (parameters.parametricMode[band] == FilterOff)
            disableParametricFilter (band);
        else
            enableParametricFilter (band);

        setParametricGainLabelText (band, parameters.parametricGain[band]);
        setParametricFrequencyLabelText (band, parameters.parametricFrequency[band]);
        setParametricQLabelText (band, parameters.parametricQ[band]);
    }
}

void MainContentComponent::setMemoryCaptionToLetter (AudioProcessingMemory slot)
{
    // setButtonText repaints only when the text changes.
    memoryButtons[slot].setButtonText (juce::String::charToString ((juce::juce_wchar) ('A' + (slot - MemoryA))));
}

void MainContentComponent::setMemoryEditButtonsEnabled (bool enabled)
{
    for (auto* button : { &memoryLoadButton, &memorySaveButton, &memoryCopyButton, &memoryPasteButton,
                          &memoryResetButton, &memoryResetAllButton })
        button->setEnabled (enabled);
}

void MainContentComponent::lightMemoryButton (AudioProcessingMemory slot)
{
    for (int button = Bypass; button <= MemoryF; ++button)
        memoryButtons[button].setToggleState (button == slot, juce::dontSendNotification);
}

//==============================================================================
// The memory row

void MainContentComponent::audioProcessingMemoryButtonClicked (AudioProcessingMemory memory)
{
    // Leaving bypass stores nothing: the slot left on entering it already holds its values.
    if (parameters.activeMemory.load() == Bypass)
    {
        setMemoryEditButtonsEnabled (true);
        bypassScreen.setVisible (false);
    }
    else
    {
        storeActiveToMemory (parameters.activeMemory.load()); // also when it is the clicked slot
    }

    parameters.activeMemory.store (memory);
    restoreActiveFromMemory (memory);

    lightMemoryButton (memory);
}

void MainContentComponent::audioProcessingMemoryBypassButtonClicked()
{
    const auto active = parameters.activeMemory.load();

    if (active == Bypass)
    {
        if (isMemoryLetter (parameters.previousMemory))
            audioProcessingMemoryButtonClicked (parameters.previousMemory);

        return;
    }

    // The controls and processors keep the active values; every chain skips them in bypass.
    setMemoryEditButtonsEnabled (false);
    bypassScreen.setVisible (true);
    storeActiveToMemory (active);
    parameters.previousMemory = active;
    parameters.activeMemory.store (Bypass);

    lightMemoryButton (Bypass);

    chainRunner.restartMeasurements();
}

void MainContentComponent::memoryCopyButtonClicked()
{
    storeActiveToMemory (Clipboard);
}

void MainContentComponent::memoryPasteButtonClicked()
{
    // The active slot takes the pasted values only when it is next stored.
    restoreActiveFromMemory (Clipboard);
}

void MainContentComponent::memoryResetButtonClicked()
{
    restoreActiveFromMemory (Defaults);

    if (const auto active = parameters.activeMemory.load(); isMemoryLetter (active))
        setMemoryCaptionToLetter (active);
}

void MainContentComponent::memoryResetAllButtonClicked()
{
    restoreActiveFromMemory (Defaults);

    for (int slot = MemoryA; slot <= MemoryF; ++slot)
    {
        parameters.memories[slot] = ProcessingParameters();
        setMemoryCaptionToLetter ((AudioProcessingMemory) slot);
    }

    audioProcessingMemoryButtonClicked (MemoryA);
}

} // namespace tavrel
