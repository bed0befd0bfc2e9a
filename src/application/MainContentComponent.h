#pragma once

#include "application/MeterPixels.h"
#include "application/ParameterState.h"
#include "application/overlays/EULA.h"
#include "application/overlays/ExportTrack.h"
#include "application/overlays/LaunchScreen.h"
#include "application/overlays/NewVersionMenu.h"
#include "application/overlays/OfflineAnalyzer.h"
#include "application/overlays/SettingsMenu.h"
#include "application/overlays/VeilScreens.h"
#include "lookandfeel/ButtonLookAndFeels.h"
#include "lookandfeel/KnobLookAndFeels.h"
#include "lookandfeel/SeekBarLookAndFeel.h"
#include "lookandfeel/ToggleLookAndFeels.h"
#include "lookandfeel/TransportLookAndFeels.h"
#include "processing/RealtimeChainRunner.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>

// The main window's content: the audio device (through its AudioAppComponent base), the
// real-time chain, the parameter state, every control of the window, the overlays and the
// jobs.
//
// Construction is the application's start-up: members in declaration order (so the
// look-and-feel objects outlive the controls, and the overlays and jobs go before the chain
// and the device manager), then the controls group by group, the size, the audio formats, the
// audio device, the 16 ms timer, the settings file, the device facts for the settings panel,
// the update check (synchronous: the window waits for it) and the overlays shown at start.
// Destruction stops the jobs, then the audio, then the members go in reverse order.
//
// Threads. The device thread calls getNextAudioBlock(); everything else runs on the message
// thread. They share the chain runner (its own guard and atomics), the transport state, the
// presence of a track, the active slot and the compressor mode, all atomics.
//
// The code is split by concern: MainContentComponent.cpp (construction, audio, shut-down,
// layout), MainWindowControls.cpp (building the controls from tables), MainWindowPainting.cpp
// (panels and meters), MainWindowTimer.cpp (the timer, device adoption, chain preparation),
// MainWindowValueLabels.cpp (the value labels' texts and typed values), MainWindowTransport.cpp
// (track loading, dropped files, the transport), MainWindowMemories.cpp (the parameter slots),
// MainWindowHandlers.cpp (what the other controls do), MainWindowHoverHelp.cpp (the help line).
//
// Tests find every control by its component ID, which is its member name; an array element
// has the index in brackets, as the enumerator's name where the array is indexed by an
// enumeration ("memoryButtons[MemoryA]", "compressorModeButtons[CompressorLow]",
// "limiterModeButtons[LimiterDual]", "compressorAttackButtons[AttackTight]",
// "compressorReleaseButtons[ReleaseSlow]") and as a number otherwise
// ("parametricEnableButton[0]", "graphicEqualizerSliders[3]", "crossoverFrequencyLabels[2]").
// The veils are "bypassScreen" and "fileDragScreen"; the overlays "settingsMenu", "eulaScreen",
// "newVersionMenu" and "launchScreen"; the jobs "exportTrack" and "offlineAnalyzer".

namespace tavrel
{

class MainContentComponent final : public juce::AudioAppComponent,
                                   public juce::ChangeListener,
                                   public juce::FileDragAndDropTarget,
                                   public juce::TextDragAndDropTarget,
                                   public juce::Timer,
                                   public juce::Slider::Listener
{
public:
    static constexpr int windowWidth = 1000;
    static constexpr int windowHeight = 634;
    static constexpr int timerIntervalMs = 16;

    enum TransportState : std::int32_t
    {
        NoTrack = 0,
        Stopped = 1,
        Starting = 2,
        Playing = 3,
        Pausing = 4,
        Paused = 5,
        Stopping = 6
    };

    MainContentComponent();
    ~MainContentComponent() override;

    //==============================================================================
    // Audio (the device calls these)
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override;
    void releaseResources() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void sliderValueChanged (juce::Slider* slider) override;

    // Dropped files: the veil shows while one file of a supported type is dragged over the window.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Text drags: none is wanted. The window's peer keeps the target of a file drag that never
    // ended (its source went away) when a text drag follows, and hands that drag's exit or
    // drop to the same component, taken as a text drag target: so the main component is one,
    // and a text drag's exit or drop ends the file drag that was still shown.
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    /** A file drag whose source went away (no leave, no drop) is over at the first mouse press
        or wheel turn anywhere in the window: while a drag runs, its source holds the pointer
        and the window gets neither. Hides the drop veil and ends the drag in the window's
        peer, so that the next drag starts afresh. Does nothing while the veil is hidden. */
    void endStaleFileDrag();

    /** Opens a track and installs it in the transport, stopped at its start, with the chain
        prepared again. A file that no format reads changes nothing; one with more than two
        channels or without samples, and anything other than a regular file (never opened),
        leave the current track as it was, with a message. The track is opened as the jobs
        open it (openTrack): its length is the audio it holds. */
    void loadTrack (const juce::File& file);

    /** The space key's request: pause while playing, else play (a track must be loaded). */
    void playOrPauseRequested();

    /** The window's keys (MainWindowKeyboard.cpp); every key that arrives is consumed. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** One tick of the 16 ms timer: meters every tick, the time every 3rd, the readouts and
        the help line every 6th, the audio-device check every 60th, starting with the first. */
    void timerCallback() override;

    //==============================================================================
    /** One complete parameter set: the active members and the ten knob values. */
    ProcessingParameters currentParameters() const;

    /** Prepares the whole real-time chain for the adopted device from currentParameters(),
        taking the runner's preparation guard for the call. */
    void prepareProcessingChain();

    /** The same for a caller that already holds the guard (a track load holds it from the
        transport's new source to the prepared chain). */
    void prepareProcessingChain (const RealtimeChainRunner::PreparationGuard& guard);

    //==============================================================================
    // State for the jobs' launchers and for tests (message thread).
    const ParameterState& getParameterState() const noexcept { return parameters; }
    ParameterState& getParameterState() noexcept { return parameters; }
    const RealtimeChainRunner& getChainRunner() const noexcept { return chainRunner; }
    RealtimeChainRunner& getChainRunner() noexcept { return chainRunner; }
    TransportState getTransportState() const noexcept { return state.load (std::memory_order_relaxed); }
    const juce::String& getDeviceName() const noexcept { return deviceName; }
    double getDeviceSampleRate() const noexcept { return deviceSampleRate; }
    int getDeviceBlockSize() const noexcept { return deviceBlockSize; }
    double getTrackLengthSeconds() const noexcept { return trackLengthSeconds; }
    const juce::File& getTrackFile() const noexcept { return fileName; }
    /** Seconds; a seek not yet taken by the audio thread counts as done. */
    double getTransportPosition() const;
    const MeterPixels& getMeterPixels() const noexcept { return meterPixels; }
    const juce::AudioFormatManager& getFormatManager() const noexcept { return formatManager; }
    juce::Point<int> getMousePosition() const noexcept { return mousePosition; }
    /** The help line's fades (a test sets their clock and steps them). */
    FadeAnimator& getHelpAnimator() noexcept { return helpAnimator; }

    /** The time label's text for a transport position: minutes (not wrapped after an hour),
        seconds and milliseconds, "mm:ss:mmm". */
    static juce::String timeText (double seconds);

    /** The seek bar's value for a position: whole seconds over the track length, 0 to 1; 0 when
        the length is unknown or zero. */
    static double seekBarPosition (double seconds, double trackLengthSeconds);

    /** The device label's text: "Audio Device: " + name + ", " + rate in kHz + " kHz". */
    static juce::String deviceText (const juce::String& name, double sampleRate);

    /** A loudness readout: one decimal, no unit, no plus sign. */
    static juce::String readoutText (double value);

private:
    //==============================================================================
    // Construction (MainWindowControls.cpp)
    void setUpMenuButtons();
    void addOverlays();
    void setUpTransportAndStatus();
    void setUpMemoryRow();
    void setUpFilterControls();
    void setUpCompressorRows();
    void setUpLimiterControls();
    void setUpToneControls();
    void setUpReadoutsTitlesAndHelp();
    void openAudioDevice();
    void recordDeviceFacts();
    void handDeviceFactsToSettingsMenu();

    // Builders: one per kind of control.
    struct ButtonRow;
    struct KnobRow;
    struct ValueLabelRow;
    struct ToggleRow;
    void addControl (juce::Component& control, const juce::String& id, bool listenToMouse);
    void setUpButton (const ButtonRow& row);
    void setUpKnob (const KnobRow& row);
    void setUpValueLabel (const ValueLabelRow& row);
    void setUpCaption (juce::Label& label, const juce::String& id, const juce::String& text, juce::Font font);
    void setUpToggleRow (juce::TextButton* buttons, const ToggleRow* rows, int numButtons, int litIndex, bool enabled);

    //==============================================================================
    // Painting (MainWindowPainting.cpp)
    void paintPanels (juce::Graphics& g) const;
    void paintBrackets (juce::Graphics& g) const;
    void paintValueLabelBackgrounds (juce::Graphics& g) const;
    void paintMeters (juce::Graphics& g) const;
    void paintGainReductionPair (juce::Graphics& g, int x, int channel, bool soft) const;

    //==============================================================================
    // Timer (MainWindowTimer.cpp)
    void checkAudioDevice();
    void watchAudioDevice();
    void audioDeviceLost();
    void adoptDevice (const juce::String& name, double sampleRate, int blockSize);
    void showTransportPosition (bool updateTimeLabel);
    void showReadouts();
    void updateMeters();
    void repaintMeters (const MeterPixels& now, const MeterPixels& before);
    int blockSizeForPreparation() const noexcept;

    //==============================================================================
    // Parameter files (MainWindowParameterFiles.cpp)
    void applyLoadedParameters (const ProcessingParameters& loaded);
    void setActiveMemoryCaption (const juce::String& caption);

    //==============================================================================
    // Keys (MainWindowKeyboard.cpp)
    bool isOverlayShown() const;
    void closeFirstShownOverlay();

    //==============================================================================
    // Hover help (MainWindowHoverHelp.cpp)
    void updateHelpLabel();
    juce::String helpTextAt (juce::Point<int> position) const; // empty where nothing is explained

    //==============================================================================
    // Value label texts (MainWindowValueLabels.cpp)
    void setHighPassFrequencyLabelText (double frequency);
    void setParametricGainLabelText (int band, double gain);
    void setParametricFrequencyLabelText (int band, double frequency);
    void setParametricQLabelText (int band, double q);
    void setColourAndFeelFrequencyText (double frequency);
    void setGraphicEqualizerCrossoverFrequencyText (int point, double frequency);

    //==============================================================================
    // Track loading and transport (MainWindowTransport.cpp)
    void changeState (TransportState newState);
    void seekBarDragStarted();
    void seekBarDragEnded();
    void startPlaying();
    void requestSeek (double seconds);
    void stopTransportWhereItIs();
    void applyPendingSeek() noexcept;
    void publishPlaybackPosition() noexcept;
    bool isAudioRunning();

    //==============================================================================
    // Parameter slots (MainWindowMemories.cpp)
    void storeActiveToMemory (AudioProcessingMemory slot);
    void restoreActiveFromMemory (AudioProcessingMemory slot);
    void updateParametricFilters();
    void setMemoryCaptionToLetter (AudioProcessingMemory slot);
    void setMemoryEditButtonsEnabled (bool enabled);
    void lightMemoryButton (AudioProcessingMemory slot); // the slot's button lit, Bypass and A to F

    //==============================================================================
    // Typed values (MainWindowValueLabels.cpp)
    void highPassFrequencyLabelTextChanged();
    void parametricGainLabelTextChanged (int band);
    void parametricFrequencyLabelTextChanged (int band);
    void parametricQLabelTextChanged (int band);
    void subBassFrequencyLabelTextChanged();
    void graphicEqualizerCrossoverFrequencyLabelTextChanged (int point);
    void applyPeakBand (int band, ParametricFilterMode mode);

    /** One of the eleven value labels: the member it edits, its grid and limits, the filter
        switch it belongs to, and how a stored value reaches the chain and the label. Typed
        values and wheel steps both end in commitValue(). */
    struct ValueField
    {
        enum class Grid { wholeHertz, tenths, frequency };

        juce::Label& label;
        Grid grid;
        double& stored;
        double lower, upper;
        const ParametricFilterMode* filterSwitch; // nullptr: the label always edits
        std::function<void()> apply;             // the chain, from the stored value
        std::function<void()> show;              // the label, from the stored value

        /** Halves upward; a frequency's step (10 or 100 Hz) chosen from gridReference. */
        double roundToGrid (double x, double gridReference) const;
    };

    static constexpr int highPassField = 0, firstBandField = 1, firstCrossoverField = 7, subBassField = 10,
                         numValueFields = 11;
    ValueField valueField (int index);
    void commitValue (const ValueField& field, double value);
    void valueTyped (int index);

    //==============================================================================
    // What the controls do (MainWindowHandlers.cpp and the files above)
    void loadTrackButtonClicked();
    void exportTrackButtonClicked();
    void offlineAnalyzerButtonClicked();
    void settingsButtonClicked();
    void playButtonClicked();
    void pauseButtonClicked();
    void stopButtonClicked(); // also the stop key's request
    void memoryLoadButtonClicked();
    void memorySaveButtonClicked();
    void memoryResetAllButtonClicked();
    void memoryCopyButtonClicked();
    void memoryPasteButtonClicked();
    void memoryResetButtonClicked();
    void audioProcessingMemoryBypassButtonClicked();
    void audioProcessingMemoryButtonClicked (AudioProcessingMemory memory); // A to F
    void highPassEnableButtonClicked();
    void parametricEnableButtonClicked (int band);
    void enableHighPassFilter();
    void disableHighPassFilter();
    void enableParametricFilter (int band);
    void disableParametricFilter (int band);
    void switchHighPassFilter (ParametricFilterMode mode);
    void switchParametricFilter (int band, ParametricFilterMode mode);
    void compressorModeButtonClicked (CompressorMode mode);
    void compressorAttackButtonClicked (CompressorAttack attack);
    void compressorReleaseButtonClicked (CompressorRelease release);
    void limiterModeButtonClicked (LimiterMode mode);
    void limiterThresholdChanged();
    void subBassSliderValueChanged();
    void stereoWidthSliderValueChanged();
    void updateSubBassFilter();

    //==============================================================================
    // Hover help
    juce::Point<int> mousePosition;
    juce::Point<int> lastHelpMousePosition; // where the last update that got past the checks looked

    // Track
    double trackLengthSeconds = -1.0;
    double fileSampleRate = 44100.0;
    int fileNumChannels = 2;
    std::atomic<int> samplesPerBlockExpected { 0 }; // set by prepareToPlay
    juce::File fileName;

    // The device the chain is prepared for (written at construction and by the device check).
    double deviceSampleRate = 44100.0;
    juce::String deviceName;
    int deviceBlockSize = 0;

    // A lost device's message in the status line, and the text it replaced, shown again once a
    // device runs.
    bool deviceLossShown = false;
    juce::String statusBeforeDeviceLoss;

    // Meter pixel values of the last tick (the runner holds the meter values themselves);
    // until the first tick there are none, and no level bars are drawn.
    MeterPixels meterPixels;
    bool meterPixelsComputed = false;

    // Audio files and the transport. Declared in this order so the transport goes before the
    // reader source it reads, and the reader source before the format that made its reader.
    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::atomic<bool> hasReaderSource { false }; // the callback's view of readerSource: while false
                                                 // it clears the block and touches nothing else
    juce::AudioTransportSource transportSource;
    std::atomic<TransportState> state { NoTrack };

    // The playback position. The reader's position is a plain field that the transport reads
    // and advances on the audio thread without a lock, so while a device runs only the audio
    // thread moves or reads it: the message thread asks for a seek (taken at the start of the
    // next block) and reads the position published after each block.
    std::atomic<double> pendingSeekSeconds { -1.0 }; // negative: none
    std::atomic<double> playbackPositionSeconds { 0.0 };

    // The real-time chain with its meters, clip indicators and loudness meter.
    RealtimeChainRunner chainRunner;

    // Overlays and jobs, each hidden until shown, constructed in this order (their stacking is
    // addOverlays()'s). Destroyed before the chain and the device manager; the destructor has
    // ended the jobs' threads before any member goes.
    BypassScreen bypassScreen;
    FileDragScreen fileDragScreen;
    ExportTrack exportTrack;
    SettingsMenu settingsMenu;
    EULA eulaScreen;
    NewVersionMenu newVersionMenu;
    LaunchScreen launchScreen;
    OfflineAnalyzer offlineAnalyzer;

    // The active parameters (without the knob values, which the knobs hold) and the nine slots.
    ParameterState parameters;

    // Looks, declared before the controls that use them.
    MainMenuButtonLookAndFeel mainMenuButtonLook;
    PlayLookAndFeel playLook;
    PauseLookAndFeel pauseLook;
    StopLookAndFeel stopLook;
    SeekBarLookAndFeel seekBarLook;
    BypassButtonLookAndFeel bypassButtonLook;
    MemoryButtonLookAndFeel memoryButtonLook;
    ParametricEnableButtonLookAndFeel parametricEnableButtonLook;
    LeftToggleButtonLookAndFeel leftToggleButtonLook;
    ToggleButtonLookAndFeel toggleButtonLook;
    RightToggleButtonLookAndFeel rightToggleButtonLook;
    TinySliderLookAndFeel tinySliderLook;
    MediumSliderLookAndFeel mediumSliderLook;
    LargeSliderLookAndFeel largeSliderLook;
    GiantSliderLookAndFeel giantSliderLook;

    // Controls.
    juce::TextButton loadTrackButton, exportTrackButton;
    juce::TextButton playButton, pauseButton, stopButton;
    juce::Slider seekBar;
    juce::Label timeLabel, statusLabel, deviceLabel;
    juce::TextButton memoryButtons[numAudioProcessingMemories];
    juce::TextButton memoryLoadButton, memorySaveButton, memoryCopyButton, memoryPasteButton,
                     memoryResetButton, memoryResetAllButton;
    juce::TextButton highPassEnableButton;
    juce::Label highPassFrequencyLabel;
    juce::TextButton parametricEnableButton[2];
    juce::Label parametricGainLabel[2], parametricFrequencyLabel[2], parametricQLabel[2];
    juce::TextButton compressorModeButtons[4], compressorAttackButtons[3], compressorReleaseButtons[3];
    juce::Slider masterVolumeSlider;
    juce::Label masterVolumeLabel;
    juce::TextButton limiterModeButtons[4];
    juce::Slider softThresholdSlider;
    juce::Label softThresholdLabel;
    juce::Slider limiterReleaseSlider;
    juce::Label limiterReleaseLabel;
    juce::Slider hardCeilingSlider;
    juce::Label hardCeilingLabel;
    juce::Slider subBassSlider;
    juce::Label subBassLabel, subBassFrequencyLabel;
    juce::Slider graphicEqualizerSliders[4];
    juce::Label graphicEqualizerLabels[4];
    juce::Label crossoverFrequencyLabels[3];
    juce::Slider stereoWidthSlider;
    juce::Label stereoWidthLabel;

    // The ten knobs in the order of the knob fields of ProcessingParameters (and of a restore).
    static constexpr int numKnobs = 10;
    const std::array<juce::Slider*, numKnobs> knobs { &masterVolumeSlider, &softThresholdSlider, &limiterReleaseSlider,
                                                      &hardCeilingSlider, &subBassSlider, &stereoWidthSlider,
                                                      &graphicEqualizerSliders[0], &graphicEqualizerSliders[1],
                                                      &graphicEqualizerSliders[2], &graphicEqualizerSliders[3] };
    static std::array<double*, numKnobs> knobFields (ProcessingParameters& p) noexcept;
    juce::Label limiterTitleLabel, compressorTitleLabel, attackTitleLabel, releaseTitleLabel,
                highPassTitleLabel, parametricTitleLabelA, parametricTitleLabelB;
    juce::Label truePeakLabel, shortTermLoudnessLabel;
    juce::TextButton settingsButton, analyzeButton;
    juce::Label helpLabel;
    bool seekBarDragging = false;

    // Dropped files: the paths of the drag that showed the veil, and a listener to every press
    // and wheel turn in the window (the overlays' included), which ends a drag left behind.
    struct StaleDragEnder final : juce::MouseListener
    {
        explicit StaleDragEnder (MainContentComponent& c) : owner (c) {}
        void mouseDown (const juce::MouseEvent&) override { owner.endStaleFileDrag(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { owner.endStaleFileDrag(); }
        MainContentComponent& owner;
    };

    juce::StringArray veilDragFiles;
    StaleDragEnder staleDragEnder { *this };

    // Help line.
    FadeAnimator helpAnimator;
    int helpFadeTimeMs = 500;
    bool helpLabelShown = false; // a fade-in was started or kept; false after a fade-out

    // Per-component counters: the timer's tick within its 60-tick cycle, and whether a paint
    // has finished (the very first paint draws no level bars).
    int timerTick = 0;
    bool hasPainted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

} // namespace tavrel
