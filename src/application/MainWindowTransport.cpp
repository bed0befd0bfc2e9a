// The player: the "Load Track" chooser, dropped files, loading a track into the transport, the
// transport state machine behind Play, Pause and Stop, and seeking.
//
// Everything here runs on the message thread, except the position hand-over at the end. The
// audio thread pulls the transport only inside the chain runner's renderBlock, under its
// try-only preparation guard. The reader source's read position, which the transport reads and
// advances without a lock of its own, is set here only while the guard is held (a load) or
// while no device runs; otherwise a seek is handed to the audio thread, which moves the
// position itself and publishes where it is, so neither thread waits for the other.

#include "application/MainContentComponent.h"

#include "application/SettingsFile.h"
#include "jobs/TrackOpener.h"

namespace tavrel
{

namespace
{
    const juce::String chooserTitle = "Select an audio file...";
    const juce::String chooserPatterns = "*.wav, *.aiff, *.flac, *.mp3, *.ogg";
    constexpr const char* supportedExtensions[] = { ".wav", ".aiff", ".flac", ".mp3", ".ogg" };

    const juce::String tooManyChannelsText = "Error: file must be mono or stereo only";
    const juce::String noSamplesText = "Error: file contains no audio";
    const juce::String notRegularFileText = "Error: not a file that can be read";
    const juce::String tooManyFilesText = "Error: only one audio file may be selected at a time";
    const juce::String unsupportedTypeText = "Error: supported input files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg";

    juce::String refusalText (const OpenedTrack& track)
    {
        switch (track.refusal)
        {
            case OpenedTrack::Refusal::notMonoOrStereo:
                return tooManyChannelsText;

            case OpenedTrack::Refusal::notRegularFile:
                return notRegularFileText;

            case OpenedTrack::Refusal::undecodable:
                return "Error: " + juce::String (track.bitsPerSample) + "-bit "
                       + (track.floatingPoint ? "floating-point " : "") + "samples cannot be read";

            case OpenedTrack::Refusal::none:
            case OpenedTrack::Refusal::unreadable:
            case OpenedTrack::Refusal::noAudio:
                break;
        }

        return noSamplesText;
    }

    bool isSupportedAudioFile (const juce::String& path)
    {
        for (const auto* extension : supportedExtensions)
            if (path.endsWithIgnoreCase (extension))
                return true;

        return false;
    }

    /** Where the chooser opens: the folder of the last track that could be opened; the
        Documents folder without a readable settings file; no folder (the dialog's own
        default) when the file holds none. */
    juce::File chooserStartFolder()
    {
        const auto stored = SettingsFile::readText (SettingsFile::fileSettingsElement,
                                                    SettingsFile::importDirectoryAttribute);

        if (! stored.has_value())
            return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

        return SettingsFile::fileAtAbsolutePath (*stored);
    }
}

//==============================================================================
// Loading

void MainContentComponent::loadTrackButtonClicked()
{
    const auto chosen = Platform::current().browseForFileToOpen (chooserTitle, chooserStartFolder(), chooserPatterns);

    if (chosen != juce::File())
        loadTrack (chosen);
}

void MainContentComponent::loadTrack (const juce::File& file)
{
    // Opened as the jobs open it, so the length shown and played is the one they process.
    auto track = openTrack (formatManager, file);

    if (track.refusal == OpenedTrack::Refusal::unreadable)
        return;

    // The folder is remembered for any file a format can read, even one refused below; a pipe,
    // a device or a folder was never opened, so no format read it.
    if (track.refusal != OpenedTrack::Refusal::notRegularFile)
        SettingsFile::writeText (SettingsFile::fileSettingsElement, SettingsFile::importDirectoryAttribute,
                                 file.getParentDirectory().getFullPathName());

    if (track.refusal != OpenedTrack::Refusal::none)
    {
        statusLabel.setText (refusalText (track), juce::dontSendNotification);
        return;
    }

    const auto numChannels = (int) track.reader->numChannels;
    const double rate = track.reader->sampleRate;
    auto newSource = std::make_unique<juce::AudioFormatReaderSource> (track.reader.release(), true);

    // stop() waits for the audio thread to render a stopped block, which it cannot do while
    // the guard is held: the old track stops first.
    transportSource.stop();

    {
        // From the new source to the prepared chain the audio thread renders silence, so it
        // never runs a chain prepared for another track or not prepared at all.
        const RealtimeChainRunner::PreparationGuard guard (chainRunner);

        transportSource.setSource (newSource.get(), 0, nullptr, rate, 2);
        state.store (NoTrack);
        changeState (Stopped);

        readerSource = std::move (newSource); // the old source goes now, after the transport let go of it
        hasReaderSource.store (true, std::memory_order_release);
        fileNumChannels = numChannels;
        fileSampleRate = rate;
        fileName = file;
        statusLabel.setText (file.getFileName(), juce::dontSendNotification);
        trackLengthSeconds = transportSource.getLengthInSeconds();

        prepareProcessingChain (guard);
    }

    exportTrackButton.setEnabled (true);
    analyzeButton.setEnabled (true);
    seekBar.setEnabled (true);
    timeLabel.setColour (juce::Label::textColourId, juce::Colours::white);
}

//==============================================================================
// Dropped files

bool MainContentComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void MainContentComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (files.size() > 1)
        return;

    if (isSupportedAudioFile (files.isEmpty() ? juce::String() : files[0]))
    {
        veilDragFiles = files;
        fileDragScreen.setVisible (true);
    }
}

void MainContentComponent::fileDragExit (const juce::StringArray&)
{
    fileDragScreen.setVisible (false);
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Whatever else is shown: a drop loads behind any overlay.
    fileDragScreen.setVisible (false);
    launchScreen.setVisible (false);

    if (files.size() > 1)
    {
        statusLabel.setText (tooManyFilesText, juce::dontSendNotification);
        return;
    }

    const auto path = files.isEmpty() ? juce::String() : files[0];

    if (isSupportedAudioFile (path))
        loadTrack (SettingsFile::fileAtAbsolutePath (path));
    else
        statusLabel.setText (unsupportedTypeText, juce::dontSendNotification);
}

bool MainContentComponent::isInterestedInTextDrag (const juce::String&)
{
    return false;
}

void MainContentComponent::textDragExit (const juce::String&)
{
    fileDragScreen.setVisible (false);
}

void MainContentComponent::textDropped (const juce::String&, int, int)
{
    // The peer hands a text drop to the target of a file drag that never ended without asking
    // whether it wants text: that drag is over too. The text itself is of no use here.
    fileDragScreen.setVisible (false);
}

void MainContentComponent::endStaleFileDrag()
{
    if (! fileDragScreen.isVisible())
        return;

    // Not on a mouse move: the framework sends the component under the pointer a move of its
    // own whenever a component is shown or hidden (the veil included), also during a real drag.
    fileDragScreen.setVisible (false);

    // The peer still holds this component as the drag's target; its exit lets it go (and calls
    // fileDragExit), so the next drag enters afresh and shows the veil again.
    if (auto* peer = getPeer())
        peer->handleDragExit ({ veilDragFiles, {}, {} });
}

//==============================================================================
// Transport

void MainContentComponent::changeState (TransportState newState)
{
    if (newState == state.load())
        return;

    state.store (newState);

    switch (newState)
    {
        case Stopped:
            playButton.setEnabled (true);
            pauseButton.setEnabled (false);
            stopButton.setEnabled (false);
            requestSeek (0.0);
            timeLabel.setText (timeText (0.0), juce::dontSendNotification);
            seekBar.setValue (0.0, juce::dontSendNotification);
            break;

        case Starting:
            transportSource.start();
            break;

        case Playing:
            playButton.setEnabled (false);
            pauseButton.setEnabled (true);
            stopButton.setEnabled (true);
            break;

        case Pausing:
        case Stopping:
            transportSource.stop(); // a pause keeps the position
            break;

        case Paused:
            playButton.setEnabled (true);
            pauseButton.setEnabled (false);
            break;

        case NoTrack:
            break;
    }
}

void MainContentComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Several notifications may arrive as one; each reads the transport as it is now.
    if (source != &transportSource)
        return;

    const auto current = state.load();

    if (transportSource.isPlaying())
        changeState (Playing);
    else if (current == Stopping || current == Playing)
        changeState (Stopped);
    else if (current == Pausing)
        changeState (Paused);
}

void MainContentComponent::playButtonClicked()
{
    startPlaying();
}

void MainContentComponent::startPlaying()
{
    // Without a device that runs, the transport would show Playing with a still clock and then
    // set off by itself once a device is chosen: it stays as it is, and the status line keeps
    // saying why.
    if (isAudioRunning())
        changeState (Starting);
}

void MainContentComponent::pauseButtonClicked()
{
    changeState (Pausing);
}

void MainContentComponent::stopButtonClicked()
{
    // Also the stop key's request, which does nothing before a track is loaded. Paused, the
    // transport is already still: it rewinds at once rather than wait for a notification
    // that will not come.
    if (state.load() == NoTrack)
        return;

    changeState (state.load() == Paused ? Stopped : Stopping);
}

void MainContentComponent::playOrPauseRequested()
{
    if (state.load() == NoTrack)
        return;

    if (state.load() == Playing)
        changeState (Pausing);
    else
        startPlaying();
}

//==============================================================================
// Seeking

void MainContentComponent::seekBarDragStarted()
{
    seekBarDragging = true; // the timer leaves the bar alone until the drag ends
}

void MainContentComponent::seekBarDragEnded()
{
    seekBarDragging = false;

    // The transport counts seconds at the device's rate, whatever the file's rate is.
    requestSeek (seekBar.getValue() * juce::jmax (0.0, trackLengthSeconds));
    chainRunner.getLoudnessMeter().loudnessResetRequested.store (true);
}

bool MainContentComponent::isAudioRunning()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}

void MainContentComponent::requestSeek (double seconds)
{
    if (isAudioRunning())
    {
        pendingSeekSeconds.store (seconds);
        return;
    }

    // No audio thread to hand it to: nothing else touches the transport.
    transportSource.setPosition (seconds);
    playbackPositionSeconds.store (seconds);
}

void MainContentComponent::stopTransportWhereItIs()
{
    // For a device that was lost, so nothing else touches the transport: stop() would wait a
    // second for a stopped block that no device renders. Installed afresh, the source stops at
    // once (at its start, so the position is set again). The block rendered here in between,
    // without a source, marks the transport as having stopped, as a device's block would:
    // otherwise the next device would play one more block, fading out, before it goes quiet.
    if (! transportSource.isPlaying())
        return;

    const double seconds = getTransportPosition();
    transportSource.setSource (nullptr);
    juce::AudioBuffer<float> scratch (2, 1);
    transportSource.getNextAudioBlock (juce::AudioSourceChannelInfo (scratch));
    transportSource.setSource (readerSource.get(), 0, nullptr, fileSampleRate, 2);
    pendingSeekSeconds.store (-1.0);
    requestSeek (seconds);
    changeState (Paused);
}

double MainContentComponent::getTransportPosition() const
{
    const double pending = pendingSeekSeconds.load();
    return pending >= 0.0 ? pending : playbackPositionSeconds.load();
}

void MainContentComponent::applyPendingSeek() noexcept
{
    double seconds = pendingSeekSeconds.load();

    if (seconds < 0.0)
        return;

    transportSource.setPosition (seconds);

    // Published before the request is cleared, so the message thread never sees the old
    // position in between; a newer request that arrived meanwhile stays pending.
    playbackPositionSeconds.store (seconds);
    pendingSeekSeconds.compare_exchange_strong (seconds, -1.0);
}

void MainContentComponent::publishPlaybackPosition() noexcept
{
    // The reader source was installed under the preparation guard, which this block holds.
    if (readerSource != nullptr && fileSampleRate > 0.0)
        playbackPositionSeconds.store ((double) readerSource->getNextReadPosition() / fileSampleRate);
}

} // namespace tavrel
