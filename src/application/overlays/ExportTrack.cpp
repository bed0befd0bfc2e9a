/*
 * Runs the export dialog and its background render. It builds every child once, then shows one
 * screen at a time from a single placement table of position, size and a bit mask of screens.
 * prepareExport() captures the parameters and track, and begin() fills the settings screen.
 * exportClicked() checks the extension, waits for any earlier thread, resets jobRun, fixes
 * exportSettings, prepares the chain and starts the thread. run() publishes one outcome into
 * jobRun, and the 16 ms timer polls jobRun for that outcome or for the progress percent. jobRun
 * and the outcomeShown flag are the only hand-off between the two threads.
 */
#include "application/overlays/ExportTrack.h"

#include "application/NumberText.h"
#include "application/SettingsFile.h"
#include "application/overlays/OverlayControls.h"
#include "application/overlays/SettingsMenu.h"
#include "jobs/OfflineBlockLoop.h"
#include "lookandfeel/Colours.h"
#include "platform/Platform.h"

#include <limits>

namespace tavrel
{

namespace
{
    // Polls about 62 times a second for progress and for a published outcome.
    constexpr int timerIntervalMs = 16;
    constexpr int stopWaitMs = 100;

    // Index is the combo-box id minus one: exportClicked() reads sampleRates[rateId - 1], so id 2
    // gives 48000.0.
    constexpr double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 }; // item ids 1 to 6
    constexpr int bitDepths[] = { 16, 24, 32 };                                                     // item ids 1 to 3
    // Id 3 is the "32 bit" entry, which formatChanged() disables for AIFF and FLAC.
    constexpr int floatBitDepthId = 3;
    // Id 2 is "24 bit", the fallback when 32 bit stops being allowed.
    constexpr int defaultIntegerBitDepthId = 2;

    // Which screens show a child.
    enum : int
    {
        // Each value is 1 shifted by a Screen's position (settings 0, progress 1, completion 2,
        // failure 3), so this order must follow the Screen enum.
        onSettings = 1,
        onProgress = 2,
        onCompletion = 4,
        onFailure = 8
    };

    int screenBit (ExportTrack::Screen screen)
    {
        // For example, Screen::completion is 2 and gives bit 4, onCompletion.
        return 1 << (int) screen;
    }

    juce::String baseExtension (ExportFormat format)
    {
        // Any format other than AIFF or FLAC is treated as WAV.
        return format == ExportAiff ? "aiff" : format == ExportFlac ? "flac" : "wav";
    }

    /** ".wav" for WAV, ".aiff" for AIFF, ".flac" for FLAC. */
    juce::String extensionOf (ExportFormat format)
    {
        return "." + baseExtension (format);
    }

    /** The three spellings a format accepts: all lower case, capitalised, all upper case. */
    bool extensionFitsFormat (const juce::String& extension, ExportFormat format)
    {
        const auto base = baseExtension (format);
        // "flac" gives "Flac", so ".flac", ".Flac" and ".FLAC" pass, while a mixed spelling such
        // as ".fLaC" does not.
        const auto capitalised = base.substring (0, 1).toUpperCase() + base.substring (1);
        return extension == "." + base || extension == "." + capitalised || extension == "." + base.toUpperCase();
    }

    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    bool isDocumentsFolder (const juce::String& path)
    {
        // A plain case-insensitive text comparison of full paths, so a differently spelled path to
        // the same folder counts as not the Documents folder.
        return path.equalsIgnoreCase (documentsFolder().getFullPathName());
    }
}

//==============================================================================
ExportTrack::ExportTrack()
    : juce::Thread ("Export Track Thread")
{
    // Children must exist before showScreen() walks placements() and sets their visibility.
    buildChildren();
    showScreen (Screen::settings);
    // The timer runs for the object's whole life; timerCallback() does nothing while the dialog is
    // hidden.
    startTimer (timerIntervalMs);
}

ExportTrack::~ExportTrack()
{
    // The run works with the members below: it has to end before any of them goes. The owner
    // normally did this already.
    stopAndWait();
}

void ExportTrack::stopAndWait()
{
    stopAndWaitUntilEnded (*this, jobRun.cancelRequested, stopWaitMs);
}

void ExportTrack::buildChildren()
{
    // Labels and buttons are added visible, as in every overlay; the constructor's showScreen()
    // then leaves only the settings screen's children shown.
    overlay::addLabel (*this, titleLabel, "Export Track", juce::Justification::centred, "titleLabel");
    overlay::addLabel (*this, fileNameLabel, "Filename", juce::Justification::right, "fileNameLabel");
    overlay::addLabel (*this, exportPathLabel, "Export Path", juce::Justification::right, "exportPathLabel");
    // Empty until setFolder() writes the folder path into it.
    overlay::addLabel (*this, folderLabel, {}, juce::Justification::left, "folderLabel");
    overlay::addLabel (*this, formatLabel, "Format", juce::Justification::right, "formatLabel");
    overlay::addLabel (*this, sampleRateLabel, "Sample Rate", juce::Justification::right, "sampleRateLabel");
    overlay::addLabel (*this, bitDepthLabel, "Bit Depth", juce::Justification::right, "bitDepthLabel");
    overlay::addLabel (*this, warningLabel, {}, juce::Justification::centred, "warningLabel");
    overlay::addLabel (*this, statusTitleLabel, {}, juce::Justification::centred, "statusTitleLabel");
    overlay::addLabel (*this, statusDetailLabel, {}, juce::Justification::centred, "statusDetailLabel");
    titleLabel.setFont (juce::Font (18.0f));
    folderLabel.setFont (juce::Font (12.5f));
    folderLabel.setColour (juce::Label::textColourId, colourOf ("FFFFFFFF"));
    warningLabel.setColour (juce::Label::textColourId, colourOf (RED_COLOUR));

    fileNameEditor.setComponentID ("fileNameEditor");
    fileNameEditor.setMultiLine (false);
    fileNameEditor.setColour (juce::TextEditor::backgroundColourId, colourOf (TEXT_EDITOR_BACKGROUND_COLOUR));
    fileNameEditor.setColour (juce::TextEditor::outlineColourId, colourOf (TEXT_EDITOR_OUTLINE_COLOUR));
    fileNameEditor.setColour (juce::TextEditor::focusedOutlineColourId, colourOf (TEXT_EDITOR_OUTLINE_COLOUR));
    fileNameEditor.setLookAndFeel (&mainTextEditorLookAndFeel);
    fileNameEditor.onTextChange = [this] { filenameTextChanged(); };
    // addChildComponent adds the editor hidden; showScreen() decides its visibility like every
    // other child.
    addChildComponent (fileNameEditor);

    const auto hide = [this] { setVisible (false); };
    overlay::addButton (*this, setPathButton, "Set path...", mainButtonLookAndFeel, [this] { setPathClicked(); }, "setPathButton");
    overlay::addButton (*this, useDefaultButton, "Use Default", mainButtonLookAndFeel, [this] { useDefaultClicked(); }, "useDefaultButton");
    overlay::addButton (*this, exportButton, "Export", mainButtonLookAndFeel, [this] { exportClicked(); }, "exportButton");
    overlay::addButton (*this, settingsCloseButton, "Close", mainButtonLookAndFeel, hide, "settingsCloseButton");
    overlay::addButton (*this, cancelButton, "Cancel", mainButtonLookAndFeel, [this] { cancelClicked(); }, "cancelButton");
    overlay::addButton (*this, backButton, "Back", mainButtonLookAndFeel, [this] { backClicked(); }, "backButton");
    overlay::addButton (*this, viewFileButton, "View File", mainButtonLookAndFeel,
                        [this] { Platform::current().revealFile (exportSettings.targetFile); }, "viewFileButton");
    overlay::addButton (*this, completionCloseButton, "Close", mainButtonLookAndFeel, hide, "completionCloseButton");

    const auto addBox = [this] (juce::ComboBox& box, const char* id, const juce::StringArray& items, int selectedId)
    {
        box.setComponentID (id);
        // Item ids start at 1, so each id is the item's index plus one.
        box.addItemList (items, 1);
        box.setSelectedId (selectedId, juce::dontSendNotification);
        box.setColour (juce::ComboBox::backgroundColourId, colourOf (PARAMETRIC_OFF_BACKGROUND_COLOUR));
        box.setColour (juce::ComboBox::outlineColourId, colourOf (PARAMETRIC_OFF_BACKGROUND_COLOUR));
        box.setLookAndFeel (&mainComboBoxLookAndFeel);
        addChildComponent (box);
    };

    // The box ids double as ExportFormat values, here and in selectedFormat(), so WAV, AIFF and
    // FLAC must be ids ExportWav, ExportAiff and ExportFlac in that order.
    addBox (formatBox, "formatBox", { "WAV", "AIFF", "FLAC" }, ExportWav);
    // Id 2 is 48 kHz; begin() then replaces it with the track's own rate when that rate is in the
    // list.
    addBox (sampleRateBox, "sampleRateBox", { "44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz" }, 2);
    addBox (bitDepthBox, "bitDepthBox", { "16 bit", "24 bit", "32 bit" }, 1);
    formatBox.onChange = [this] { formatChanged(); };

    // The WAV state, set here at once rather than by an announcement of the first selection
    // arriving later, when it would cut a proposed name at its first dot.
    sampleRateLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    bitDepthLabel.setColour (juce::Label::textColourId, juce::Colours::white);
}

//==============================================================================
// Screens and layout

namespace
{
    // No real offset reaches the smallest int, so it can serve as the marker.
    constexpr int centredX = std::numeric_limits<int>::min(); // x of a child in the middle of the row
}

// One row of the layout table; screens is an OR of the on* bits.
struct ExportTrack::Placement
{
    juce::Component* child;
    int x, y, width, height; // x from the dialog's centre, or centredX
    int screens;
};

// Rebuilt on each call because the Back button's x depends on the current screen.
std::vector<ExportTrack::Placement> ExportTrack::placements()
{
    // On the completion screen Back leads a row of three; alone on the failure screen it sits
    // in the middle, as Cancel does on the progress screen.
    const int backX = screen == Screen::failure ? centredX : -133;

    // Only children listed here are shown, hidden and positioned by showScreen() and resized().
    return {
        { &titleLabel, -150, 140, 300, 22, onSettings },
        { &fileNameLabel, -250, 195, 100, 22, onSettings },
        { &fileNameEditor, -140, 195, 310, 22, onSettings },
        { &exportPathLabel, -350, 225, 200, 22, onSettings },
        { &folderLabel, -144, 225, 450, 22, onSettings },
        { &setPathButton, -140, 255, 75, 22, onSettings },
        { &useDefaultButton, -60, 255, 75, 22, onSettings }, // and only away from the Documents folder
        { &formatLabel, -250, 300, 100, 22, onSettings },
        { &formatBox, -140, 300, 110, 22, onSettings },
        { &sampleRateLabel, -250, 330, 100, 22, onSettings },
        { &sampleRateBox, -140, 330, 110, 22, onSettings },
        { &bitDepthLabel, -50, 330, 100, 22, onSettings },
        { &bitDepthBox, 60, 330, 110, 22, onSettings },
        { &exportButton, -88, 390, 85, 22, onSettings },
        { &settingsCloseButton, 3, 390, 85, 22, onSettings },
        { &cancelButton, centredX, 360, 85, 22, onProgress },
        { &backButton, backX, 360, 85, 22, onCompletion | onFailure },
        { &viewFileButton, -41, 360, 85, 22, onCompletion },
        { &completionCloseButton, 51, 360, 85, 22, onCompletion },
        { &warningLabel, -300, 430, 600, 60, onSettings },
        { &statusTitleLabel, -250, 160, 500, 100, onProgress | onCompletion | onFailure },
        { &statusDetailLabel, -450, 235, 900, 100, onProgress | onCompletion | onFailure },
    };
}

void ExportTrack::resized()
{
    const int cx = getWidth() / 2;

    for (const auto& p : placements())
        p.child->setBounds (p.x == centredX ? (getWidth() - p.width) / 2 : cx + p.x, p.y, p.width, p.height);
}

void ExportTrack::showScreen (Screen newScreen)
{
    // Set before placements() is called, so backX reflects the new screen.
    screen = newScreen;

    for (const auto& p : placements())
        p.child->setVisible ((p.screens & screenBit (newScreen)) != 0 && (p.child != &useDefaultButton || useDefaultWanted));

    // Back moves between completion and failure, so the bounds are recomputed after each switch.
    resized();
}

void ExportTrack::setStatus (const juce::String& title, float titleHeight, const juce::String& detail, const juce::Font& detailFont)
{
    statusTitleLabel.setFont (juce::Font (titleHeight));
    statusTitleLabel.setText (title, juce::dontSendNotification);
    statusDetailLabel.setFont (detailFont);
    // The colour is reset on every call, so later text stays white whatever was set before.
    statusDetailLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    statusDetailLabel.setText (detail, juce::dontSendNotification);
}

void ExportTrack::showOutcome (const JobOutcome& outcome)
{
    const juce::Font detailFont ("Arial", 17.0f, juce::Font::plain);

    switch (outcome.kind)
    {
        case JobOutcome::Kind::completed:
            showScreen (Screen::completion);
            // On success the detail is the written file's full path, in italics.
            setStatus ("Track Export Complete!", 18.0f, exportSettings.targetFile.getFullPathName(),
                       detailFont.withStyle (juce::Font::italic));
            break;

        case JobOutcome::Kind::failed:
            showScreen (Screen::failure);
            setStatus ("Track Export Failed", 18.0f, outcome.reason, detailFont);
            break;

        case JobOutcome::Kind::cancelled:
            // Cancel and Escape have left the progress screen already; a stop from elsewhere
            // lands on the settings screen too.
            if (screen == Screen::progress)
                begin();

            break;
    }
}

void ExportTrack::showProgress()
{
    // The progress screen uses a 25-point detail font, overriding the one setStatus() chose.
    statusDetailLabel.setFont (juce::Font (25.0f));
    statusDetailLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    statusDetailLabel.setText (progressText (jobRun.progressPercent.load()), juce::dontSendNotification);
}

void ExportTrack::timerCallback()
{
    // While hidden, an outcome is left unread; prepareExport() later discards it by setting
    // outcomeShown.
    if (! isVisible())
        return;

    // An outcome is shown once and whole, also one that arrived after a late Cancel.
    if (! outcomeShown)
    {
        if (const auto outcome = jobRun.getOutcome())
        {
            // Set before showing, so a later tick never shows the same outcome again.
            outcomeShown = true;
            showOutcome (*outcome);
            return;
        }
    }

    if (screen == Screen::progress)
        showProgress();
}

void ExportTrack::paint (juce::Graphics& g)
{
    // 90% opacity lets the main window show faintly behind the dialog.
    g.fillAll (colourOf (APP_BACKGROUND_COLOUR).withAlpha (0.9f));
}

//==============================================================================
// Opening and the settings screen

void ExportTrack::prepareExport (const ProcessingParameters& parameters, const juce::File& track, double trackSampleRate,
                                 AudioProcessingMemory activeMemory, CompressorMode compressorMode)
{
    // Blocks the message thread until any earlier run has ended, so the captures below never
    // change under a running thread.
    waitUntilEnded (*this);
    jobRun.resetForNewRun(); // an outcome of an earlier opening is not shown any more
    // The timer ignores outcomes until exportClicked() clears this flag for a new run.
    outcomeShown = true;
    capturedParameters = parameters;
    source = { track, trackSampleRate, activeMemory, compressorMode };
}

void ExportTrack::begin()
{
    jobRun.finished.store (false);
    showScreen (Screen::settings);

    // For example, "song.wav" with FLAC selected proposes "song_mastered.flac"; the format box
    // keeps its selection between openings.
    const auto proposedName = source.sourceFile.getFileNameWithoutExtension() + "_mastered" + extensionOf (selectedFormat());
    fileNameEditor.setText (proposedName, true);

    auto folder = SettingsMenu::readExportPathFromSettingsFile();

    if (! folder.isDirectory())
        folder.createDirectory(); // a failure shows later, as the export's reason

    setFolder (folder);

    // Matching is exact: a 96000 Hz track selects id 4, and a 22050 Hz track falls back to id 1.
    int rateId = 1; // any other rate: 44.1 kHz

    for (int i = 0; i < (int) std::size (sampleRates); ++i)
        if (source.sourceSampleRate == sampleRates[i])
            rateId = i + 1;

    sampleRateBox.setSelectedId (rateId, juce::dontSendNotification);
    warningLabel.setText ({}, juce::dontSendNotification);
    // Recomputes the target and the overwrite warning now that both the folder and the name are in
    // place.
    filenameTextChanged();
    resized();
    setVisible (true);
}

void ExportTrack::setFolder (const juce::File& folder)
{
    folderLabel.setText (folder.getFullPathName(), juce::dontSendNotification);
    useDefaultWanted = ! isDocumentsFolder (folder.getFullPathName());
    // Only shown on the settings screen; showScreen() applies the same rule whenever the screen
    // changes.
    useDefaultButton.setVisible (screen == Screen::settings && useDefaultWanted);
}

ExportFormat ExportTrack::selectedFormat() const
{
    const int id = formatBox.getSelectedId();
    // Any other id, including 0 when nothing is selected, maps to WAV.
    return id == ExportAiff || id == ExportFlac ? (ExportFormat) id : ExportWav;
}

juce::File ExportTrack::targetFromControls() const
{
    // The label holds a path as the settings file does.
    const auto folder = SettingsFile::fileAtAbsolutePath (folderLabel.getText());
    // An empty File here means no target, and filenameTextChanged() then shows no warning.
    return folder == juce::File() ? juce::File() : folder.getChildFile (fileNameEditor.getText());
}

void ExportTrack::filenameTextChanged()
{
    exportFile = targetFromControls();
    // exists() is also true for a directory of that name, which likewise triggers the warning.
    const bool taken = exportFile.getFullPathName().isNotEmpty() && exportFile.exists();
    warningLabel.setText (taken ? "Warning: " + fileNameEditor.getText() + " already exists\nand will be overwritten" : juce::String(),
                          juce::dontSendNotification);
}

void ExportTrack::formatChanged()
{
    const auto format = selectedFormat();
    const bool floatAllowed = format == ExportWav; // the AIFF and FLAC writers take no 32-bit samples
    bitDepthBox.setItemEnabled (floatBitDepthId, floatAllowed);

    // For example, WAV at 32 bit switched to FLAC drops to 24 bit.
    if (! floatAllowed && bitDepthBox.getSelectedId() == floatBitDepthId)
        bitDepthBox.setSelectedId (defaultIntegerBitDepthId, juce::dontSendNotification);

    sampleRateLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    bitDepthLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    // Everything from the first dot is replaced: "song_mastered.wav" becomes "song_mastered.aiff"
    // when AIFF is chosen.
    fileNameEditor.setText (fileNameEditor.getText().upToFirstOccurrenceOf (".", false, false) + extensionOf (format), true);
}

void ExportTrack::setPathClicked()
{
    const auto chosen = Platform::current().browseForDirectory ("Choose export directory...",
                                                                     SettingsMenu::readExportPathFromSettingsFile());

    // An empty File means the browser was dismissed; the folder and the settings file stay as they
    // were.
    if (chosen != juce::File())
    {
        setFolder (chosen);
        SettingsMenu::saveExportPathToSettingsFile (chosen.getFullPathName());
    }

    // Runs whether or not a folder was chosen, so the warning always matches the current controls.
    filenameTextChanged();
}

void ExportTrack::useDefaultClicked()
{
    const auto documents = documentsFolder();

    if (! documents.isDirectory())
        documents.createDirectory();

    SettingsMenu::saveExportPathToSettingsFile (documents.getFullPathName());
    setFolder (documents);
    filenameTextChanged();
}

//==============================================================================
// Running

void ExportTrack::exportClicked()
{
    exportFile = targetFromControls();
    const auto format = selectedFormat();

    // For example, "song.mp3" with WAV selected shows the error suggesting "song.wav" and returns
    // before jobRun or the thread is touched.
    if (! extensionFitsFormat (exportFile.getFileExtension(), format))
    {
        warningLabel.setText ("Error: File extension is incorrect and/or doesn't match export file type.\nDid you mean to use "
                                  + exportFile.getFileNameWithoutExtension() + extensionOf (format) + "?",
                              juce::dontSendNotification);
        return;
    }

    // A cancelled run finishes its block first; the next run never overlaps it.
    waitUntilEnded (*this);
    jobRun.resetForNewRun();
    // Lets the timer show this run's outcome once it is published.
    outcomeShown = false;

    // Clamping keeps the array index in range: an unselected box (id 0) uses id 1, and bit-depth
    // id 2 gives 24.
    const int bitsId = juce::jlimit (1, (int) std::size (bitDepths), bitDepthBox.getSelectedId());
    const int rateId = juce::jlimit (1, (int) std::size (sampleRates), sampleRateBox.getSelectedId());
    // Fixed here on the message thread; the thread reads only this copy, never the controls.
    exportSettings = { exportFile, format, sampleRates[rateId - 1], bitDepths[bitsId - 1] };

    // Every run starts from a freshly prepared chain: two runs of one opening give one file.
    chain.prepare (capturedParameters, source.sourceSampleRate, OfflineBlockLoop::blockSize);

    showScreen (Screen::progress);
    setStatus ("Exporting your mastered track...", 16.0f, {}, juce::Font (25.0f));
    startThread();
}

void ExportTrack::run()
{
    const juce::ScopedNoDenormals noDenormals;
    // renderExport() polls cancelRequested and writes progressPercent; publish() is its last step,
    // after which the timer can read the outcome.
    jobRun.publish (renderExport (source, exportSettings, chain, jobRun.cancelRequested, jobRun.progressPercent));
}

void ExportTrack::cancelClicked()
{
    jobRun.cancelRequested.store (true);
    // Returns to the settings screen without waiting; the run's later cancelled outcome then finds
    // the screen not on progress and changes nothing.
    begin();
}

void ExportTrack::backClicked()
{
    jobRun.finished.store (false);
    begin();
}

void ExportTrack::cancelAndHide()
{
    // Only a running thread is asked to stop; otherwise the dialog just hides.
    if (isThreadRunning())
        askToStopAndWait (*this, jobRun.cancelRequested, stopWaitMs);

    setVisible (false);
}

} // namespace tavrel
