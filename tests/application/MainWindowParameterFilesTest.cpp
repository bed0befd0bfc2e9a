// Parameter files through the live main window: Load and Save from the memory row with the
// platform's stand-in choosing the file. What a load puts into the controls and the chain,
// the captions, a refused file changing nothing, a failed save keeping the old file.

#include "MainWindowTrackTestSupport.h"
#include "ParameterFileTestSupport.h"
#include "support/NamedPipe.h"

#include <csignal>
#include <limits>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace tavrel
{
namespace
{

using test::Bytes;
using test::TrackFixture;

Bytes readFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return test::bytesOf (block);
}

void writeFile (const juce::File& file, const Bytes& bytes)
{
    // Not replaceWithData: it deletes the file when there are no bytes to write.
    file.deleteFile();
    // JUCE's FileOutputStream writes at the end of a file that is already there, so the delete
    // above is what keeps a longer old file from outliving the new bytes; with no bytes the stream
    // still leaves an empty file, which the refused-file test relies on for its "empty" row.
    juce::FileOutputStream out (file);

    // An empty vector's data() may be null, which JUCE's write hands to memcpy.
    if (! bytes.empty())
        out.write (bytes.data(), bytes.size());
}

struct MainWindowParameterFiles : TrackFixture
{
    static juce::File userFolder() { return ParameterFile::createUserFolder(); }

    void load (const juce::File& file)
    {
        // Set before the click, because the click is what asks the platform for the file; an empty
        // juce::File here stands for a cancelled chooser.
        platform.fileToOpen = file;
        h.click ("memoryLoadButton");
    }

    void save (const juce::File& file)
    {
        platform.fileToSave = file;
        h.click ("memorySaveButton");
    }

    juce::String caption (const char* id) { return h.find<juce::Button> (id).getButtonText(); }

    /** Everything a load could touch, to compare before and after. */
    struct Snapshot
    {
        // The chain's parameters as the component reports them, which catch any change a load
        // makes below the controls.
        ProcessingParameters parameters;
        // Captions and label texts in the order snapshot() pushes them, so two snapshots compare
        // entry by entry.
        std::vector<juce::String> texts;

        bool operator== (const Snapshot& other) const { return parameters == other.parameters && texts == other.texts; }
    };

    // Covers the memory caption, two enable buttons and six labels across the high-pass,
    // parametric, crossover and sub-bass sections, enough to see a load that changed only part of
    // the window.
    Snapshot snapshot()
    {
        Snapshot s { component().currentParameters(), {} };

        for (const auto* id : { "memoryButtons[MemoryA]", "highPassEnableButton", "parametricEnableButton[0]" })
            s.texts.push_back (caption (id));

        for (const auto* id : { "highPassFrequencyLabel", "parametricGainLabel[0]", "parametricFrequencyLabel[1]",
                                "parametricQLabel[1]", "crossoverFrequencyLabels[2]", "subBassFrequencyLabel" })
            s.texts.push_back (labelText (id));

        return s;
    }
};

TEST_F (MainWindowParameterFiles, ALoadedSetIsWhatTheControlsShowAndWhatIsHeard)
{
    const auto track = writeNoiseTrack ("noise.wav", 2, 1.0);
    auto set = test::distinctSet();
    // The set saved to the file is also the one expected back and the one the reference chain is
    // built with, so this override is checked in the controls and in the sound alike.
    set.parametricFrequency[1] = 15000.0;
    const auto file = userFolder().getChildFile ("distinct.mem");
    ASSERT_TRUE (ParameterFile::save (file, set).wasOk());

    h.loadTrack (track);
    // Cleared just before the load, so epilogueRan() below reports only what this load set off.
    armEpilogueFlags();
    load (file);

    EXPECT_EQ (platform.lastDialogTitle, "Load parameters from a file...");
    EXPECT_EQ (platform.lastDialogPatterns, "*.mem");
    EXPECT_EQ (platform.lastDialogFolder, userFolder());
    EXPECT_TRUE (platform.alerts.empty());

    // Compared whole: every field read from the file must reach the component unchanged.
    EXPECT_EQ (component().currentParameters(), set);
    EXPECT_TRUE (epilogueRan());
    EXPECT_EQ (caption ("memoryButtons[MemoryA]"), "distinct");
    EXPECT_EQ (labelText ("highPassFrequencyLabel"), "87 Hz");
    EXPECT_EQ (caption ("highPassEnableButton"), "On");
    EXPECT_EQ (caption ("parametricEnableButton[1]"), "Off");
    EXPECT_FALSE (isEnabled ("parametricGainLabel[1]"));
    EXPECT_EQ (labelText ("parametricFrequencyLabel[0]"), "1.2 kHz");
    EXPECT_EQ (labelText ("parametricGainLabel[1]"), "11.9 dB");
    EXPECT_EQ (labelText ("crossoverFrequencyLabels[1]"), "1.8 kHz");
    EXPECT_EQ (labelText ("subBassFrequencyLabel"), "67 Hz");
    EXPECT_TRUE (h.find<juce::Button> ("compressorModeButtons[CompressorHigh]").getToggleState());
    EXPECT_TRUE (h.find<juce::Button> ("compressorAttackButtons[AttackTransparent]").getToggleState());
    EXPECT_TRUE (h.find<juce::Button> ("compressorReleaseButtons[ReleaseFast]").getToggleState());
    EXPECT_TRUE (h.find<juce::Button> ("limiterModeButtons[LimiterDual]").getToggleState());

    // Once the knobs' notifications have run, the chain is the one a fresh preparation with the
    // set would give.
    h.play();
    // Each rendered block is compared with a chain prepared afresh with the set at 44.1 kHz and
    // 512-sample blocks, and the difference must be exactly zero, not merely small.
    const int numBlocks = 10;
    const auto expected = test::referenceBlocks (track, set, 44100.0, 512, numBlocks);

    for (int b = 0; b < numBlocks; ++b)
    {
        h.renderBlocks (1);
        EXPECT_EQ (test::largestDifference (h.lastBlock(), expected[(size_t) b]), 0.0f) << "block " << b;
    }
}

TEST_F (MainWindowParameterFiles, WhatTheWindowSavesLoadsBackBitForBitAndIsSavedAgainTheSame)
{
    const auto first = userFolder().getChildFile ("first.mem");
    ASSERT_TRUE (ParameterFile::save (first, test::distinctSet()).wasOk());
    load (first);

    const auto second = userFolder().getChildFile ("second.mem");
    // 500 bytes of 0x55, longer than a parameter file, so leftover bytes at the end would make the
    // comparison below fail.
    writeFile (second, Bytes (500, 0x55)); // a longer file is replaced whole
    save (second);
    EXPECT_EQ (platform.lastDialogTitle, "Save parameters to a file...");
    EXPECT_EQ (platform.lastDialogPatterns, "*.mem");
    EXPECT_TRUE (platform.lastDialogWarnsAboutOverwriting);
    EXPECT_EQ (platform.lastDialogFolder, userFolder());
    // The window's save of a set loaded from a file gives the same bytes as ParameterFile::save
    // wrote for it.
    EXPECT_EQ (readFile (second), readFile (first));
    EXPECT_EQ (caption ("memoryButtons[MemoryA]"), "second");

    // Back to the defaults, then the saved file again.
    h.click ("memoryResetButton");
    // Reset brings back both the default caption and default-constructed parameters, so the load
    // that follows has to restore the whole set.
    EXPECT_EQ (caption ("memoryButtons[MemoryA]"), "A");
    EXPECT_EQ (component().currentParameters(), ProcessingParameters());
    load (second);
    EXPECT_EQ (component().currentParameters(), test::distinctSet());

    // The defaults saved by the window are the layout table's defaults, byte for byte.
    h.click ("memoryResetButton");
    const auto defaults = userFolder().getChildFile ("defaults.mem");
    save (defaults);
    // encode({}) with default parameters is the reference, so a window save at the defaults must
    // not differ from it in a single byte.
    EXPECT_EQ (readFile (defaults), test::bytesOf (ParameterFile::encode ({})));
}

TEST_F (MainWindowParameterFiles, CaptionsAreTheFileNamesFirstEightCharactersOnTheActiveMemory)
{
    h.click ("memoryButtons[MemoryC]");

    // Only the last extension is dropped before the first eight characters are taken:
    // "archive.tar.mem" gives "archive.tar", then "archive.". The caption counts characters, not
    // UTF-8 bytes, so the accented name keeps its trailing space.
    const struct { const char* name; const char* caption; } rows[] = {
        { "vocal master take.mem", "vocal ma" },
        { "mix.mem", "mix" },
        { "12345678.mem", "12345678" },
        { "Ünïcödé – mäster.mem", "Ünïcödé " },
        { "archive.tar.mem", "archive." },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Built from UTF-8 so the non-ASCII names reach the file system as those characters.
        const auto file = userFolder().getChildFile (juce::CharPointer_UTF8 (row.name));
        save (file);
        EXPECT_EQ (caption ("memoryButtons[MemoryC]"), juce::String (juce::CharPointer_UTF8 (row.caption)));

        // The reset between save and load makes the caption after the load come from the file's
        // name rather than being left over from the save.
        h.click ("memoryResetButton");
        load (file);
        EXPECT_EQ (caption ("memoryButtons[MemoryC]"), juce::String (juce::CharPointer_UTF8 (row.caption)));
    }

    // Only the memory that was active at each save and load takes a caption; the others keep
    // theirs.
    EXPECT_EQ (caption ("memoryButtons[MemoryA]"), "A");
}

TEST_F (MainWindowParameterFiles, AKnobValueFromAFileIsHeldAsItsKnobWouldHoldIt)
{
    // The knob shows the value it can hold: 20 comes back as 15, 7.6 as 8 and -3 as 1.
    const struct { double release; double knob; } rows[] = { { 20.0, 15.0 }, { 7.6, 8.0 }, { -3.0, 1.0 } };

    for (const auto& row : rows)
    {
        auto bytes = test::bytesOf (ParameterFile::encode ({}));
        // The file is otherwise the defaults, so only the value written at offset 96 differs from
        // a default load.
        test::putReal (bytes, 96, row.release);
        const auto file = userFolder().getChildFile ("release.mem");
        writeFile (file, bytes);
        load (file);
        EXPECT_EQ (h.find<juce::Slider> ("limiterReleaseSlider").getValue(), row.knob) << row.release;
    }
}

TEST_F (MainWindowParameterFiles, AnOlderShorterFileTurnsTheLimiterOff)
{
    // Chosen first, so that the switch to Off after the load can be seen.
    h.click ("limiterModeButtons[LimiterDual]");
    auto bytes = test::bytesOf (ParameterFile::encode (test::distinctSet()));
    // Cut to the older size, so the limiter's bytes and everything after them are missing from the
    // file.
    bytes.resize (ParameterFile::olderFileSize);
    const auto file = userFolder().getChildFile ("older.mem");
    writeFile (file, bytes);

    load (file);
    EXPECT_EQ (component().getParameterState().limiterMode, LimiterOff);
    EXPECT_TRUE (h.find<juce::Button> ("limiterModeButtons[LimiterOff]").getToggleState());
    EXPECT_FALSE (isEnabled ("hardCeilingSlider"));
    EXPECT_EQ (labelText ("subBassFrequencyLabel"), "20 Hz");
    EXPECT_EQ (caption ("memoryButtons[MemoryA]"), "older");
}

TEST_F (MainWindowParameterFiles, HugeValuesAndUnknownModesLeaveEveryControlInsideItsRange)
{
    // Modes set beforehand, so that the file's unknown modes can be shown to leave these in place.
    h.click ("compressorModeButtons[CompressorLow]");
    h.click ("limiterModeButtons[LimiterHard]");

    auto bytes = test::bytesOf (ParameterFile::encode (test::distinctSet()));

    // Signs alternate with every fourth byte offset: 16 gives 16 / 4 = 4, even, so +1e300; 52
    // gives 13, odd, so -1e300.
    for (const int offset : test::realOffsets)
        test::putReal (bytes, offset, (offset / 4) % 2 == 0 ? 1.0e300 : -1.0e300);

    test::putInteger (bytes, 68, 7);  // compressor mode
    test::putInteger (bytes, 72, -1); // attack
    test::putInteger (bytes, 184, 7); // limiter mode
    const auto file = userFolder().getChildFile ("huge.mem");
    writeFile (file, bytes);
    load (file);

    const auto loaded = component().currentParameters();
    // Checks that every loaded value is one its control can hold at 44.1 kHz.
    test::ControlsCheck().expectHoldable (loaded, 44100.0, "after the load");

    // The modes the controls cannot show stay as they were, lit as they were.
    EXPECT_EQ (loaded.compressorMode, CompressorLow);
    EXPECT_EQ (loaded.compressorAttack, AttackDefault);
    EXPECT_EQ (loaded.limiterMode, LimiterHard);
    EXPECT_TRUE (h.find<juce::Button> ("compressorModeButtons[CompressorLow]").getToggleState());
    EXPECT_TRUE (h.find<juce::Button> ("compressorAttackButtons[AttackDefault]").getToggleState());
    EXPECT_TRUE (h.find<juce::Button> ("limiterModeButtons[LimiterHard]").getToggleState());
    // A huge frequency ends up held at the top of the control's range, which this label shows as
    // 22.1 kHz.
    EXPECT_EQ (labelText ("parametricFrequencyLabel[0]"), "22.1 kHz");
    EXPECT_EQ (labelText ("highPassFrequencyLabel"), "20 Hz");
}

TEST_F (MainWindowParameterFiles, ARefusedFileChangesNothingAndSaysWhy)
{
    const auto good = test::bytesOf (ParameterFile::encode (test::distinctSet()));
    // Copies the good file and puts one real into it, so each row is refused for exactly one
    // reason.
    const auto withReal = [&good] (int offset, double value)
    {
        auto bytes = good;
        test::putReal (bytes, offset, value);
        return bytes;
    };

    const auto damaged = "Pomerix Alert: The parameters could not be loaded. The file is damaged: it holds a value that is not a number.";
    const auto tooShort = "Pomerix Alert: The parameters could not be loaded. The file is too short to be a parameter file.";

    // A row without bytes leaves no file at all; every other row writes its bytes, an empty vector
    // included.
    const struct { const char* what; std::optional<Bytes> bytes; const char* alert; } rows[] = {
        { "empty", Bytes(), tooShort },
        { "cut inside the limiter mode", Bytes (good.begin(), good.begin() + 183), tooShort },
        { "a NaN gain", withReal (16, std::numeric_limits<double>::quiet_NaN()), damaged },
        { "an infinite frequency", withReal (52, std::numeric_limits<double>::infinity()), damaged },
        { "a negative infinite release", withReal (96, -std::numeric_limits<double>::infinity()), damaged },
        { "no such file", std::nullopt, "Pomerix Alert: The parameters could not be loaded. The file could not be read." },
    };

    const auto before = snapshot();
    h.pumpMessages();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto file = userFolder().getChildFile ("refused.mem");
        // Deleted on every pass, so the "no such file" row cannot find the file an earlier row
        // wrote.
        file.deleteFile();

        if (row.bytes.has_value())
            writeFile (file, *row.bytes);

        // Alerts and flags are cleared on each pass, so each row must produce exactly its own
        // single alert and run no epilogue.
        platform.alerts.clear();
        armEpilogueFlags();
        load (file);

        EXPECT_TRUE (snapshot() == before);
        EXPECT_FALSE (epilogueRan());
        EXPECT_EQ (platform.alerts, std::vector<juce::String> { row.alert });
    }
}

TEST_F (MainWindowParameterFiles, APipeChosenToLoadIsRefusedUnopened)
{
    // Opened, it would hold the window until some program wrote into it.
    const test::NamedPipe pipe (userFolder().getChildFile ("pipe.mem"));
    // Watches the pipe while the load runs; releasedAReader() tells afterwards whether anything
    // had opened it and sat waiting.
    const test::PipeWatchdog watchdog (pipe.file());
    const auto before = snapshot();
    h.pumpMessages();

    // The pipe is refused with the same alert as a missing file, and nothing the snapshot covers
    // changes.
    load (pipe.file());

    EXPECT_TRUE (snapshot() == before);
    EXPECT_EQ (platform.alerts, std::vector<juce::String> { "Pomerix Alert: The parameters could not be loaded. The file could not be read." });
    EXPECT_FALSE (watchdog.releasedAReader()) << "something opened the pipe and waited for a writer";
}

TEST_F (MainWindowParameterFiles, ACancelledChooserDoesNothingButTheFolderIsThere)
{
    const auto before = snapshot();

    for (const auto* button : { "memoryLoadButton", "memorySaveButton" })
    {
        // Deleted before each click, so each button on its own has to make the folder again even
        // when its chooser is cancelled.
        ParameterFile::userFolder().deleteRecursively();
        platform.fileToOpen = platform.fileToSave = juce::File();
        h.click (button);
        EXPECT_TRUE (ParameterFile::userFolder().isDirectory()) << button;
    }

    EXPECT_TRUE (snapshot() == before);
    EXPECT_TRUE (platform.alerts.empty());
    // The recreated folder is empty: a cancelled chooser writes no file.
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (MainWindowParameterFiles, AFailedSaveKeepsTheCaptionAndWhatWasThereAndSaysWhy)
{
    const auto kept = userFolder().getChildFile ("kept.mem");
    save (kept);
    // Asserted, because the rows below check that this caption survives each failed save.
    ASSERT_EQ (caption ("memoryButtons[MemoryA]"), "kept");

    const auto folderTarget = userFolder().getChildFile ("taken.mem");
    // "taken.mem" is made a folder with a folder inside it, so saving under that name has to fail
    // without removing it.
    folderTarget.getChildFile ("inside").createDirectory();
    const auto plain = userFolder().getChildFile ("plain");
    // A plain file, so "x.mem" inside it names a place whose folder is not a folder.
    writeFile (plain, { 9, 9 });

    const struct { juce::File target; const char* alert; } rows[] = {
        { folderTarget, "Pomerix Alert: The parameters could not be saved. That name belongs to a folder." },
        { plain.getChildFile ("x.mem"), "Pomerix Alert: The parameters could not be saved. The folder cannot be written to." },
    };

    for (const auto& row : rows)
    {
        platform.alerts.clear();
        save (row.target);
        EXPECT_EQ (platform.alerts, std::vector<juce::String> { row.alert });
        EXPECT_EQ (caption ("memoryButtons[MemoryA]"), "kept");
    }

    // Neither the folder in the way nor the file standing in for a folder was touched by the
    // failed saves.
    EXPECT_TRUE (folderTarget.getChildFile ("inside").isDirectory());
    EXPECT_EQ (readFile (plain), (Bytes { 9, 9 }));
}

// A full disk, made by a file-size limit in a child process: the old file is longer than the
// limit, so replacing it would have to write past it. The child reports on stderr.
void saveThroughTheWindowOnAFullDiskAndReport()
{
    test::FakePlatform platform;
    test::MainComponentHarness h;
    const auto target = ParameterFile::createUserFolder().getChildFile ("old.mem");
    const auto old = test::bytesOf (ParameterFile::encode ({}));
    writeFile (target, old);

    platform.fileToSave = target;
    // Memory B is made active and a control is moved, so the caption that must stay "B" belongs to
    // a set that has changed.
    h.click ("memoryButtons[MemoryB]");
    h.setSliderValue ("masterVolumeSlider", 3.0);

    std::signal (SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of ending the process
    rlimit unlimited {};
    // The current limits are read so that the hard limit stays as it was and all of them can be
    // put back afterwards.
    getrlimit (RLIMIT_FSIZE, &unlimited);
    // A soft limit of 100 bytes; the default file is longer than that, so writing it in full has
    // to fail.
    const rlimit limit { 100, unlimited.rlim_max };
    setrlimit (RLIMIT_FSIZE, &limit);
    h.click ("memorySaveButton");
    setrlimit (RLIMIT_FSIZE, &unlimited); // the report goes to a file too

    const bool oldKept = readFile (target) == old;
    const auto caption = h.find<juce::Button> ("memoryButtons[MemoryB]").getButtonText();
    // With no alert or with several, the report gives their count instead, and the expected
    // pattern then fails to match.
    const auto alert = platform.alerts.size() == 1 ? platform.alerts.front() : juce::String ("alerts: ") + juce::String ((int) platform.alerts.size());
    std::fprintf (stderr, "[%s] caption %s %s\n", alert.toRawUTF8(), caption.toRawUTF8(), oldKept ? "old-kept" : "old-lost");
    std::fflush (stderr);
    // _exit leaves without running destructors or exit handlers; the code is 0 only if the old
    // file kept its bytes and the caption stayed "B".
    _exit (oldKept && caption == "B" ? 0 : 1);
}

TEST (MainWindowParameterFilesOnAFullDisk, SavingKeepsTheCaptionAndTheOldFileAndSaysSo)
{
    // The threadsafe style starts the child as a fresh run of the test program instead of forking
    // a process that already has other threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (saveThroughTheWindowOnAFullDiskAndReport(), testing::ExitedWithCode (0),
                 "\\[Pomerix Alert: The parameters could not be saved. The file could not be written in full; the disk may "
                 "be full.\\] caption B old-kept");
}

} // namespace
} // namespace tavrel
