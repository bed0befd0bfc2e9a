#include "application/overlays/OfflineAnalyzer.h"

#include "application/NumberText.h"
#include "application/overlays/OverlayControls.h"
#include "lookandfeel/Colours.h"

namespace tavrel
{

namespace
{
    constexpr float arcRadius = 230.0f;
    constexpr int arcRaise = 66; // the arc's centre sits this far above the overlay's middle
    constexpr float arcThickness = 6.5f;
    constexpr float runningArcOpacity = 0.65f;
    constexpr float backgroundOpacity = 0.9f;

    void setTextAndFont (juce::Label& label, const juce::String& text, float fontHeight)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight));
    }
}

const juce::String OfflineAnalyzer::introductionText =
    "Performing an analysis of your entire track.\n\nThe active parameter set is applied before analysis unless\n"
    "bypass mode is selected.";

OfflineAnalyzer::OfflineAnalyzer() : juce::Thread ("Offline Analyzer Thread")
{
    const auto centred = juce::Justification::centred;
    overlay::addLabel (*this, titleLabel, "Track Analyzer", centred, "titleLabel");
    titleLabel.setFont (juce::Font (18.0f));
    overlay::addLabel (*this, messageLabel, {}, centred, "messageLabel");
    overlay::addLabel (*this, progressLabel, {}, centred, "progressLabel");
    overlay::addLabel (*this, speedLabel, {}, centred, "speedLabel");
    speedLabel.setFont (juce::Font (15.0f));
    overlay::addButton (*this, cancelButton, "Cancel", mainButtonLookAndFeel, [this] { cancelAndHide(); }, "cancelButton");

    startTimer (timerIntervalMs);
}

OfflineAnalyzer::~OfflineAnalyzer()
{
    // The owner normally did this already; the members the thread uses must outlive it.
    stopTimer();
    stopAndWait();
}

//==============================================================================
void OfflineAnalyzer::start (const ProcessingParameters& parameters, const juce::File& track, double trackSampleRate,
                             AudioProcessingMemory activeMemory, CompressorMode compressorMode)
{
    // startThread does nothing while an earlier run is still finishing its block, and the copy
    // must not be prepared under its feet. A run still going is superseded: asked to stop, it
    // ends after its current block, so this never waits for a whole track.
    stopAndWait();

    analysis.prepare (parameters, track, trackSampleRate, activeMemory, compressorMode);
    job.resetForNewRun();

    setTextAndFont (messageLabel, introductionText, 16.0f);
    showRunning();
    resized();
    setVisible (true);
    startThread();
}

void OfflineAnalyzer::cancelAndHide()
{
    askToStopAndWait (*this, job.cancelRequested, stopWaitMs);
    setVisible (false);
}

void OfflineAnalyzer::stopAndWait()
{
    stopAndWaitUntilEnded (*this, job.cancelRequested, stopWaitMs);
}

//==============================================================================
void OfflineAnalyzer::run()
{
    // Flush-to-zero, as in the real-time callback: the copy then computes exactly what the live
    // chain computes, and the decaying filter tails of a track's final silence cost nothing.
    const juce::ScopedNoDenormals noDenormals;
    job.publish (analysis.run (job));
}

//==============================================================================
void OfflineAnalyzer::timerCallback()
{
    if (! isVisible())
        return;

    // Only a change is shown: the shown screen and progress text are what was last shown, and
    // an outcome never changes until the next start() shows the running screen again.
    const auto outcome = job.getOutcome();

    if (! outcome.has_value())
    {
        if (display != Display::running || progressLabel.getText() != progressText (job.progressPercent.load()))
            showRunning();
    }
    else if (outcome->kind == JobOutcome::Kind::completed)
    {
        if (display != Display::completed)
            showCompleted();
    }
    else if (outcome->kind == JobOutcome::Kind::failed)
    {
        if (display != Display::failed)
            showFailure (outcome->reason);
    }
    else
    {
        setVisible (false); // stopped by the owner while shown
    }
}

void OfflineAnalyzer::showRunning()
{
    display = Display::running;
    titleLabel.setText ("Analyzing Track", juce::dontSendNotification);
    speedLabel.setText ({}, juce::dontSendNotification);
    setTextAndFont (progressLabel, progressText (job.progressPercent.load()), 25.0f);
    cancelButton.setButtonText ("Cancel");
    repaint();
}

void OfflineAnalyzer::showCompleted()
{
    const auto& results = analysis.getResults();
    display = Display::completed;
    titleLabel.setText ("Analysis Complete", juce::dontSendNotification);
    setTextAndFont (messageLabel, resultText (results), 20.0f);
    progressLabel.setText ({}, juce::dontSendNotification);
    speedLabel.setText (speedText (results.speedFactor, results.elapsedSeconds), juce::dontSendNotification);
    cancelButton.setButtonText ("Close");
    repaint();
}

void OfflineAnalyzer::showFailure (const juce::String& reason)
{
    display = Display::failed;
    titleLabel.setText ("Analysis Failed", juce::dontSendNotification);
    setTextAndFont (messageLabel, reason, 16.0f);
    progressLabel.setText ({}, juce::dontSendNotification);
    speedLabel.setText ({}, juce::dontSendNotification);
    cancelButton.setButtonText ("Close");
    repaint();
}

//==============================================================================
juce::String OfflineAnalyzer::resultText (const TrackAnalysis::Results& r)
{
    return "Max True Peak: " + fixedText (r.maxTruePeak, 1) + " dBTP\n"
         + "Integrated Loudness: " + fixedText (r.integratedLoudness, 1) + " LUFS\n\n"
         + "Max Momentary Loudness: " + fixedText (r.maxMomentaryLoudness, 1) + " LUFS\n"
         + "Max Short Term Loudness: " + fixedText (r.maxShortTermLoudness, 1) + " LUFS";
}

juce::String OfflineAnalyzer::speedText (double speedFactor, double elapsedSeconds)
{
    return "Track analyzed " + fixedText (speedFactor, 0) + "x faster than realtime in " + fixedText (elapsedSeconds, 0) + " seconds";
}

//==============================================================================
void OfflineAnalyzer::paint (juce::Graphics& g)
{
    g.fillAll (colourOf (APP_BACKGROUND_COLOUR).withAlpha (backgroundOpacity));

    // A failed run has no progress worth showing: its message stands alone.
    if (display == Display::failed)
        return;

    const auto centreX = (float) (getWidth() / 2);
    const auto centreY = (float) (getHeight() / 2 - arcRaise);
    const auto end = juce::degreesToRadians ((float) (job.progressPercent.load() / 100.0 * 360.0));

    juce::Path arc;
    arc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, 0.0f, end, true);

    g.setColour (display == Display::completed ? colourOf (PRODUCT_BLUE)
                                               : juce::Colours::whitesmoke.withAlpha (runningArcOpacity));
    g.strokePath (arc, juce::PathStrokeType (arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::square));
}

void OfflineAnalyzer::resized()
{
    const int middle = getWidth() / 2;
    titleLabel.setBounds (middle - 150, 180, 300, 22);
    messageLabel.setBounds (middle - 250, 230, 500, 100);
    progressLabel.setBounds (middle - 250, 310, 500, 100);
    speedLabel.setBounds (middle - 250, 325, 500, 100);
    cancelButton.setBounds ((getWidth() - 85) / 2, 420, 85, 22);
}

} // namespace tavrel
