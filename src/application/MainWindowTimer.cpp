// The main window's 16 ms timer: meters and seek bar every tick, the time label every 3rd,
// the loudness readouts and the help line every 6th, the audio-device check every 60th; the
// first tick does everything. Also the adoption of a new device, the chain preparation, and
// every tick the watch for a device that has stopped calling back or for none left open.

#include "application/MainContentComponent.h"

#include "application/NumberText.h"
#include "platform/GuardedAudioDevice.h"

#include <cmath>

namespace tavrel
{

namespace
{
    constexpr int timeLabelPeriod = 3;
    constexpr int readoutPeriod = 6;
    constexpr int deviceCheckPeriod = 60; // also the length of the tick cycle

    const juce::String deviceStoppedText = "Error: the audio device stopped";
}

void MainContentComponent::timerCallback()
{
    watchAudioDevice();

    if (timerTick % deviceCheckPeriod == 0)
        checkAudioDevice();

    showTransportPosition (timerTick % timeLabelPeriod == 0);

    if (timerTick % readoutPeriod == 0)
    {
        showReadouts();
        updateHelpLabel();
    }

    updateMeters();
    timerTick = (timerTick + 1) % deviceCheckPeriod;
}

//==============================================================================
juce::String MainContentComponent::timeText (double seconds)
{
    if (! std::isfinite (seconds) || seconds < 0.0)
        seconds = 0.0;

    // Minutes are not wrapped: an hour and five seconds in reads 60:05.
    const auto minutes = (long long) (seconds / 60.0);
    const auto wholeSeconds = (long long) seconds % 60;
    const auto milliseconds = (long long) (seconds * 1000.0) % 1000;
    return juce::String (minutes).paddedLeft ('0', 2) + ":" + juce::String (wholeSeconds).paddedLeft ('0', 2) + ":"
           + juce::String (milliseconds).paddedLeft ('0', 3);
}

double MainContentComponent::seekBarPosition (double seconds, double trackLengthSeconds)
{
    // Whole seconds over the length, so the bar moves in steps of a second. A length that is
    // unknown (-1) or zero gives 0 rather than a division by zero.
    if (! (trackLengthSeconds > 0.0) || ! std::isfinite (seconds) || seconds <= 0.0)
        return 0.0;

    return juce::jlimit (0.0, 1.0, std::trunc (seconds) / trackLengthSeconds);
}

juce::String MainContentComponent::deviceText (const juce::String& name, double sampleRate)
{
    return "Audio Device: " + name + ", " + SettingsMenu::sampleRateText (sampleRate);
}

juce::String MainContentComponent::readoutText (double value)
{
    return fixedText (value, 1);
}

void MainContentComponent::showTransportPosition (bool updateTimeLabel)
{
    const double seconds = getTransportPosition();

    if (updateTimeLabel)
        timeLabel.setText (timeText (seconds), juce::dontSendNotification);

    if (! seekBarDragging)
        seekBar.setValue (seekBarPosition (seconds, trackLengthSeconds), juce::dontSendNotification);
}

void MainContentComponent::showReadouts()
{
    auto& loudness = chainRunner.getLoudnessMeter();
    shortTermLoudnessLabel.setText (readoutText (loudness.shortTermLoudness.load (std::memory_order_relaxed)),
                                    juce::dontSendNotification);
    truePeakLabel.setText (readoutText (loudness.maxTruePeak.load (std::memory_order_relaxed)), juce::dontSendNotification);
}

//==============================================================================
void MainContentComponent::updateMeters()
{
    const auto now = MeterPixels::fromMeters (chainRunner, softThresholdSlider.getValue(), hardCeilingSlider.getValue());
    repaintMeters (now, meterPixels);
    meterPixels = now;
    meterPixelsComputed = true;
}

void MainContentComponent::repaintMeters (const MeterPixels& now, const MeterPixels& before)
{
    using namespace meters;

    // Level columns: only the span that can have changed, and nothing in lasting silence.
    // Below the lowest bar end every bar fills the column alike.
    bool silentNowAndBefore = true;

    for (int c = 0; c < 2; ++c)
        silentNowAndBefore = silentNowAndBefore && now.peakHold[c] == scalePixels && before.peakHold[c] == scalePixels;

    if (! silentNowAndBefore)
    {
        for (int c = 0; c < 2; ++c)
        {
            const int top = zeroDbY + juce::jmin (now.peakHold[c], before.peakHold[c], now.peak[c], before.peak[c]);
            const int bottom = zeroDbY + markerHeight + juce::jmax (juce::jmax (now.rms[c], before.rms[c]),
                                                                    juce::jmax (now.peakHold[c], before.peakHold[c]));
            repaint (levelColumnX[c], top, levelColumnWidth, bottom - top);
        }
    }

    // Gain-reduction columns and clip strips: small fixed areas, every tick. The columns are
    // repainted down to the deepest point a bar or its hold line can reach.
    for (int c = 0; c < 2; ++c)
    {
        repaint (gainReductionArea (c));
        repaint (clipArea (c));
    }
}

//==============================================================================
void MainContentComponent::checkAudioDevice()
{
    // With no device open nothing is adopted; a device that opens later is adopted here.
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        const auto name = device->getName();
        const double rate = device->getCurrentSampleRate();
        const int blockSize = device->getCurrentBufferSizeSamples();

        if (rate > 0.0 && (name != deviceName || rate != deviceSampleRate || blockSize != deviceBlockSize))
            adoptDevice (name, rate, blockSize);
    }

    deviceLabel.setText (deviceText (deviceName, deviceSampleRate), juce::dontSendNotification);
}

void MainContentComponent::watchAudioDevice()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    // A device chosen after a loss ends its message once it runs.
    if (deviceLossShown && device != nullptr && device->isPlaying())
    {
        deviceLossShown = false;

        if (statusLabel.getText() == deviceStoppedText)
            statusLabel.setText (statusBeforeDeviceLoss, juce::dontSendNotification);
    }

    // Only the platform's devices are watched: the virtual output is ours, and a test that steps
    // it decides itself when its blocks come.
    // A choice in the settings panel that failed can leave no device open at all (the one
    // before it was closed for the change): as lost as one that stopped. Without any device
    // from the start there is nothing to say.
    auto* guarded = dynamic_cast<GuardedAudioDevice*> (device);

    if (guarded != nullptr && guarded->hasStoppedCallingBack())
        audioDeviceLost();
    else if (device == nullptr && ! deviceLossShown && deviceName.isNotEmpty())
        audioDeviceLost();
}

void MainContentComponent::audioDeviceLost()
{
    // Its guard keeps a device that does not answer instead of closing it under its own stuck
    // thread. From here no block reaches this component until a device is chosen again, and
    // the settings panel offers every entry as a choice, the lost one included.
    deviceManager.closeAudioDevice();
    settingsMenu.updateFromDeviceManager();

    stopTransportWhereItIs();

    {
        // Prepared afresh, so that nothing of the last blocks (in the filters, the limiter or the
        // loudness windows) sounds or counts on the next device; that also rests the meters, and
        // the readouts go to rest now rather than at a next block.
        const RealtimeChainRunner::PreparationGuard guard (chainRunner);
        prepareProcessingChain (guard);
        chainRunner.resetLoudnessNow (guard);
    }

    if (! deviceLossShown)
        statusBeforeDeviceLoss = statusLabel.getText();

    deviceLossShown = true;
    statusLabel.setText (deviceStoppedText, juce::dontSendNotification);
}

void MainContentComponent::adoptDevice (const juce::String& name, double sampleRate, int blockSize)
{
    deviceName = name;
    deviceSampleRate = sampleRate;
    deviceBlockSize = blockSize;

    // A band above the new Nyquist frequency is brought down to it (not onto the 10 or 100 Hz
    // grid); nothing else is limited.
    const double nyquist = deviceSampleRate * 0.5;

    for (int band = 0; band < 2; ++band)
    {
        if (parameters.parametricFrequency[band] > nyquist)
        {
            parameters.parametricFrequency[band] = nyquist;
            setParametricFrequencyLabelText (band, nyquist);
        }
    }

    prepareProcessingChain();
}

int MainContentComponent::blockSizeForPreparation() const noexcept
{
    // The block size the device announced; before any announcement the device's own, and
    // without a device a common size (blocks longer than prepared are processed in pieces).
    if (const int announced = samplesPerBlockExpected.load (std::memory_order_relaxed); announced > 0)
        return announced;

    return deviceBlockSize > 0 ? deviceBlockSize : 512;
}

void MainContentComponent::prepareProcessingChain()
{
    const RealtimeChainRunner::PreparationGuard guard (chainRunner);
    prepareProcessingChain (guard);
}

void MainContentComponent::prepareProcessingChain (const RealtimeChainRunner::PreparationGuard& guard)
{
    chainRunner.prepare (guard, currentParameters(), deviceSampleRate, blockSizeForPreparation());
}

ProcessingParameters MainContentComponent::currentParameters() const
{
    ProcessingParameters p;
    parameters.copyActiveMembersTo (p);
    const auto fields = knobFields (p);

    for (int k = 0; k < numKnobs; ++k)
        *fields[(size_t) k] = knobs[(size_t) k]->getValue();

    return p;
}

std::array<double*, MainContentComponent::numKnobs> MainContentComponent::knobFields (ProcessingParameters& p) noexcept
{
    return { &p.masterVolume, &p.softThreshold, &p.limiterRelease, &p.hardCeiling, &p.subBassGain, &p.stereoWidth,
             &p.graphicEqualizerGain[0], &p.graphicEqualizerGain[1], &p.graphicEqualizerGain[2], &p.graphicEqualizerGain[3] };
}

} // namespace tavrel
