// The nine parameter slots through the live main window: one scenario of memory-row clicks
// with what the controls show and what the slots hold after each, and what is heard after a
// switch of slot.

#include "MainWindowTrackTestSupport.h"

#include "support/ParameterSets.h"

#include <optional>

namespace tavrel
{
namespace
{

using test::TrackFixture;

const char* const memoryIds[] = { "memoryButtons[Bypass]", "memoryButtons[MemoryA]", "memoryButtons[MemoryB]",
                                  "memoryButtons[MemoryC]", "memoryButtons[MemoryD]", "memoryButtons[MemoryE]",
                                  "memoryButtons[MemoryF]" };
const char* const editButtonIds[] = { "memoryLoadButton", "memorySaveButton", "memoryCopyButton", "memoryPasteButton",
                                      "memoryResetButton", "memoryResetAllButton" };

struct MainWindowMemories : TrackFixture
{
    void click (AudioProcessingMemory slot) { h.click (memoryIds[slot]); }
    void setVolume (double dB) { h.setSliderValue ("masterVolumeSlider", dB); }
    double volumeShown() { return h.find<juce::Slider> ("masterVolumeSlider").getValue(); }
    ParameterState& state() { return component().getParameterState(); }
    juce::String caption (AudioProcessingMemory slot) { return h.find<juce::Button> (memoryIds[slot]).getButtonText(); }

    /** Exactly the active slot's button lit; the edit buttons disabled and the veil shown
        exactly while in bypass. */
    void expectPresentationOf (AudioProcessingMemory active)
    {
        for (int slot = Bypass; slot <= MemoryF; ++slot)
            EXPECT_EQ (h.find<juce::Button> (memoryIds[slot]).getToggleState(), slot == active) << memoryIds[slot];

        for (const auto* id : editButtonIds)
            EXPECT_EQ (isEnabled (id), active != Bypass) << id;

        EXPECT_EQ (h.find<juce::Component> ("bypassScreen").isVisible(), active == Bypass);
    }
};

// One step of the scenario: what the user does, then the active slot, the volume the Master
// Volume knob shows, the volume some slots hold (the knob fields stand for the whole record)
// and whether the change epilogue ran.
struct Step
{
    const char* what;
    std::function<void()> act;
    AudioProcessingMemory active;
    double volumeShown;
    std::vector<std::pair<AudioProcessingMemory, double>> slotVolumes;
    std::optional<bool> epilogue = std::nullopt;
};

TEST_F (MainWindowMemories, Scenario)
{
    const auto volumeIn = [&] (AudioProcessingMemory slot, double dB) { return [this, slot, dB] { click (slot); setVolume (dB); }; };
    const auto setCaptions = [&] { h.find<juce::Button> (memoryIds[MemoryC]).setButtonText ("song");
                                   h.find<juce::Button> (memoryIds[MemoryE]).setButtonText ("mix"); };

    const Step steps[] = {
        { "start", [] {}, MemoryA, 0.0, { { MemoryA, 0.0 } } },
        { "3 dB in A", [&] { setVolume (3.0); }, MemoryA, 3.0, { { MemoryA, 0.0 } }, true },
        { "copied", [&] { h.click ("memoryCopyButton"); }, MemoryA, 3.0, { { Clipboard, 3.0 }, { MemoryA, 0.0 } }, false },
        { "to B", [&] { click (MemoryB); }, MemoryB, 0.0, { { MemoryA, 3.0 }, { MemoryB, 0.0 } }, true },
        { "paste in B: shown, not yet stored", [&] { h.click ("memoryPasteButton"); }, MemoryB, 3.0, { { MemoryB, 0.0 } }, true },
        { "5 dB in E, then D", [&] { volumeIn (MemoryE, 5.0)(); click (MemoryD); }, MemoryD, 0.0,
          { { MemoryB, 3.0 }, { MemoryE, 5.0 } } },
        { "back to E", [&] { click (MemoryE); }, MemoryE, 5.0, { { MemoryD, 0.0 } } },
        { "reset in E: shown, not yet stored", [&] { h.click ("memoryResetButton"); }, MemoryE, 0.0, { { MemoryE, 5.0 } }, true },
        { "D and back to E", [&] { click (MemoryD); click (MemoryE); }, MemoryE, 0.0, { { MemoryE, 0.0 } } },
        { "reset all from E with renamed captions", [&] { setVolume (4.0); setCaptions(); h.click ("memoryResetAllButton"); },
          MemoryA, 0.0, { { MemoryA, 0.0 }, { MemoryB, 0.0 }, { MemoryE, 0.0 }, { MemoryF, 0.0 }, { Clipboard, 3.0 } }, true },
        { "bypass from E at 7 dB: the values stay", [&] { volumeIn (MemoryE, 7.0)(); click (Bypass); }, Bypass, 7.0,
          { { MemoryE, 7.0 } }, true },
        { "left with B", [&] { click (MemoryB); }, MemoryB, 0.0, { { MemoryE, 7.0 }, { MemoryB, 0.0 } }, true },
        { "bypass twice from B at 2 dB", [&] { setVolume (2.0); click (Bypass); click (Bypass); }, MemoryB, 2.0,
          { { MemoryB, 2.0 } }, true },
        { "the lit memory clicked again", [&] { click (MemoryB); }, MemoryB, 2.0, { { MemoryB, 2.0 } }, true },
    };

    h.pumpMessages(); // the knobs' start values are notified asynchronously

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        armEpilogueFlags();
        step.act();

        EXPECT_EQ (state().activeMemory.load(), step.active);
        EXPECT_EQ (volumeShown(), step.volumeShown);
        expectPresentationOf (step.active);

        for (const auto& [slot, dB] : step.slotVolumes)
            EXPECT_EQ (state().memories[slot].masterVolume, dB) << "slot " << slot;

        if (step.epilogue.has_value())
            EXPECT_EQ (epilogueRan(), *step.epilogue);
    }

    for (int slot = MemoryA; slot <= MemoryF; ++slot)
        EXPECT_EQ (caption ((AudioProcessingMemory) slot), juce::String::charToString ('A' + slot - MemoryA));

    EXPECT_EQ (state().memories[Defaults], ProcessingParameters()) << "never written";
}

TEST_F (MainWindowMemories, ResetGivesTheActiveMemoryItsLetterBack)
{
    click (MemoryD);
    h.find<juce::Button> (memoryIds[MemoryD]).setButtonText ("vocal");
    h.find<juce::Button> (memoryIds[MemoryF]).setButtonText ("drums");
    h.click ("memoryResetButton");
    EXPECT_EQ (caption (MemoryD), "D");
    EXPECT_EQ (caption (MemoryF), "drums") << "only the active one";
}

TEST_F (MainWindowMemories, ARestoreAppliesEveryFieldToTheControls)
{
    auto stored = test::everyStageOn();
    stored.crossoverFrequency[1] = 1800.0;
    stored.subBassFrequency = 70.0;
    stored.parametricFrequency[1] = 1500.0;
    state().memories[MemoryC] = stored;

    click (MemoryC);
    EXPECT_EQ (component().currentParameters(), stored);
    EXPECT_EQ (labelText ("crossoverFrequencyLabels[1]"), "1.8 kHz");
    EXPECT_EQ (labelText ("subBassFrequencyLabel"), "70 Hz");
    EXPECT_EQ (labelText ("parametricFrequencyLabel[1]"), "1.5 kHz");
    EXPECT_EQ (labelText ("highPassFrequencyLabel"), "40 Hz");
    EXPECT_EQ (h.find<juce::Button> ("highPassEnableButton").getButtonText(), "On");
    EXPECT_TRUE (h.find<juce::Button> ("compressorModeButtons[CompressorMedium]").getToggleState());
    EXPECT_TRUE (h.find<juce::Button> ("compressorAttackButtons[AttackTight]").getToggleState());
    EXPECT_TRUE (h.find<juce::Button> ("limiterModeButtons[LimiterDual]").getToggleState());
    EXPECT_TRUE (isEnabled ("hardCeilingSlider"));
}

TEST_F (MainWindowMemories, AKnobThatKeepsItsValueIsNotNotifiedAgain)
{
    // B differs from A only in the master volume: only that knob's notification follows the
    // restore, once the message loop runs.
    state().memories[MemoryB].masterVolume = -6.0;
    h.pumpMessages(); // the start values' notifications

    int notified = 0;
    struct Counter final : juce::Slider::Listener
    {
        explicit Counter (int& n) : count (n) {}
        void sliderValueChanged (juce::Slider*) override { ++count; }
        int& count;
    } counter (notified);

    for (const auto* id : { "masterVolumeSlider", "softThresholdSlider", "limiterReleaseSlider", "hardCeilingSlider",
                            "subBassSlider", "stereoWidthSlider", "graphicEqualizerSliders[0]", "graphicEqualizerSliders[3]" })
        h.find<juce::Slider> (id).addListener (&counter);

    h.find<juce::Button> (memoryIds[MemoryB]).triggerClick();
    h.pumpMessages();
    EXPECT_EQ (notified, 1);
    EXPECT_EQ (component().getChainRunner().getChain().limiter.inputGain.load(), parameterToGain (-6.0));

    for (const auto* id : { "masterVolumeSlider", "softThresholdSlider", "limiterReleaseSlider", "hardCeilingSlider",
                            "subBassSlider", "stereoWidthSlider", "graphicEqualizerSliders[0]", "graphicEqualizerSliders[3]" })
        h.find<juce::Slider> (id).removeListener (&counter);
}

TEST_F (MainWindowMemories, WhatIsHeardFollowsTheActiveSlot)
{
    // The chain is prepared with slot A at the load; switching to B writes B's values into the
    // running chain. Its first blocks then equal those of a chain prepared with B itself.
    const auto track = writeNoiseTrack ("noise.wav", 2, 1.0);
    auto slotB = test::everyStageOn();
    slotB.crossoverFrequency[0] = 200.0;
    slotB.subBassFrequency = 80.0;
    slotB.compressorRelease = ReleaseSlow;
    slotB.parametricFrequency[0] = 900.0;
    state().memories[MemoryB] = slotB;

    h.loadTrack (track);
    click (MemoryB);
    h.play();

    const int numBlocks = 12;
    const auto expected = test::referenceBlocks (track, slotB, 44100.0, 512, numBlocks);

    for (int b = 0; b < numBlocks - 1; ++b)
    {
        h.renderBlocks (1);
        EXPECT_EQ (test::largestDifference (h.lastBlock(), expected[(size_t) b]), 0.0f) << "block " << b;
    }

    // In bypass the track is heard as it is.
    click (Bypass);
    h.renderBlocks (1);
    const auto unprocessed = test::referenceBlocks (track, slotB, 44100.0, 512, numBlocks, Bypass);
    EXPECT_EQ (test::largestDifference (h.lastBlock(), unprocessed.back()), 0.0f);
}

} // namespace
} // namespace tavrel
