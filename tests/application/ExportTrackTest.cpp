/*
 * Drives ExportTrack through the helpers of test::ExportDialogTest, such as open, type, click,
 * box, label, waitForScreen and settle. It checks the dialog by the set of visible child IDs, its
 * screen state, label texts, files written under the Documents folder, and what the fake platform
 * recorded. GatedExportTrack lets a test hold an export on its progress screen until it sets its
 * atomic gate. Most other tests use a plain ExportTrack and wait for the completion or failure
 * screen.
 */
#include "ExportTrackTestSupport.h"

#include "application/SettingsFile.h"
#include "lookandfeel/Colours.h"

// The export dialog: its screens, the proposed name, the format and its extensions, the rate
// and bit-depth choices, the folder, the overwrite warning and the outcome screens.

namespace tavrel
{
namespace
{

using Screen = ExportTrack::Screen;

// useDefaultButton is not in the set, because it shows only once a folder other than Documents has
// been chosen.
const std::set<juce::String> settingsScreen { "titleLabel", "fileNameLabel", "fileNameEditor", "exportPathLabel", "folderLabel",
                                              "setPathButton", "formatLabel", "formatBox", "sampleRateLabel", "sampleRateBox",
                                              "bitDepthLabel", "bitDepthBox", "exportButton", "settingsCloseButton", "warningLabel" };
const std::set<juce::String> progressScreen { "statusTitleLabel", "statusDetailLabel", "cancelButton" };
// The back button belongs to both outcome screens; only completion adds View File and Close.
const std::set<juce::String> completionScreen { "statusTitleLabel", "statusDetailLabel", "backButton", "viewFileButton",
                                                "completionCloseButton" };
const std::set<juce::String> failureScreen { "statusTitleLabel", "statusDetailLabel", "backButton" };

// An empty subclass, so these tests are reported under the name ExportDialog.
class ExportDialog : public test::ExportDialogTest {};

TEST_F (ExportDialog, ScreensFollowTheirStateTable)
{
    // While the gate is false the export run stays on the progress screen.
    std::atomic<bool> gate { false };
    test::GatedExportTrack dialog (gate);
    EXPECT_FALSE (dialog.isVisible());

    open (dialog, track);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (shownChildren (dialog), settingsScreen); // the Documents folder: no Use Default

    click (dialog, "exportButton");
    EXPECT_EQ (dialog.getScreen(), Screen::progress);
    EXPECT_EQ (shownChildren (dialog), progressScreen);
    EXPECT_EQ (label (dialog, "statusTitleLabel").getText(), "Exporting your mastered track...");

    // Opening the gate lets the held run finish.
    gate = true;
    ASSERT_TRUE (waitForScreen (dialog, Screen::completion));
    EXPECT_EQ (shownChildren (dialog), completionScreen);
    EXPECT_EQ (label (dialog, "statusTitleLabel").getText(), "Track Export Complete!");

    click (dialog, "backButton");
    EXPECT_EQ (shownChildren (dialog), settingsScreen);
    settle (dialog); // the outcome is not shown a second time
    EXPECT_EQ (dialog.getScreen(), Screen::settings);

    click (dialog, "settingsCloseButton");
    EXPECT_FALSE (dialog.isVisible());

    // Completion, Close, opening again: the settings screen.
    open (dialog, track);
    click (dialog, "exportButton");
    ASSERT_TRUE (waitForScreen (dialog, Screen::completion));
    click (dialog, "completionCloseButton");
    EXPECT_FALSE (dialog.isVisible());
    open (dialog, track);
    settle (dialog);
    EXPECT_EQ (shownChildren (dialog), settingsScreen);

    // Cancel during a run: the settings screen at once, never the completion screen.
    gate = false;
    click (dialog, "exportButton");
    // Cancel is clicked while the gate is still closed, so the run is still going.
    click (dialog, "cancelButton");
    EXPECT_EQ (shownChildren (dialog), settingsScreen);
    gate = true;
    // After the gate opens, the test waits for the cancelled thread to end, then settles to show
    // that its outcome never replaces the settings screen.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! dialog.isThreadRunning(); }));
    settle (dialog);
    EXPECT_EQ (shownChildren (dialog), settingsScreen);

    // Escape during a run: hidden.
    gate = false;
    click (dialog, "exportButton");
    dialog.cancelAndHide();
    EXPECT_FALSE (dialog.isVisible());
    // The gate opens again so the run that was hidden can end.
    gate = true;
}

TEST_F (ExportDialog, ProposesTheTracksNameAndTheFormatSwitchKeepsItUpToTheFirstDot)
{
    ExportTrack dialog;
    // Only the last extension is dropped before _mastered and the default WAV extension are added,
    // so the inner .final stays.
    open (dialog, track.getSiblingFile ("Live Take.final.aiff"));
    EXPECT_EQ (editor (dialog).getText(), "Live Take.final_mastered.wav");

    // The typed name has two dots; switching to FLAC keeps only the part before the first one,
    // "Demo mix 1", and adds .flac.
    type (dialog, "Demo mix 1.2_mastered.wav");
    box (dialog, "formatBox").setSelectedId (ExportFlac, juce::sendNotificationSync);
    EXPECT_EQ (editor (dialog).getText(), "Demo mix 1.flac");

    // Reopened: the name follows the format chosen last; the bit depth is kept.
    box (dialog, "bitDepthBox").setSelectedId (1, juce::dontSendNotification);
    open (dialog, track);
    EXPECT_EQ (editor (dialog).getText(), "track_mastered.flac");
    EXPECT_EQ (box (dialog, "formatBox").getSelectedId(), ExportFlac);
    EXPECT_EQ (box (dialog, "bitDepthBox").getSelectedId(), 1);
    settle (dialog); // nothing announced later changes the proposal
    EXPECT_EQ (editor (dialog).getText(), "track_mastered.flac");
}

struct ExtensionCase
{
    ExportFormat format;
    const char* name;
    const char* suggestion; // empty: accepted
};

TEST_F (ExportDialog, AcceptsThreeSpellingsOfTheFormatsExtensionAndSuggestsOneOtherwise)
{
    // The accepted spellings are all lower case, capitalised and all upper case; mixed case such
    // as wAv, a missing extension, .wave and the short .aif are rejected. Each suggestion is the
    // name before the extension plus the format's lower-case extension and a question mark.
    const ExtensionCase cases[] = {
        { ExportWav, "x.wav", "" }, { ExportWav, "x.Wav", "" }, { ExportWav, "x.WAV", "" },
        { ExportWav, "x.wAv", "x.wav?" }, { ExportWav, "x", "x.wav?" }, { ExportWav, "x.wave", "x.wav?" },
        { ExportFlac, "x.wav", "x.flac?" }, { ExportFlac, "x.FLAC", "" }, { ExportAiff, "x.Aiff", "" }, { ExportAiff, "x.aif", "x.aiff?" },
    };

    ExportTrack dialog;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        open (dialog, track);
        box (dialog, "formatBox").setSelectedId (c.format, juce::sendNotificationSync);
        type (dialog, c.name);
        click (dialog, "exportButton");

        // An empty suggestion marks a name that must be exported; the file must then exist under
        // Documents by that exact name.
        if (juce::String (c.suggestion).isEmpty())
        {
            EXPECT_EQ (dialog.getScreen(), Screen::progress);
            ASSERT_TRUE (waitForScreen (dialog, Screen::completion));
            EXPECT_TRUE (documents().getChildFile (c.name).existsAsFile());
        }
        else
        {
            // A rejected name keeps the dialog on its settings screen with the suggestion in the
            // warning label.
            EXPECT_EQ (dialog.getScreen(), Screen::settings);
            EXPECT_EQ (label (dialog, "warningLabel").getText(),
                       "Error: File extension is incorrect and/or doesn't match export file type.\nDid you mean to use "
                           + juce::String (c.suggestion));
        }
    }

    // An empty name stands for the folder itself, which exists.
    open (dialog, track);
    box (dialog, "formatBox").setSelectedId (ExportWav, juce::sendNotificationSync);
    type (dialog, "");
    // The empty name leaves nothing between "Warning:" and "already", hence the two spaces.
    EXPECT_EQ (label (dialog, "warningLabel").getText(), "Warning:  already exists\nand will be overwritten");
    click (dialog, "exportButton");
    // Exporting then suggests the folder's own name with the format's extension.
    EXPECT_TRUE (label (dialog, "warningLabel").getText().endsWith ("Did you mean to use Documents.wav?"));
}

TEST_F (ExportDialog, PreselectsTheTracksRateOr44100)
{
    // Each pair is a track rate and the rate box item it should select: every rate up to 44100
    // falls back to item 1, and higher rates have items 2 to 6.
    const std::pair<double, int> rates[] = { { 22050.0, 1 }, { 32000.0, 1 }, { 44100.0, 1 }, { 48000.0, 2 },
                                             { 88200.0, 3 }, { 96000.0, 4 }, { 176400.0, 5 }, { 192000.0, 6 } };
    ExportTrack dialog;

    for (const auto& [rate, id] : rates)
    {
        // The third argument gives the track's sample rate to the dialog.
        open (dialog, track, rate);
        EXPECT_EQ (box (dialog, "sampleRateBox").getSelectedId(), id) << rate;
    }
}

// Item 3 of the bit-depth box is enabled only for WAV.
TEST_F (ExportDialog, ThirtyTwoBitsOnlyForWav)
{
    ExportTrack dialog;
    open (dialog, track);
    auto& bits = box (dialog, "bitDepthBox");
    EXPECT_TRUE (bits.isItemEnabled (3));
    bits.setSelectedId (3, juce::dontSendNotification);

    for (const auto format : { ExportFlac, ExportAiff })
    {
        box (dialog, "formatBox").setSelectedId (format, juce::sendNotificationSync);
        EXPECT_FALSE (bits.isItemEnabled (3));
        // A 32-bit choice left on a format that disallows it falls back to item 2.
        EXPECT_EQ (bits.getSelectedId(), 2);
    }

    box (dialog, "formatBox").setSelectedId (ExportWav, juce::sendNotificationSync);
    EXPECT_TRUE (bits.isItemEnabled (3));
    // Returning to WAV enables item 3 again but does not restore it as the selection.
    EXPECT_EQ (bits.getSelectedId(), 2);

    box (dialog, "formatBox").setSelectedId (ExportFlac, juce::sendNotificationSync);
    type (dialog, "x.flac");
    click (dialog, "exportButton");
    // Item 2 reaches the export settings as 24 bits, read as soon as the run starts.
    EXPECT_EQ (dialog.getExportSettings().bitDepth, 24);
    EXPECT_EQ (dialog.getExportSettings().format, ExportFlac);
    ASSERT_TRUE (waitForScreen (dialog, Screen::completion));
}

TEST_F (ExportDialog, WarnsOfAnExistingFileAndClearsTheWarningForANewName)
{
    ExportTrack dialog;
    open (dialog, track);
    // The file is created after the dialog opens, so the warning can only come from typing its
    // name.
    documents().getChildFile ("x.wav").replaceWithText ("taken");

    type (dialog, "x.wav");
    EXPECT_EQ (label (dialog, "warningLabel").getText(), "Warning: x.wav already exists\nand will be overwritten");
    EXPECT_EQ (label (dialog, "warningLabel").findColour (juce::Label::textColourId), juce::Colour::fromString (RED_COLOUR));

    type (dialog, "y.wav");
    // A name that does not exist clears the warning and becomes the export file in the same
    // folder.
    EXPECT_EQ (label (dialog, "warningLabel").getText(), "");
    EXPECT_EQ (dialog.getExportFile(), documents().getChildFile ("y.wav"));
}

TEST_F (ExportDialog, CompletionShowsAndRevealsTheFullPath)
{
    ExportTrack dialog;
    open (dialog, track);
    click (dialog, "exportButton");
    ASSERT_TRUE (waitForScreen (dialog, Screen::completion));

    const auto written = documents().getChildFile ("track_mastered.wav");
    EXPECT_EQ (label (dialog, "statusDetailLabel").getText(), written.getFullPathName());
    // The written file is read back and must report a length of 3 * 1024 + 500 = 3572.
    EXPECT_EQ (test::readBack (written).length, 3 * 1024 + 500);

    click (dialog, "viewFileButton");
    // View File asks the platform to reveal exactly one file, the one just written.
    ASSERT_EQ (platform.revealedFiles.size(), 1u);
    EXPECT_EQ (platform.revealedFiles[0], written);
}

TEST_F (ExportDialog, AFailureIsShownWithItsReasonAndBack)
{
    ExportTrack dialog;
    open (dialog, track);
    // The name points into a subfolder that does not exist, which fails with the folder-missing
    // reason.
    type (dialog, "missing/x.wav");
    click (dialog, "exportButton");
    ASSERT_TRUE (waitForScreen (dialog, Screen::failure));

    EXPECT_EQ (shownChildren (dialog), failureScreen);
    EXPECT_EQ (label (dialog, "statusTitleLabel").getText(), "Track Export Failed");
    EXPECT_EQ (label (dialog, "statusDetailLabel").getText(), ExportFailure::folderMissing);
    // On the failure screen the back button is centred horizontally at x = 500, within one pixel.
    EXPECT_NEAR (button (dialog, "backButton").getBounds().getCentreX(), 500, 1);

    click (dialog, "backButton");
    EXPECT_EQ (shownChildren (dialog), settingsScreen);
    // Going back shows the proposed name again, not the failed "missing/x.wav".
    EXPECT_EQ (editor (dialog).getText(), "track_mastered.wav");

    // A track gone since it was loaded fails the same way, instead of a progress screen that
    // never ends.
    open (dialog, track.getSiblingFile ("gone.wav"));
    click (dialog, "exportButton");
    ASSERT_TRUE (waitForScreen (dialog, Screen::failure));
    EXPECT_EQ (label (dialog, "statusDetailLabel").getText(), OfflineBlockLoop::cannotOpenReason);
}

TEST_F (ExportDialog, ShowsTheProgressAsAWholePercentage)
{
    std::atomic<bool> gate { false };
    test::GatedExportTrack dialog (gate);
    open (dialog, track);
    click (dialog, "exportButton");

    // The percentage is rounded to the nearest whole number: 49.4 shows 49 and 99.6 shows 100.
    for (const auto& [progress, text] : { std::pair<double, const char*> { 0.0, "0 %" }, { 49.4, "49 %" }, { 99.6, "100 %" } })
    {
        // Progress is written straight into the run's state, and a tick refreshes the label from
        // it.
        dialog.jobRun.progressPercent = progress;
        test::tick (dialog);
        EXPECT_EQ (label (dialog, "statusDetailLabel").getText(), text);
    }

    gate = true;
}

//==============================================================================
// The export folder

TEST_F (ExportDialog, AnEmptyOrRelativeStoredFolderMeansDocumentsAndAMissingOneIsCreated)
{
    SettingsFile::createDefaultIfMissing();
    const auto missing = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Exports/New");
    // An empty or relative stored folder resolves to Documents, while an absolute folder that is
    // missing is used and created.
    const std::pair<juce::String, juce::File> stored[] = {
        { "", documents() }, { "relative/folder", documents() }, { missing.getFullPathName(), missing } };
    ExportTrack dialog;

    for (const auto& [text, expected] : stored)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (SettingsFile::writeText (SettingsFile::fileSettingsElement, SettingsFile::exportDirectoryAttribute, text));
        open (dialog, track);
        EXPECT_EQ (label (dialog, "folderLabel").getText(), expected.getFullPathName());
        EXPECT_TRUE (expected.isDirectory());
        EXPECT_EQ (dialog.getExportFile(), expected.getChildFile ("track_mastered.wav"));
    }

    // The relative text is never resolved against the working directory, so no folder appears
    // there.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
}

TEST_F (ExportDialog, SetPathAndUseDefaultChangeTheFolderAndTheSettings)
{
    SettingsFile::createDefaultIfMissing();
    const auto chosen = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Masters");
    chosen.createDirectory();
    // The chosen folder already holds the proposed file, so moving to it must raise the overwrite
    // warning.
    chosen.getChildFile ("track_mastered.wav").replaceWithText ("taken");
    const auto stored = [] { return SettingsFile::readText (SettingsFile::fileSettingsElement, SettingsFile::exportDirectoryAttribute); };

    ExportTrack dialog;
    open (dialog, track);
    EXPECT_FALSE (button (dialog, "useDefaultButton").isVisible());

    platform.directoryToChoose = chosen;
    click (dialog, "setPathButton");
    // The folder chooser opens at the current folder, which is still Documents.
    EXPECT_EQ (platform.lastDialogFolder, documents());
    EXPECT_EQ (label (dialog, "folderLabel").getText(), chosen.getFullPathName());
    EXPECT_EQ (stored(), chosen.getFullPathName());
    EXPECT_TRUE (button (dialog, "useDefaultButton").isVisible());
    EXPECT_EQ (label (dialog, "warningLabel").getText(), "Warning: track_mastered.wav already exists\nand will be overwritten");

    // An empty File stands for the chooser being dismissed.
    platform.directoryToChoose = juce::File(); // dismissed: nothing changes
    click (dialog, "setPathButton");
    EXPECT_EQ (label (dialog, "folderLabel").getText(), chosen.getFullPathName());

    click (dialog, "useDefaultButton");
    EXPECT_EQ (label (dialog, "folderLabel").getText(), documents().getFullPathName());
    EXPECT_EQ (stored(), documents().getFullPathName());
    EXPECT_FALSE (button (dialog, "useDefaultButton").isVisible());
    // Back in Documents, where no track_mastered.wav exists, the warning clears.
    EXPECT_EQ (label (dialog, "warningLabel").getText(), "");

    // The Documents folder written in another letter case is still the Documents folder.
    SettingsFile::writeText (SettingsFile::fileSettingsElement, SettingsFile::exportDirectoryAttribute,
                             documents().getFullPathName().toUpperCase());
    // The stored path is Documents in upper case; the hidden Use Default button shows it is
    // compared without regard to case.
    open (dialog, track);
    EXPECT_FALSE (button (dialog, "useDefaultButton").isVisible());
}

//==============================================================================
// Drawing

TEST_F (ExportDialog, OwnsTheLookAndFeelsOfItsControlsAndDestroysThemLast)
{
    // Members are destroyed in the reverse order of their declaration, which is also the order
    // of their addresses: a look-and-feel placed before a control outlives it.
    ExportTrack dialog;
    // start and end bound the dialog object's own bytes, so a look-and-feel address inside them
    // belongs to a member.
    const auto* start = reinterpret_cast<const char*> (&dialog);
    const auto* end = start + sizeof (ExportTrack);

    for (const auto* id : { "fileNameEditor", "setPathButton", "useDefaultButton", "formatBox", "sampleRateBox", "bitDepthBox",
                            "exportButton", "settingsCloseButton", "cancelButton", "backButton", "viewFileButton",
                            "completionCloseButton" })
    {
        auto& control = *dialog.findChildWithID (id);
        const auto* lookAndFeel = reinterpret_cast<const char*> (&control.getLookAndFeel());
        EXPECT_TRUE (lookAndFeel >= start && lookAndFeel < end) << id << " draws with a look-and-feel the dialog does not own";
        EXPECT_LT (lookAndFeel, reinterpret_cast<const char*> (&control)) << id;
    }
}

TEST_F (ExportDialog, DrawsEachScreenOverTheDimmedWindow)
{
    ExportTrack dialog;
    open (dialog, track);
    documents().getChildFile ("track_mastered.wav").replaceWithText ("taken");
    // The file was created outside the dialog, so the name-changed handler runs by hand to raise
    // the warning before drawing.
    dialog.filenameTextChanged();

    const auto backdrop = juce::Colours::black;
    auto image = test::drawOffscreen (dialog, backdrop);
    test::saveImageIfRequested (image, "export-settings");

    // The background: the window colour at 0.9 over whatever lies beneath.
    const auto expected = backdrop.interpolatedWith (juce::Colour::fromString (APP_BACKGROUND_COLOUR), 0.9f);
    const auto corner = image.getPixelAt (5, 5);
    // A tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR (corner.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (corner.getBlue(), expected.getBlue(), 2);

    click (dialog, "exportButton");
    test::saveImageIfRequested (test::drawOffscreen (dialog, backdrop), "export-progress");
    ASSERT_TRUE (waitForScreen (dialog, Screen::completion));
    test::saveImageIfRequested (test::drawOffscreen (dialog, backdrop), "export-completion");

    click (dialog, "backButton");
    // Back returns from the completion screen, so the failing name can be tried on the same
    // dialog.
    type (dialog, "missing/x.wav");
    click (dialog, "exportButton");
    ASSERT_TRUE (waitForScreen (dialog, Screen::failure));
    image = test::drawOffscreen (dialog, backdrop);
    test::saveImageIfRequested (image, "export-failure");

    // The reason is drawn in white in the middle of the detail line.
    bool whiteText = false;

    // Scans a band across the middle of the detail line for any pixel brighter than 0.9.
    for (int x = 300; x < 700 && ! whiteText; ++x)
        for (int y = 270; y < 300 && ! whiteText; ++y)
            whiteText = image.getPixelAt (x, y).getBrightness() > 0.9f;

    EXPECT_TRUE (whiteText);
}

} // namespace
} // namespace tavrel
