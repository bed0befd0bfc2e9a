// The memory row's Load and Save: a parameter file read into the active set, and the active
// set written to one. Both choosers open in the user folder. The file format, its checks and
// the safe write live in ParameterFile; here the window applies what a load returns and shows
// what went wrong.
//
// A loaded set has already been checked whole (a damaged file is refused and changes nothing)
// and every value lies in its control's range, so it goes into the controls and the chain
// through the same handlers the controls use, in the order below. The knobs are set with
// asynchronous notification: their handlers run from the message loop after the load has
// returned, and only for knobs whose value changed. The active slot takes the loaded values
// when it is next stored.

#include "application/MainContentComponent.h"
#include "application/ParameterFile.h"
#include "lookandfeel/Colours.h"
#include "platform/Platform.h"

namespace tavrel
{

namespace
{
    const juce::String loadChooserTitle = "Load parameters from a file...";
    const juce::String saveChooserTitle = "Save parameters to a file...";
    const juce::String loadFailedText = "The parameters could not be loaded. ";
    const juce::String saveFailedText = "The parameters could not be saved. ";

    constexpr int firstToneKnob = 6; // knobs from here on are the four band gains, set after the filters
}

void MainContentComponent::memoryLoadButtonClicked()
{
    const auto folder = ParameterFile::createUserFolder();
    const auto chosen = Platform::current().browseForFileToOpen (loadChooserTitle, folder, ParameterFile::filePatterns);

    if (chosen == juce::File())
        return;

    const auto result = ParameterFile::load (chosen, currentParameters(), deviceSampleRate);

    if (! result.wasLoaded())
    {
        Platform::current().showAlertAsync (APP_ALERT_TITLE, loadFailedText + result.refusal);
        return;
    }

    applyLoadedParameters (*result.parameters);
    setActiveMemoryCaption (ParameterFile::caption (chosen));
}

void MainContentComponent::memorySaveButtonClicked()
{
    const auto folder = ParameterFile::createUserFolder();
    const auto chosen = Platform::current().browseForFileToSave (saveChooserTitle, folder, ParameterFile::filePatterns, true);

    if (chosen == juce::File())
        return;

    // The old file stays whole unless every byte of the new one was written.
    const auto result = ParameterFile::save (chosen, currentParameters());

    if (result.failed())
    {
        Platform::current().showAlertAsync (APP_ALERT_TITLE, saveFailedText + result.getErrorMessage());
        return;
    }

    setActiveMemoryCaption (ParameterFile::caption (chosen));
}

void MainContentComponent::applyLoadedParameters (const ProcessingParameters& p)
{
    // Every member first; nothing is applied yet. Then the controls and the chain, in the order
    // the knob handlers and the limiter's gains need.
    parameters.setActiveMembers (p);

    auto loaded = p; // the knob field table hands out references
    const auto knobValues = knobFields (loaded);

    for (int k = 0; k < firstToneKnob; ++k)
        knobs[(size_t) k]->setValue (*knobValues[(size_t) k], juce::sendNotificationAsync);

    updateParametricFilters();

    for (int k = firstToneKnob; k < numKnobs; ++k)
        knobs[(size_t) k]->setValue (*knobValues[(size_t) k], juce::sendNotificationAsync);

    // Every mode is inside its range: the loader keeps the current mode for one that is not.
    compressorModeButtonClicked (p.compressorMode);
    compressorAttackButtonClicked (p.compressorAttack);
    compressorReleaseButtonClicked (p.compressorRelease);

    for (int point = 0; point < 3; ++point)
    {
        chainRunner.getChain().crossoverFilter.changeCrossoverFrequency (point, p.crossoverFrequency[point], deviceSampleRate);
        setGraphicEqualizerCrossoverFrequencyText (point, p.crossoverFrequency[point]);
    }

    // The limiter's gains and knee come from the threshold and ceiling knobs set above.
    limiterModeButtonClicked (p.limiterMode);
    chainRunner.restartMeasurements();

    updateSubBassFilter(); // with the Sub-Bass knob's new value, readable at once
    setColourAndFeelFrequencyText (parameters.subBassFrequency);
}

void MainContentComponent::setActiveMemoryCaption (const juce::String& caption)
{
    // Load and Save are disabled in bypass, so a letter slot is active; the Bypass button keeps
    // its name whatever happens. setButtonText repaints only when the text changes.
    if (const auto active = parameters.activeMemory.load(); active >= MemoryA && active <= MemoryF)
        memoryButtons[active].setButtonText (caption);
}

} // namespace tavrel
