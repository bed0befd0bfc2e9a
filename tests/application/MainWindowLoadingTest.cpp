// Loading a track into the live main window: by drop and by the "Load Track" chooser, the
// drop veil, the files that are refused (and leave the current track playing), the folder the
// chooser remembers, the chain prepared for the new track, and the tracks whose samples no
// reader decodes (refused by the window and both jobs alike).

#include "MainWindowTrackTestSupport.h"

#include "application/SettingsFile.h"
#include "jobs/ExportTestSupport.h"
#include "jobs/TrackAnalysis.h"
#include "support/ComponentSearch.h"
#include "support/DamagedTracks.h"
#include "support/MessageLoop.h"
#include "support/NamedPipe.h"

#include <future>
#include <optional>
#include <thread>

namespace tavrel
{
namespace
{

using test::TrackFixture;

constexpr const char* tooManyFiles = "Error: only one audio file may be selected at a time";
constexpr const char* wrongType = "Error: supported input files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg";
constexpr const char* tooManyChannels = "Error: file must be mono or stereo only";
constexpr const char* noSamples = "Error: file contains no audio";

juce::String storedImportFolder()
{
    return SettingsFile::readText (SettingsFile::fileSettingsElement, SettingsFile::importDirectoryAttribute).value_or ("<unreadable>");
}

using MainWindowLoading = TrackFixture;

TEST_F (MainWindowLoading, ADroppedStereoTrackIsReadyToPlay)
{
    const auto track = writeNoiseTrack ("one second.wav", 2, 1.0);
    armEpilogueFlags();
    h.find<juce::Component> ("eulaScreen").setVisible (true); // a drop loads behind any overlay

    h.dragFilesIn ({ track.getFullPathName() });
    EXPECT_TRUE (h.find<juce::Component> ("fileDragScreen").isVisible()) << "the veil shows while it is dragged";
    h.find<juce::Component> ("eulaScreen").setVisible (false);
    h.snapshot ("main-window-file-dragged");
    h.find<juce::Component> ("eulaScreen").setVisible (true);
    h.dropFiles ({ track.getFullPathName() });

    EXPECT_FALSE (h.find<juce::Component> ("fileDragScreen").isVisible());
    EXPECT_TRUE (h.find<juce::Component> ("eulaScreen").isVisible());
    EXPECT_EQ (labelText ("statusLabel"), "one second.wav");
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Stopped);
    EXPECT_EQ (component().getTrackFile(), track);
    EXPECT_NEAR (component().getTrackLengthSeconds(), 1.0, 1.0e-9);

    for (const auto* id : { "playButton", "seekBar", "exportTrackButton", "analyzeButton" })
        EXPECT_TRUE (isEnabled (id)) << id;

    for (const auto* id : { "pauseButton", "stopButton" })
        EXPECT_FALSE (isEnabled (id)) << id;

    EXPECT_EQ (h.find<juce::Label> ("timeLabel").findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (storedImportFolder(), tracksFolder().getFullPathName());
    h.find<juce::Component> ("eulaScreen").setVisible (false);
    h.snapshot ("main-window-track-loaded");

    // The chain was prepared for it: the measurements start afresh and nothing is clipped.
    EXPECT_TRUE (component().getChainRunner().isPrepared());
    EXPECT_TRUE (epilogueRan());
}

TEST_F (MainWindowLoading, DragLeavingTheWindowHidesTheVeil)
{
    h.dragFilesIn ({ writeNoiseTrack ("a.ogg.WAV", 1, 0.1).getFullPathName() });
    EXPECT_TRUE (h.find<juce::Component> ("fileDragScreen").isVisible());
    h.dragFilesOut();
    EXPECT_FALSE (h.find<juce::Component> ("fileDragScreen").isVisible());
}

TEST_F (MainWindowLoading, AFileDragThatNeverEndedIsEndedByATextDragsExit)
{
    // A drag source that went away mid-drag never sends its leave. The window's peer keeps the
    // main component as that drag's target and ends it with the next drag's exit, here a text
    // drag's, asking the same component as a text drop target.
    h.showInWindow();
    auto* peer = component().getPeer();
    ASSERT_NE (peer, nullptr);
    const auto& veil = h.find<juce::Component> ("fileDragScreen");

    for (const bool agreementShown : { true, false })
    {
        SCOPED_TRACE (agreementShown ? "agreement screen shown" : "window past its overlays");
        h.find<juce::Component> ("eulaScreen").setVisible (agreementShown);
        const auto track = writeNoiseTrack (agreementShown ? "first.wav" : "second.wav", 2, 0.5);
        const juce::ComponentPeer::DragInfo fileDrag { { track.getFullPathName() }, {}, { 500, 300 } };

        peer->handleDragMove (fileDrag); // enters
        peer->handleDragMove (fileDrag); // moves
        ASSERT_TRUE (veil.isVisible());
        peer->handleDragExit ({ {}, "plain text", { 500, 300 } });
        EXPECT_FALSE (veil.isVisible());

        peer->handleDragMove (fileDrag);
        peer->handleDragDrop (fileDrag);
        h.pumpMessages();
        EXPECT_FALSE (veil.isVisible());
        EXPECT_EQ (component().getTrackFile(), track) << "an ordinary drop after it loads its track";
    }
}

// A drag whose source went away mid-drag, on the real component in a desktop window, through
// the window's peer as the system's drag messages and mouse events arrive.
struct StaleDragFixture : TrackFixture
{
    using DragInfo = juce::ComponentPeer::DragInfo;

    void SetUp() override
    {
        h.showInWindow();
        peer = component().getPeer();
        ASSERT_NE (peer, nullptr);
    }

    const juce::Component& veil() { return h.find<juce::Component> ("fileDragScreen"); }

    /** A point of a control in the peer's coordinates. */
    juce::Point<int> centreOf (const juce::String& id)
    {
        return h.find<juce::Component> (id).getScreenBounds().getCentre() - peer->getBounds().getPosition();
    }

    static DragInfo fileDrag (const juce::File& track) { return { { track.getFullPathName() }, {}, { 500, 300 } }; }

    /** A file drag's enter and move, and then nothing: its source died. */
    void leaveADragBehind()
    {
        const auto abandoned = writeNoiseTrack ("abandoned.wav", 2, 0.5);
        peer->handleDragMove (fileDrag (abandoned));
        peer->handleDragMove (fileDrag (abandoned));
        ASSERT_TRUE (veil().isVisible());
    }

    /** A whole drag after it: the veil shows while it moves, and its drop loads the track. */
    void dragAndDropATrack()
    {
        const auto track = writeNoiseTrack ("dropped.wav", 2, 0.5);
        peer->handleDragMove (fileDrag (track));
        peer->handleDragMove (fileDrag (track));
        EXPECT_TRUE (veil().isVisible()) << "the next drag shows the veil again";
        peer->handleDragDrop (fileDrag (track));
        h.pumpMessages();
        EXPECT_FALSE (veil().isVisible());
        EXPECT_EQ (component().getTrackFile(), track) << "and its drop loads its track";
    }

    juce::ComponentPeer* peer = nullptr;
};

using MainWindowStaleDrag = StaleDragFixture;

TEST_F (MainWindowStaleDrag, ATextDropEndsIt)
{
    leaveADragBehind();

    // The peer hands the text to the old drag's target without asking whether it wants text.
    const DragInfo textDrag { {}, "plain text", { 500, 300 } };
    peer->handleDragMove (textDrag);
    peer->handleDragDrop (textDrag);
    h.pumpMessages();

    EXPECT_FALSE (veil().isVisible());
    EXPECT_EQ (component().getTrackFile(), juce::File()) << "the text loads nothing";
    dragAndDropATrack();
}

TEST_F (MainWindowStaleDrag, AMoveKeepsTheVeilOfADragThatRuns)
{
    // The pointer rested over the window before the drag: showing the veil makes the framework
    // send the component under that point a mouse move of its own, which must not end the drag.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centreOf ("masterVolumeSlider").toFloat(), {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    const auto track = writeNoiseTrack ("dragged.wav", 2, 0.5);
    peer->handleDragMove (fileDrag (track));
    peer->handleDragMove (fileDrag (track));

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return veil().isMouseOver() || ! veil().isVisible(); }));
    h.pumpMessages();
    EXPECT_TRUE (veil().isVisible()) << "the framework's own move ended the drag";
    peer->handleDragMove ({ { track.getFullPathName() }, {}, { 510, 310 } });
    h.pumpMessages();
    EXPECT_TRUE (veil().isVisible());

    peer->handleDragDrop (fileDrag (track));
    h.pumpMessages();
    EXPECT_FALSE (veil().isVisible());
    EXPECT_EQ (component().getTrackFile(), track);
}

// What ends a drag left behind: the first press or wheel turn in the window.
struct StaleDragEnding
{
    const char* name;
    std::function<void (juce::ComponentPeer&, juce::Point<float>)> act;
};

void PrintTo (const StaleDragEnding& e, std::ostream* os) { *os << e.name; }

class MainWindowStaleDragEndings : public StaleDragFixture, public testing::WithParamInterface<StaleDragEnding> {};

TEST_P (MainWindowStaleDragEndings, LiftTheVeilAndLetTheWindowWorkAgain)
{
    for (const bool agreementShown : { false, true })
    {
        SCOPED_TRACE (agreementShown ? "agreement screen shown" : "window past its overlays");
        h.find<juce::Component> ("eulaScreen").setVisible (agreementShown);
        leaveADragBehind();

        GetParam().act (*peer, centreOf ("masterVolumeSlider").toFloat());
        EXPECT_FALSE (veil().isVisible()) << "the veil goes at once";

        if (! agreementShown)
        {
            const int dialogsBefore = platform.openDialogs;
            test::clickAt (component(), centreOf ("loadTrackButton"));
            h.pumpMessages();
            EXPECT_EQ (platform.openDialogs, dialogsBefore + 1) << "a click on Load Track reaches the button";
        }

        dragAndDropATrack();
    }
}

INSTANTIATE_TEST_SUITE_P (
    PressOrWheel, MainWindowStaleDragEndings,
    testing::Values (
        StaleDragEnding { "aPress",
                          [] (juce::ComponentPeer& peer, juce::Point<float> where)
                          {
                              const auto time = juce::Time::currentTimeMillis();
                              const auto source = juce::MouseInputSource::InputSourceType::mouse;
                              peer.handleMouseEvent (source, where, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                                     juce::MouseInputSource::defaultPressure,
                                                     juce::MouseInputSource::defaultOrientation, time);
                              peer.handleMouseEvent (source, where, {}, juce::MouseInputSource::defaultPressure,
                                                     juce::MouseInputSource::defaultOrientation, time + 1);
                          } },
        StaleDragEnding { "aWheelTurn",
                          [] (juce::ComponentPeer& peer, juce::Point<float> where)
                          {
                              juce::MouseWheelDetails wheel;
                              wheel.deltaX = 0.0f;
                              wheel.deltaY = 0.25f;
                              wheel.isReversed = wheel.isSmooth = wheel.isInertial = false;
                              peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, where,
                                                     juce::Time::currentTimeMillis(), wheel);
                          } }),
    [] (const testing::TestParamInfo<StaleDragEnding>& info) { return std::string (info.param.name); });

// Each drop lands on a window already playing a stereo track.
struct DropCase
{
    const char* name;
    std::function<juce::StringArray()> files;
    bool veilWhileDragged;
    const char* status;     // nullptr: the track's name
    bool loads;
    const char* folderStored; // the import folder after the drop, relative to HOME; nullptr: the playing track's
};

class MainWindowDrops : public TrackFixture, public testing::WithParamInterface<DropCase> {};

TEST_P (MainWindowDrops, LoadOrLeaveTheTrackPlaying)
{
    const auto& row = GetParam();
    const auto playing = writeNoiseTrack ("playing.wav", 2, 2.0);
    h.loadTrack (playing);
    h.play();
    h.renderBlocks (4);
    const auto statusBefore = labelText ("statusLabel");

    const auto files = row.files();
    h.find<juce::Component> ("launchScreen").setVisible (true);
    h.dragFilesIn (files);
    EXPECT_EQ (h.find<juce::Component> ("fileDragScreen").isVisible(), row.veilWhileDragged);

    // Loading stops the playing track first: its stop waits for a rendered block.
    h.whileDeviceRuns ([&] { h.dropFiles (files); });
    EXPECT_FALSE (h.find<juce::Component> ("fileDragScreen").isVisible());
    EXPECT_FALSE (h.find<juce::Component> ("launchScreen").isVisible()) << "any drop hides the start screen";

    if (row.loads)
    {
        EXPECT_EQ (component().getTrackFile(), juce::File (files[0]));
        EXPECT_EQ (labelText ("statusLabel"), juce::File (files[0]).getFileName());
        EXPECT_EQ (component().getTransportState(), MainContentComponent::Stopped);
        EXPECT_EQ (transportSeconds(), 0.0);
    }
    else
    {
        EXPECT_EQ (component().getTrackFile(), playing);
        EXPECT_EQ (labelText ("statusLabel"), row.status != nullptr ? juce::String (row.status) : statusBefore);
        EXPECT_EQ (component().getTransportState(), MainContentComponent::Playing) << "the track plays on";
        const double before = transportSeconds();
        h.renderBlocks (2);
        EXPECT_GT (transportSeconds(), before);
    }

    const auto folder = row.folderStored == nullptr ? tracksFolder() : tracksFolder().getSiblingFile (row.folderStored);
    EXPECT_EQ (storedImportFolder(), folder.getFullPathName());
}

juce::StringArray path (const juce::File& file) { return { file.getFullPathName() }; }

INSTANTIATE_TEST_SUITE_P (Files, MainWindowDrops, testing::Values (
    DropCase { "TwoFiles",
               [] { return juce::StringArray { TrackFixture::writeNoiseTrack ("x.wav", 2, 0.5).getFullPathName(),
                                               TrackFixture::writeNoiseTrack ("y.wav", 2, 0.5).getFullPathName() }; },
               false, tooManyFiles, false, nullptr },
    DropCase { "AifExtension", [] { return juce::StringArray { "/nowhere/song.aif" }; }, false, wrongType, false, nullptr },
    DropCase { "UpperCaseFlac",
               [] { auto f = TrackFixture::tracksFolder().getSiblingFile ("flac").getChildFile ("LOUD.FLAC");
                    test::writeTrack (f, test::noiseTrack (2, 4410), 44100.0);
                    return path (f); },
               true, nullptr, true, "flac" },
    DropCase { "TextNamedWav",
               [] { auto f = TrackFixture::tracksFolder().getSiblingFile ("text").getChildFile ("x.wav");
                    f.getParentDirectory().createDirectory();
                    f.replaceWithText ("not audio at all");
                    return path (f); },
               true, nullptr, false, nullptr },
    DropCase { "SixChannels",
               [] { auto f = TrackFixture::tracksFolder().getSiblingFile ("surround").getChildFile ("six.wav");
                    test::writeTrack (f, test::noiseTrack (6, 4410), 44100.0);
                    return path (f); },
               true, tooManyChannels, false, "surround" },
    DropCase { "NoSamples",
               [] { auto f = TrackFixture::tracksFolder().getSiblingFile ("empty").getChildFile ("empty.wav");
                    test::writeTrack (f, juce::AudioBuffer<float> (2, 0), 44100.0);
                    return path (f); },
               true, noSamples, false, "empty" }),
    [] (const testing::TestParamInfo<DropCase>& info) { return std::string (info.param.name); });

//==============================================================================
// Tracks whose headers claim more than their files hold

class MainWindowTrackLength : public TrackFixture, public testing::WithParamInterface<test::DamagedTrack> {};

TEST_P (MainWindowTrackLength, IsWhatTheFileHoldsAndPlaysToItsEnd)
{
    const auto& row = GetParam();
    h.loadTrack (test::writeDamagedTrack (tracksFolder(), row));
    ASSERT_EQ (component().getTransportState(), MainContentComponent::Stopped);
    const double seconds = row.heldFrames / 44100.0;
    EXPECT_DOUBLE_EQ (component().getTrackLengthSeconds(), seconds);

    // The seek bar spans that length both ways: pressed at 0.8, and moved on by the timer.
    h.seekTo (0.8);
    EXPECT_NEAR (transportSeconds(), 0.8 * seconds, 1.0e-9);
    h.tick();
    EXPECT_DOUBLE_EQ (h.find<juce::Slider> ("seekBar").getValue(), 1.0 / seconds) << "whole seconds over the length";

    // Played from there, it stops where its audio ends.
    h.play();
    const double blocksToTheEnd = (row.heldFrames - 0.8 * row.heldFrames) / 512.0;
    int blocks = 0;

    while (component().getTransportState() == MainContentComponent::Playing && blocks < 4 * blocksToTheEnd)
    {
        h.renderBlocks (1);
        h.pumpMessages();
        ++blocks;
    }

    EXPECT_EQ (component().getTransportState(), MainContentComponent::Stopped);
    EXPECT_NEAR (blocks, blocksToTheEnd, 2.0);
}

INSTANTIATE_TEST_SUITE_P (Tracks, MainWindowTrackLength, testing::ValuesIn (test::damagedTracks()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Tracks whose samples no reader decodes: the readers would report success and deliver no
// sample right, or never return

/** The job's outcome when it ends within the test's patience; none when it does not (a read
    that never returns: its thread is left behind). */
std::optional<JobOutcome> outcomeWithinPatience (std::function<JobOutcome()> job)
{
    auto outcome = std::make_shared<std::promise<JobOutcome>>();
    auto ended = outcome->get_future();
    std::thread ([job, outcome] { outcome->set_value (job()); }).detach();

    if (ended.wait_for (std::chrono::milliseconds (test::patienceMs)) != std::future_status::ready)
        return std::nullopt;

    return ended.get();
}

class MainWindowUndecodableTracks : public TrackFixture, public testing::WithParamInterface<test::UndecodableTrack> {};

TEST_P (MainWindowUndecodableTracks, AreRefusedByTheWindowAndBothJobsWithTheReason)
{
    const auto& row = GetParam();
    const auto file = test::writeUndecodableTrack (tracksFolder(), row);
    const auto target = test::exportFolder().getChildFile ("mastered.wav");

    h.dropFiles ({ file.getFullPathName() });
    EXPECT_EQ (labelText ("statusLabel"), row.refusal);
    EXPECT_EQ (component().getTransportState(), MainContentComponent::NoTrack);
    h.snapshot (juce::String ("main-window-refused-") + row.name);

    // Each job refuses it as it refuses any track the window would refuse.
    const auto analysed = outcomeWithinPatience ([file]
    {
        TrackAnalysis analysis;
        analysis.prepare ({}, file, 44100.0, MemoryA, CompressorOff);
        JobRun job;
        job.resetForNewRun();
        return analysis.run (job);
    });
    const auto exported = outcomeWithinPatience ([file, target]
    {
        return test::exportTrack (test::sourceFor (file, 44100.0), { target, ExportWav, 44100.0, 32 });
    });

    for (const auto& [job, outcome] : { std::pair ("analysis", analysed), std::pair ("export", exported) })
    {
        SCOPED_TRACE (job);
        ASSERT_TRUE (outcome.has_value()) << "still reading";
        EXPECT_EQ (outcome->kind, JobOutcome::Kind::failed);
        EXPECT_EQ (outcome->reason, OfflineBlockLoop::changedSinceLoadReason);
    }

    EXPECT_FALSE (target.exists());
}

INSTANTIATE_TEST_SUITE_P (Tracks, MainWindowUndecodableTracks, testing::ValuesIn (test::undecodableTracks()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Anything but a regular file: a pipe holds whoever opens it until some program writes into
// it, and a device may deliver bytes without end. The window and both jobs refuse one unopened.

TEST_F (MainWindowLoading, APipeOrADeviceIsRefusedByTheWindowAndBothJobsUnopened)
{
    const auto loaded = writeNoiseTrack ("loaded.wav", 2, 0.5);
    h.loadTrack (loaded);
    const test::NamedPipe pipe (tracksFolder().getChildFile ("pipe.wav"));
    const test::PipeWatchdog watchdog (pipe.file());
    const auto target = test::exportFolder().getChildFile ("mastered.wav");

    for (const auto& file : { pipe.file(), juce::File ("/dev/zero") })
    {
        SCOPED_TRACE (file.getFullPathName());
        platform.fileToOpen = file; // typed into the chooser
        h.click ("loadTrackButton");
        EXPECT_EQ (labelText ("statusLabel"), "Error: not a file that can be read");
        EXPECT_EQ (component().getTrackFile(), loaded) << "the loaded track stays";

        TrackAnalysis analysis;
        analysis.prepare ({}, file, 44100.0, MemoryA, CompressorOff);
        JobRun job;
        job.resetForNewRun();

        for (const auto& outcome : { analysis.run (job),
                                     test::exportTrack (test::sourceFor (file, 44100.0), { target, ExportWav, 44100.0, 24 }) })
        {
            EXPECT_EQ (outcome.kind, JobOutcome::Kind::failed);
            EXPECT_EQ (outcome.reason, OfflineBlockLoop::changedSinceLoadReason);
        }

        EXPECT_FALSE (target.exists());
    }

    h.snapshot ("main-window-refused-pipe");
    EXPECT_FALSE (watchdog.releasedAReader()) << "something opened the pipe and waited for a writer";
}

//==============================================================================
// The chooser

struct ChooserCase
{
    const char* name;
    std::function<void()> prepareSettings;
    std::function<juce::File()> expectedFolder;
};

TEST_F (MainWindowLoading, ChooserOpensWhereTheSettingsSay)
{
    const auto documents = [] { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); };
    const ChooserCase cases[] = {
        { "a stored folder",
          [] { SettingsFile::writeText (SettingsFile::fileSettingsElement, SettingsFile::importDirectoryAttribute, "/music/albums"); },
          [] { return juce::File ("/music/albums"); } },
        { "an unparsable settings file",
          [] { SettingsFile::settingsFile().replaceWithText ("<tavrel_settings><file_settings"); },
          documents },
        { "no file_settings element",
          [] { SettingsFile::settingsFile().replaceWithText ("<tavrel_settings><eula user_accepted_agreement=\"1\"/></tavrel_settings>"); },
          [] { return juce::File(); } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        row.prepareSettings();
        platform.fileToOpen = juce::File();
        const int dialogsBefore = platform.openDialogs;
        h.click ("loadTrackButton");

        EXPECT_EQ (platform.openDialogs, dialogsBefore + 1);
        EXPECT_EQ (platform.lastDialogTitle, "Select an audio file...");
        EXPECT_EQ (platform.lastDialogPatterns, "*.wav, *.aiff, *.flac, *.mp3, *.ogg");
        EXPECT_EQ (platform.lastDialogFolder, row.expectedFolder());
        EXPECT_EQ (component().getTransportState(), MainContentComponent::NoTrack) << "a cancelled dialog loads nothing";
    }
}

TEST_F (MainWindowLoading, ChosenTrackLoadsAndTheNextChooserOpensInItsFolder)
{
    platform.fileToOpen = writeNoiseTrack ("chosen.aiff", 1, 0.5, 48000.0);
    h.click ("loadTrackButton");
    EXPECT_EQ (labelText ("statusLabel"), "chosen.aiff");
    EXPECT_EQ (component().getTransportState(), MainContentComponent::Stopped);

    platform.fileToOpen = juce::File();
    h.click ("loadTrackButton");
    EXPECT_EQ (platform.lastDialogFolder, tracksFolder());
}

TEST_F (MainWindowLoading, UnreadableFileChangesNothingAtAll)
{
    const auto settingsBefore = SettingsFile::settingsFile().loadFileAsString();
    auto text = tracksFolder().getChildFile ("notes.wav");
    tracksFolder().createDirectory();
    text.replaceWithText ("RIFF but not really");

    h.loadTrack (text);
    EXPECT_EQ (component().getTransportState(), MainContentComponent::NoTrack);
    EXPECT_EQ (labelText ("statusLabel"), "Drag & drop an audio file to begin");
    EXPECT_EQ (SettingsFile::settingsFile().loadFileAsString(), settingsBefore);
    EXPECT_FALSE (isEnabled ("playButton"));
}

TEST_F (MainWindowLoading, ANewTrackReplacesThePlayingOneStoppedAtItsStart)
{
    h.loadTrack (writeNoiseTrack ("first.wav", 2, 2.0));
    h.play();
    h.renderBlocks (20);
    ASSERT_GT (transportSeconds(), 0.1);

    const auto second = writeNoiseTrack ("second.wav", 1, 1.5, 48000.0);
    h.whileDeviceRuns ([&] { h.loadTrack (second); });

    EXPECT_EQ (component().getTransportState(), MainContentComponent::Stopped);
    EXPECT_EQ (transportSeconds(), 0.0);
    EXPECT_EQ (labelText ("statusLabel"), "second.wav");
    EXPECT_NEAR (component().getTrackLengthSeconds(), 1.5, 1.0e-4) << "in seconds, whatever the file's rate";
    EXPECT_TRUE (isEnabled ("playButton"));
    EXPECT_FALSE (isEnabled ("pauseButton"));

    // Stopped, the new track is not heard.
    h.renderBlocks (2);
    EXPECT_EQ (h.lastBlock().getMagnitude (0, h.lastBlock().getNumSamples()), 0.0f);
}

TEST_F (MainWindowLoading, TheTrackIsHeardThroughAChainPreparedForIt)
{
    // From the transport's new source to the prepared chain the audio thread renders silence
    // and never reaches the chain. Loaded while the device thread keeps rendering, the track
    // then sounds exactly as through a chain freshly prepared with the same parameters.
    const auto track = writeNoiseTrack ("first.wav", 2, 1.0);
    h.whileDeviceRuns ([&] { h.loadTrack (track); });
    ASSERT_TRUE (component().getChainRunner().isPrepared());

    h.play();
    const auto expected = test::referenceBlocks (track, ProcessingParameters(), 44100.0, 512, 8);

    for (const auto& block : expected)
    {
        h.renderBlocks (1);
        EXPECT_EQ (test::largestDifference (h.lastBlock(), block), 0.0f);
    }
}

} // namespace
} // namespace tavrel
