#pragma once

#include "jobs/ExportRender.h"
#include "jobs/JobRun.h"
#include "lookandfeel/ButtonLookAndFeels.h"
#include "lookandfeel/TextLookAndFeels.h"
#include "processing/ProcessingChain.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The export dialog and the export job in one object: an overlay of the main window with a
// settings screen (file name, folder, format, rate, bit depth), a progress screen and an
// outcome screen (completion, or the reason of a failure), and "Export Track Thread", which
// runs renderExport() on what the dialog captured.
//
// Threads. Everything here runs on the message thread except run(). The thread works only
// from what the Export action fixed before starting it (exportSettings, the track, and the
// chain prepared afresh from the parameters captured when the dialog was opened, so every run
// of one opening starts from the same state); it touches no component. It shares jobRun with
// the message thread and publishes its outcome last; the 16 ms timer shows that outcome whole,
// once, on a screen of its own. A new run starts only after the previous thread has ended, and
// nothing ever kills the thread: stops ask and wait.

namespace tavrel
{

class ExportTrack : public juce::Component,
                          public juce::Thread,
                          public juce::Timer
{
public:
    enum class Screen
    {
        settings,
        progress,
        completion,
        failure
    };

    ExportTrack();
    ~ExportTrack() override;

    /** The main component's export action, before begin(): waits until a run that is still
        finishing has ended, then captures what every run of this opening works from (the
        whole parameter set, the track at its own rate, the active slot, the compressor mode). */
    void prepareExport (const ProcessingParameters& parameters, const juce::File& track, double trackSampleRate,
                        AudioProcessingMemory activeMemory, CompressorMode compressorMode);

    /** Fills and shows the settings screen and makes the dialog visible. */
    void begin();

    /** Recomputes the target from the folder and the file name, and the overwrite warning. */
    void filenameTextChanged();

    /** Escape on the main window: a running export is asked to stop and given up to 100 ms (a
        longer block is never cut short: the run ends by itself), then the dialog hides. */
    void cancelAndHide();

    /** For the owner's destructor: a running export is asked to stop, given 100 ms, then waited
        for until it has ended (it removes its temporary file on the way out). */
    void stopAndWait();

    Screen getScreen() const noexcept { return screen; }
    const juce::File& getExportFile() const noexcept { return exportFile; }
    const ExportSettings& getExportSettings() const noexcept { return exportSettings; }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    /** The thread's body: renderExport() on what the Export action fixed. Protected so that a
        test can hold a run back; nothing else derives from this class. */
    void run() override;

private:
    // Owned before everything that draws with them, so they are destroyed last.
    MainButtonLookAndFeel mainButtonLookAndFeel;
    MainComboBoxLookAndFeel mainComboBoxLookAndFeel;
    MainTextEditorLookAndFeel mainTextEditorLookAndFeel;

public:
    /** cancelRequested, finished and progressPercent, shared with the thread. */
    JobRun jobRun;

private:
    void timerCallback() override;

    struct Placement;

    void buildChildren();
    std::vector<Placement> placements();
    void showScreen (Screen newScreen);
    void showOutcome (const JobOutcome& outcome);
    void showProgress();
    void setStatus (const juce::String& title, float titleHeight, const juce::String& detail, const juce::Font& detailFont);

    void formatChanged();
    void setPathClicked();
    void useDefaultClicked();
    void exportClicked();
    void cancelClicked();
    void backClicked();

    ExportFormat selectedFormat() const;
    juce::File targetFromControls() const;
    void setFolder (const juce::File& folder);

    ProcessingChain chain;
    ProcessingParameters capturedParameters;
    ExportSource source;
    juce::File exportFile;
    ExportSettings exportSettings;

    juce::Label titleLabel;
    juce::TextEditor fileNameEditor;
    juce::Label fileNameLabel, exportPathLabel, folderLabel;
    juce::TextButton setPathButton, useDefaultButton;
    juce::ComboBox formatBox;
    juce::Label formatLabel;
    juce::ComboBox sampleRateBox;
    juce::Label sampleRateLabel;
    juce::ComboBox bitDepthBox;
    juce::Label bitDepthLabel;
    juce::TextButton exportButton, settingsCloseButton, cancelButton, backButton, viewFileButton, completionCloseButton;
    juce::Label warningLabel, statusTitleLabel, statusDetailLabel;

    Screen screen = Screen::settings;
    bool useDefaultWanted = false; // the folder is not the Documents folder
    bool outcomeShown = true;      // the last run's outcome has had its screen, or there is none

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTrack)
};

} // namespace tavrel
