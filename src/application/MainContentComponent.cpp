#include "application/MainContentComponent.h"

#include "application/SettingsFile.h"
#include "application/UpdateCheck.h"
#include "platform/VirtualAudioDevice.h"

namespace tavrel
{

MainContentComponent::MainContentComponent()
{
    // The members exist; the controls are set up group by group. The overlays are added right
    // after the menu buttons, so that they lie above every control.
    setUpMenuButtons();
    addOverlays();
    setUpTransportAndStatus();
    setUpMemoryRow();
    setUpFilterControls();
    setUpCompressorRows();
    setUpLimiterControls();
    setUpToneControls();
    setUpReadoutsTitlesAndHelp();

    setSize (windowWidth, windowHeight);

    // WAV (the default), AIFF, FLAC, Ogg Vorbis, the platform's own decoders, MP3.
    formatManager.registerBasicFormats();
    transportSource.addChangeListener (this);

    openAudioDevice();
    startTimer (timerIntervalMs);

    SettingsFile::createDefaultIfMissing();
    recordDeviceFacts();
    handDeviceFactsToSettingsMenu();

    // Synchronous, before the window exists: the platform's fetch has finite time-outs, so a
    // server that never answers delays the window by seconds, not minutes.
    if (UpdateCheck::run (newVersionMenu))
        newVersionMenu.setVisible (true);

    launchScreen.setVisible (true);

    // A settings file that does not parse counts as not accepted.
    const auto accepted = SettingsFile::readInteger (SettingsFile::eulaElement, SettingsFile::userAcceptedAgreementAttribute);

    if (accepted.value_or (0) <= 0)
        eulaScreen.setVisible (true);

    setWantsKeyboardFocus (true);
    addMouseListener (&staleDragEnder, true);
}

MainContentComponent::~MainContentComponent()
{
    // First the jobs, the analysis and then the export: each running thread is asked to stop,
    // given 100 ms, and then waited for until it has ended after its block (never killed), so
    // no job outlives the members it reads. Then the audio: the source is detached (which
    // releases the transport), the player leaves the device and the device closes. Then the
    // members go in reverse order.
    removeMouseListener (&staleDragEnder);
    offlineAnalyzer.stopAndWait();
    exportTrack.stopAndWait();
    stopTimer();
    shutdownAudio();
}

void MainContentComponent::openAudioDevice()
{
    // A real device when one opens, else the virtual output, opened once: setAudioChannels
    // initialises the manager (the default device) and attaches this component as its source,
    // so the fallback only opens the virtual output when nothing else did. The manager's error
    // text is of no use to the user: no device simply means no sound, and the window runs on.
    addVirtualOutputType (deviceManager);
    setAudioChannels (0, 2);
    openVirtualOutputIfNoneOpen (deviceManager, {});
}

void MainContentComponent::handDeviceFactsToSettingsMenu()
{
    // The facts recorded above: without a device, no name and 44100 Hz, as the window keeps.
    settingsMenu.deviceManager = &deviceManager;
    settingsMenu.currentDeviceName = deviceName;
    settingsMenu.currentSampleRate = deviceSampleRate;
}

void MainContentComponent::recordDeviceFacts()
{
    // Without a device the fallbacks stay: no name, 44100 Hz, and no block size yet.
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        deviceName = device->getName();
        deviceSampleRate = device->getCurrentSampleRate();
        deviceBlockSize = device->getCurrentBufferSizeSamples();
    }
}

//==============================================================================
void MainContentComponent::prepareToPlay (int blockSize, double sampleRate)
{
    samplesPerBlockExpected.store (blockSize, std::memory_order_relaxed);
    transportSource.prepareToPlay (blockSize, sampleRate);
}

void MainContentComponent::releaseResources()
{
    transportSource.releaseResources();
}

void MainContentComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& block)
{
    const juce::ScopedNoDenormals noDenormals;

    if (! hasReaderSource.load (std::memory_order_acquire) || state.load (std::memory_order_relaxed) == NoTrack)
    {
        block.clearActiveBufferRegion();
        return;
    }

    chainRunner.renderBlock (block,
                             [this] (const juce::AudioSourceChannelInfo& b)
                             {
                                 applyPendingSeek();
                                 transportSource.getNextAudioBlock (b);
                                 publishPlaybackPosition();
                             },
                             parameters.activeMemory.load (std::memory_order_relaxed),
                             parameters.compressorMode.load (std::memory_order_relaxed));
}

//==============================================================================
void MainContentComponent::resized()
{
    // Fixed pixel bounds, whatever the component's own size. Where a row lists several x
    // positions, its children share y, width and height.
    struct Row
    {
        std::initializer_list<juce::Component*> children;
        std::initializer_list<int> xs;
        int y, width, height;
    };

    const Row rows[] = {
        { { &statusLabel }, { 28 }, 8, 500, 20 },
        { { &deviceLabel }, { 28 }, 28, 500, 16 },
        { { &playButton, &pauseButton, &stopButton }, { 29, 60, 91 }, 60, 23, 23 },
        { { &seekBar }, { 127 }, 62, 773, 22 },
        { { &timeLabel }, { 912 }, 62, 70, 20 },
        { { &loadTrackButton }, { 581 }, 5, 85, 27 },
        { { &exportTrackButton }, { 695 }, 5, 93, 27 },
        { { &analyzeButton, &settingsButton }, { 817, 913 }, 5, 67, 27 },
        { { &memoryLoadButton, &memorySaveButton }, { 19, 62 }, 104, 43, 27 },
        { { &memoryButtons[Bypass], &memoryButtons[MemoryA], &memoryButtons[MemoryB], &memoryButtons[MemoryC],
            &memoryButtons[MemoryD], &memoryButtons[MemoryE], &memoryButtons[MemoryF] },
          { 172, 251, 318, 385, 452, 519, 586 }, 104, 67, 27 },
        { { &memoryCopyButton }, { 750 }, 104, 44, 27 },
        { { &memoryPasteButton }, { 794 }, 104, 46, 27 },
        { { &memoryResetButton }, { 840 }, 104, 47, 27 },
        { { &memoryResetAllButton }, { 920 }, 104, 60, 27 },
        { { &highPassTitleLabel }, { 93 }, 141, 102, 16 },
        { { &parametricTitleLabelA, &parametricTitleLabelB }, { 264, 538 }, 141, 206, 16 },
        { { &highPassEnableButton, &highPassFrequencyLabel }, { 93, 145 }, 160, 50, 18 },
        { { &parametricEnableButton[0], &parametricGainLabel[0], &parametricFrequencyLabel[0], &parametricQLabel[0] },
          { 264, 316, 368, 420 }, 160, 50, 18 },
        { { &parametricEnableButton[1], &parametricGainLabel[1], &parametricFrequencyLabel[1], &parametricQLabel[1] },
          { 538, 590, 642, 694 }, 160, 50, 18 },
        { { &compressorTitleLabel }, { 36 }, 232, 211, 15 },
        { { &compressorModeButtons[0], &compressorModeButtons[1], &compressorModeButtons[2], &compressorModeButtons[3] },
          { 38, 90, 142, 194 }, 260, 50, 22 },
        { { &attackTitleLabel }, { 41 }, 294, 201, 12 },
        { { &compressorAttackButtons[0], &compressorAttackButtons[1], &compressorAttackButtons[2] }, { 39, 108, 177 }, 312, 67, 18 },
        { { &releaseTitleLabel }, { 42 }, 342, 200, 12 },
        { { &compressorReleaseButtons[0], &compressorReleaseButtons[1], &compressorReleaseButtons[2] }, { 40, 109, 178 }, 360, 67, 18 },
        { { &masterVolumeLabel }, { 370 }, 228, 97, 15 },
        { { &masterVolumeSlider }, { 354 }, 254, 131, 138 },
        { { &limiterTitleLabel }, { 592 }, 233, 186, 15 },
        { { &softThresholdLabel }, { 565 }, 259, 87, 12 },
        { { &limiterReleaseLabel }, { 649 }, 259, 68, 12 },
        { { &hardCeilingLabel }, { 718 }, 259, 82, 12 },
        { { &softThresholdSlider, &limiterReleaseSlider, &hardCeilingSlider }, { 581, 656, 731 }, 280, 55, 70 },
        { { &limiterModeButtons[0], &limiterModeButtons[1], &limiterModeButtons[2], &limiterModeButtons[3] },
          { 581, 633, 685, 737 }, 360, 50, 18 },
        { { &subBassLabel }, { 46 }, 437, 87, 15 },
        { { &subBassSlider }, { 36 }, 459, 109, 113 },
        { { &subBassFrequencyLabel }, { 63 }, 578, 57, 16 },
        { { &graphicEqualizerLabels[0], &graphicEqualizerLabels[1], &graphicEqualizerLabels[2], &graphicEqualizerLabels[3] },
          { 247, 342, 437, 532 }, 449, 56, 15 },
        { { &graphicEqualizerSliders[0], &graphicEqualizerSliders[1], &graphicEqualizerSliders[2], &graphicEqualizerSliders[3] },
          { 237, 332, 427, 522 }, 471, 77, 86 },
        { { &crossoverFrequencyLabels[0], &crossoverFrequencyLabels[1], &crossoverFrequencyLabels[2] }, { 295, 390, 484 }, 576, 57, 16 },
        { { &stereoWidthLabel }, { 701 }, 437, 88, 15 },
        { { &stereoWidthSlider }, { 691 }, 459, 109, 113 },
        { { &truePeakLabel }, { 889 }, 161, 49, 17 },
        { { &shortTermLoudnessLabel }, { 876 }, 184, 76, 31 },
        { { &helpLabel }, { 10 }, 612, 875, 16 },
        { { &bypassScreen }, { 9 }, 131, 818, 475 },
        // The full-window overlays reach below the window; only their top rows are seen.
        { { &offlineAnalyzer, &exportTrack, &settingsMenu, &newVersionMenu, &launchScreen, &eulaScreen },
          { 0, 0, 0, 0, 0, 0 }, 0, 1000, 767 },
        { { &fileDragScreen }, { 0 }, 0, 1000, 767 },
    };

    for (const auto& row : rows)
    {
        jassert (row.children.size() == row.xs.size());
        auto x = row.xs.begin();

        for (auto* child : row.children)
            child->setBounds (*x++, row.y, row.width, row.height);
    }
}

} // namespace tavrel
