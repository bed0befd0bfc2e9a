// The main window's keys on the live component: one table of keys with their modifiers and
// the window they meet (no track, a track, playing, an overlay shown, bypass), and the order
// in which Escape closes the overlays, running jobs included.

#include "MainWindowTrackTestSupport.h"

#include "application/SettingsFile.h"
#include "support/MessageLoop.h"

namespace tavrel
{
namespace
{

using test::MainComponentHarness;

using test::patienceMs; // only a broken run takes this long

juce::File writeNoise (const juce::String& name, double seconds, double rate)
{
    return test::TrackFixture::writeNoiseTrack (name, 2, seconds, rate);
}

//==============================================================================
// The key table. Each row starts from a fresh window in slot B with the Master Volume at
// -3 dB and an empty (default) clipboard, so a copy, a paste and a memory switch all show.

enum class Window { noTrack, track, playing };
enum class Effect { nothing, memoryA, memoryC, memoryF, bypass, copy, paste, play, stop, analyze, exportDialog };

struct KeyRow
{
    const char* what;
    juce::KeyPress key;
    Window window;
    const char* shown; // the overlay shown first: a component ID, "bypass", or nullptr
    Effect effect;
};

/** What a key can change, read from the live window. */
struct Outcome
{
    AudioProcessingMemory active;
    double clipboardVolume, volume;
    MainContentComponent::TransportState state;
    bool analysisShown, exportShown;

    bool operator== (const Outcome& o) const
    {
        return active == o.active && clipboardVolume == o.clipboardVolume && volume == o.volume && state == o.state
               && analysisShown == o.analysisShown && exportShown == o.exportShown;
    }
};

void PrintTo (const Outcome& o, std::ostream* os)
{
    *os << "slot " << o.active << ", clipboard " << o.clipboardVolume << " dB, volume " << o.volume << " dB, state "
        << o.state << (o.analysisShown ? ", analysis" : "") << (o.exportShown ? ", export" : "");
}

Outcome outcomeOf (MainComponentHarness& h)
{
    auto& c = h.component();
    return { c.getParameterState().activeMemory.load(), c.getParameterState().memories[Clipboard].masterVolume,
             h.find<juce::Slider> ("masterVolumeSlider").getValue(), c.getTransportState(),
             h.find<juce::Component> ("offlineAnalyzer").isVisible(), h.find<juce::Component> ("exportTrack").isVisible() };
}

Outcome expectedAfter (Outcome o, Effect effect)
{
    switch (effect)
    {
        case Effect::nothing:      break;
        case Effect::memoryA:      o.active = MemoryA; o.volume = 0.0; break; // slot A holds the defaults
        case Effect::memoryC:      o.active = MemoryC; o.volume = 0.0; break;
        case Effect::memoryF:      o.active = MemoryF; o.volume = 0.0; break;
        case Effect::bypass:       o.active = Bypass; break;
        case Effect::copy:         o.clipboardVolume = o.volume; break;
        case Effect::paste:        o.volume = o.clipboardVolume; break;
        case Effect::play:         o.state = MainContentComponent::Starting; break;
        case Effect::stop:         o.state = MainContentComponent::Stopping; break;
        case Effect::analyze:      o.analysisShown = true; break;
        case Effect::exportDialog: o.exportShown = true; break;
    }

    return o;
}

juce::KeyPress character (juce::juce_wchar c, juce::ModifierKeys modifiers = {})
{
    return { (int) c, modifiers, c };
}

const auto shift = juce::ModifierKeys::shiftModifier;
const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto alt = juce::ModifierKeys::altModifier;
const juce::KeyPress space (juce::KeyPress::spaceKey, {}, ' ');

TEST (MainWindowKeyboard, EachKeyDoesWhatTheTableSaysAndNoMore)
{
    using W = Window;
    using E = Effect;

    const KeyRow rows[] = {
        // Memories, bypass, copy and paste: whatever the modifiers, with or without a track.
        { "1", character ('1'), W::noTrack, nullptr, E::memoryA },
        { "ctrl+1", character ('1', ctrl), W::noTrack, nullptr, E::memoryA },
        { "alt+3", character ('3', alt), W::noTrack, nullptr, E::memoryC },
        { "6", character ('6'), W::track, nullptr, E::memoryF },
        { "shift+1 gives !", character ('!', shift), W::noTrack, nullptr, E::nothing },
        { "7", character ('7'), W::noTrack, nullptr, E::nothing },
        { "0", character ('0'), W::noTrack, nullptr, E::nothing },
        { "b", character ('b'), W::noTrack, nullptr, E::bypass },
        { "B", character ('B', shift), W::noTrack, nullptr, E::nothing },
        { "c", character ('c'), W::noTrack, nullptr, E::copy },
        { "C", character ('C', shift), W::noTrack, nullptr, E::nothing },
        { "v", character ('v'), W::noTrack, nullptr, E::paste },
        { "V", character ('V', shift), W::noTrack, nullptr, E::nothing },
        // Behind the overlays.
        { "1 behind the settings panel", character ('1'), W::track, "settingsMenu", E::memoryA },
        { "b behind the settings panel", character ('b'), W::track, "settingsMenu", E::bypass },
        { "3 behind the agreement screen", character ('3'), W::noTrack, "eulaScreen", E::memoryC },
        { "v behind the start screen", character ('v'), W::noTrack, "launchScreen", E::paste },
        // In bypass, where the Copy and Paste buttons are disabled.
        { "c in bypass", character ('c'), W::noTrack, "bypass", E::copy },
        { "v in bypass", character ('v'), W::noTrack, "bypass", E::paste },
        // The transport: only with a track, space only without modifiers.
        { "space", space, W::track, nullptr, E::play },
        { "space, no track", space, W::noTrack, nullptr, E::nothing },
        { "shift+space", juce::KeyPress (juce::KeyPress::spaceKey, shift, ' '), W::track, nullptr, E::nothing },
        { "ctrl+space", juce::KeyPress (juce::KeyPress::spaceKey, ctrl, ' '), W::track, nullptr, E::nothing },
        { "s while playing", character ('s'), W::playing, nullptr, E::stop },
        { "s, no track", character ('s'), W::noTrack, nullptr, E::nothing },
        { "S while playing", character ('S', shift), W::playing, nullptr, E::nothing },
        // Analysis and export: a track and no overlay but the veils.
        { "a", character ('a'), W::track, nullptr, E::analyze },
        { "a, no track", character ('a'), W::noTrack, nullptr, E::nothing },
        { "a behind the settings panel", character ('a'), W::track, "settingsMenu", E::nothing },
        { "a in bypass", character ('a'), W::track, "bypass", E::analyze },
        { "A", character ('A', shift), W::track, nullptr, E::nothing },
        { "e", character ('e'), W::playing, nullptr, E::exportDialog },
        { "e, no track", character ('e'), W::noTrack, nullptr, E::nothing },
        { "e behind the settings panel", character ('e'), W::track, "settingsMenu", E::nothing },
        { "e behind the new-version notice", character ('e'), W::track, "newVersionMenu", E::nothing },
        { "e in bypass", character ('e'), W::track, "bypass", E::exportDialog },
        // Anything else.
        { "x", character ('x'), W::track, nullptr, E::nothing },
        { "escape, nothing shown", juce::KeyPress (juce::KeyPress::escapeKey), W::track, nullptr, E::nothing },
        { "F1", juce::KeyPress (juce::KeyPress::F1Key), W::track, nullptr, E::nothing },
    };

    test::FakePlatform platform;
    const auto track = writeNoise ("keys.wav", 1.0, 44100.0);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        MainComponentHarness h;
        h.click ("memoryButtons[MemoryB]");
        h.setSliderValue ("masterVolumeSlider", -3.0);

        if (row.window != Window::noTrack)
            h.loadTrack (track);

        if (row.window == Window::playing)
        {
            h.play();
            ASSERT_EQ (h.component().getTransportState(), MainContentComponent::Playing);
        }

        if (row.shown != nullptr && juce::String (row.shown) == "bypass")
            h.click ("memoryButtons[Bypass]");
        else if (row.shown != nullptr)
            h.find<juce::Component> (row.shown).setVisible (true);

        const auto before = outcomeOf (h);
        EXPECT_TRUE (h.pressKey (row.key)) << "every key is consumed";
        EXPECT_EQ (outcomeOf (h), expectedAfter (before, row.effect));

        if (row.shown != nullptr && juce::String (row.shown) != "bypass")
            EXPECT_TRUE (h.find<juce::Component> (row.shown).isVisible()) << "only Escape closes an overlay";
    }
}

TEST (MainWindowKeyboard, KeysReachTheWindowUnlessAnOpenLabelEditorTakesThem)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    h.showInWindow();
    auto& component = h.component();
    component.grabKeyboardFocus();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return component.hasKeyboardFocus (true); }));
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);

    // Through the window system's delivery: the focused component, then its parents.
    peer->handleKeyPress (character ('3'));
    EXPECT_EQ (component.getParameterState().activeMemory.load(), MemoryC);

    // Typed into an open value label, a digit is text, not a memory.
    ASSERT_TRUE (h.openLabelEditor ("crossoverFrequencyLabels[0]"));
    auto* editor = h.find<juce::Label> ("crossoverFrequencyLabels[0]").getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->grabKeyboardFocus();
    editor->selectAll();
    peer->handleKeyPress (character ('5'));
    EXPECT_EQ (editor->getText(), "5");
    EXPECT_EQ (component.getParameterState().activeMemory.load(), MemoryC);
}

TEST (MainWindowKeyboard, TheMenuButtonsOpenTheSettingsPanelTheExportDialogAndTheAnalysis)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    h.click ("settingsButton");
    EXPECT_TRUE (h.find<juce::Component> ("settingsMenu").isVisible());
    h.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));

    h.loadTrack (writeNoise ("menu.wav", 1.0, 44100.0));
    h.click ("exportTrackButton");
    EXPECT_TRUE (h.find<juce::Component> ("exportTrack").isVisible());
    h.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (h.find<juce::Component> ("exportTrack").isVisible());

    h.click ("analyzeButton");
    EXPECT_TRUE (h.find<juce::Component> ("offlineAnalyzer").isVisible());
}

//==============================================================================
// Escape

bool shown (MainComponentHarness& h, const char* id) { return h.find<juce::Component> (id).isVisible(); }

TEST (MainWindowEscape, ClosesTheStartScreenBeforeTheNoticeAndNeverTheAgreementScreen)
{
    test::FakePlatform platform;
    platform.fetchReplies = { test::okReply ("1.0.3") }; // newer: the notice shows at start
    MainComponentHarness h (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::shown);
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    ASSERT_TRUE (shown (h, "eulaScreen") && shown (h, "launchScreen") && shown (h, "newVersionMenu"));

    // Modifiers make it another key.
    for (const auto modifier : { shift, ctrl, alt })
        h.pressKey (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0));

    EXPECT_TRUE (shown (h, "launchScreen"));

    // The start screen first, behind the agreement screen, which stays.
    h.pressKey (escape);
    EXPECT_FALSE (shown (h, "launchScreen"));
    EXPECT_TRUE (shown (h, "newVersionMenu"));
    EXPECT_TRUE (shown (h, "eulaScreen"));

    // Then the notice, as its "Later" button: the reminder waits until tomorrow.
    h.pressKey (escape);
    EXPECT_FALSE (shown (h, "newVersionMenu"));
    EXPECT_EQ (SettingsFile::readInteger (SettingsFile::upgradeStatusElement, SettingsFile::lastDismissedAttribute),
               SettingsFile::todayDayCode());

    // Nothing else is closable: the agreement screen stays however often Escape comes.
    for (int i = 0; i < 3; ++i)
        h.pressKey (escape);

    EXPECT_TRUE (shown (h, "eulaScreen"));
}

TEST (MainWindowEscape, ClosesTheSettingsPanelBeforeTheNoticeAndTheStartScreenBeforeBoth)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    for (const auto* id : { "newVersionMenu", "settingsMenu", "launchScreen" })
        h.find<juce::Component> (id).setVisible (true);

    const char* const order[] = { "launchScreen", "settingsMenu", "newVersionMenu" };

    for (size_t i = 0; i < std::size (order); ++i)
    {
        h.pressKey (escape);

        for (size_t j = 0; j < std::size (order); ++j)
            EXPECT_EQ (shown (h, order[j]), j > i) << "after Escape " << i + 1 << ": " << order[j];
    }
}

// A running job: Escape asks it to stop and hides its screen at once; the thread is never
// killed, so it publishes its own ending, a cancellation, once its current block is done.
struct EscapeDuringAJob : testing::Test
{
    void SetUp() override
    {
        // Long enough that no run can be over before Escape comes.
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        h.loadTrack (test::writeLongSilence (home.getChildFile ("long.wav"), 1200.0, 44100.0));
    }

    static bool waitUntilUnderWay (const JobRun& job, const juce::Thread& thread)
    {
        return test::runMessageLoopUntil ([&] { return job.progressPercent.load() > 0.0 || ! thread.isThreadRunning(); }, patienceMs)
               && thread.isThreadRunning();
    }

    test::FakePlatform platform;
    MainComponentHarness h;
};

TEST_F (EscapeDuringAJob, TheAnalysisIsAskedToStopAndEndsByItself)
{
    auto& analyzer = h.find<OfflineAnalyzer> ("offlineAnalyzer");
    h.pressKey (character ('a'));
    ASSERT_TRUE (waitUntilUnderWay (analyzer.job, analyzer));

    // The settings panel lies above the analysis overlay but Escape looks at the analysis first.
    h.find<juce::Component> ("settingsMenu").setVisible (true);
    h.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (analyzer.isVisible());
    EXPECT_TRUE (shown (h, "settingsMenu"));

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analyzer.job.hasEnded(); }, patienceMs));
    EXPECT_EQ (analyzer.job.getOutcome()->kind, JobOutcome::Kind::cancelled);
    EXPECT_LT (analyzer.job.progressPercent.load(), 100.0);
}

TEST_F (EscapeDuringAJob, TheExportIsAskedToStopKeepsNoHalfFileAndEndsByItself)
{
    auto& dialog = h.find<ExportTrack> ("exportTrack");
    h.pressKey (character ('e'));
    ASSERT_TRUE (dialog.isVisible());
    h.click ("exportTrack/exportButton");
    ASSERT_TRUE (waitUntilUnderWay (dialog.jobRun, dialog));

    h.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (dialog.isVisible());

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return dialog.jobRun.hasEnded(); }, patienceMs));
    EXPECT_EQ (dialog.jobRun.getOutcome()->kind, JobOutcome::Kind::cancelled);
    EXPECT_FALSE (dialog.getExportFile().existsAsFile()) << "a cancelled export leaves no file";

    // With the run over, "e" opens the dialog again.
    h.pressKey (character ('e'));
    EXPECT_TRUE (dialog.isVisible());
}

} // namespace
} // namespace tavrel
