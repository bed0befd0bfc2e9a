// The dynamics rows and the knobs of the live main window: what each writes into the running
// chain, which controls it enables, and that every control change ends by restarting the
// measurements.

#include "MainWindowTrackTestSupport.h"

#include "lookandfeel/Colours.h"
#include "processing/FilterDesign.h"

#include <cmath>

namespace tavrel
{
namespace
{

using test::TrackFixture;

struct MainWindowDynamics : TrackFixture
{
    // Returns the chain held by the component's chain runner, so the expectations read what
    // processing actually uses rather than the parameter state.
    ProcessingChain& chain() { return component().getChainRunner().getChain(); }
    // True when the button found under this id is toggled on.
    bool lit (const juce::String& id) { return h.find<juce::Button> (id).getToggleState(); }
};

// Clicks the compressor modes in the order Low, Off, Medium, High, Off. After each click it checks
// the parameter state, that exactly one mode button is lit, the per-band knee and boost, and how
// the attack and release rows look.
TEST_F (MainWindowDynamics, CompressorModesWriteTheirPresetsAndOffKeepsThem)
{
    struct Row
    {
        const char* button;
        CompressorMode mode;
        // One value per band, for all four bands.
        double knee[4], boost[4]; // what the compressor holds afterwards
    };

    const Row low { "compressorModeButtons[CompressorLow]", CompressorLow, { -40, -43, -46, -49 }, { 3.0, 1.5, 3.0, 3.5 } };
    // Off right after Low expects Low's numbers, because switching off writes no preset of its
    // own.
    const Row off { "compressorModeButtons[CompressorOff]", CompressorOff, { -40, -43, -46, -49 }, { 3.0, 1.5, 3.0, 3.5 } };
    const Row medium { "compressorModeButtons[CompressorMedium]", CompressorMedium, { -35, -38, -41, -44 }, { 6.0, 4.5, 6.0, 6.5 } };
    const Row high { "compressorModeButtons[CompressorHigh]", CompressorHigh, { -30, -33, -36, -39 }, { 9.0, 7.5, 9.0, 9.5 } };
    // Off after High expects High's numbers, so Off leaves the last written preset in place. This
    // row must therefore follow the High row.
    const Row offAfterHigh { off.button, CompressorOff, { -30, -33, -36, -39 }, { 9.0, 7.5, 9.0, 9.5 } };
    // Index m is compared with the mode value, so this order must match the CompressorMode
    // numbering, with Off at 0.
    const char* modeButtons[] = { off.button, low.button, medium.button, high.button };
    // The six attack and release buttons that the compressor mode enables or greys.
    const char* rows[] = { "compressorAttackButtons[AttackTight]", "compressorAttackButtons[AttackDefault]",
                           "compressorAttackButtons[AttackTransparent]", "compressorReleaseButtons[ReleaseFast]",
                           "compressorReleaseButtons[ReleaseDefault]", "compressorReleaseButtons[ReleaseSlow]" };

    for (const auto* row : { &low, &off, &medium, &high, &offAfterHigh })
    {
        SCOPED_TRACE (row->button);
        // The flags are armed before each click, so epilogueRan reports only what this click
        // caused.
        armEpilogueFlags();
        h.click (row->button);
        EXPECT_TRUE (epilogueRan());
        EXPECT_EQ (component().getParameterState().compressorMode.load(), row->mode);

        for (int m = 0; m < 4; ++m)
            EXPECT_EQ (lit (modeButtons[m]), m == row->mode);

        for (int band = 0; band < 4; ++band)
        {
            // Exact comparison: the presets must be stored as these very values, not values
            // computed close to them.
            EXPECT_EQ (chain().multibandCompressor.getKneeLevelDb (band), row->knee[band]);
            EXPECT_EQ (chain().multibandCompressor.getBoostDb (band), row->boost[band]);
        }

        // Off greys the attack and release rows, which keep their selections.
        const bool on = row->mode != CompressorOff;
        // When on, the lit button is light blue with white text. When off, it takes the toggle-on
        // background and text colours, so it still shows its selection but looks greyed.
        const auto litColour = juce::Colour::fromString (on ? LIGHT_BLUE_COLOUR : TOGGLE_BUTTON_ON_BACKGROUND_COLOR);
        const auto litText = on ? juce::Colours::white : juce::Colour::fromString (TOGGLE_BUTTON_ON_TEXT_COLOR);

        for (const auto* id : rows)
        {
            auto& button = h.find<juce::Button> (id);
            EXPECT_EQ (button.isEnabled(), on) << id;
            EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), litColour) << id;
            EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), litText) << id;
        }

        // This test never clicks the attack or release rows, so their default selections must
        // survive every mode change.
        EXPECT_TRUE (lit ("compressorAttackButtons[AttackDefault]"));
        EXPECT_TRUE (lit ("compressorReleaseButtons[ReleaseDefault]"));
    }
}

// After each attack or release click, every envelope, 2 channels by 4 bands, must carry the
// coefficient for that time at 44.1 kHz.
TEST_F (MainWindowDynamics, AttackAndReleaseReachAllEightEnvelopes)
{
    h.loadTrack (writeNoiseTrack ("noise.wav", 2, 1.0));
    h.click ("compressorModeButtons[CompressorLow]");
    h.play();
    h.renderBlocks (2);

    const struct { const char* button; bool attack; double seconds; } rows[] = {
        { "compressorAttackButtons[AttackTight]", true, 0.0001 },
        { "compressorAttackButtons[AttackTransparent]", true, 0.02 },
        { "compressorAttackButtons[AttackDefault]", true, 0.005 },
        { "compressorReleaseButtons[ReleaseFast]", false, 0.001 },
        { "compressorReleaseButtons[ReleaseSlow]", false, 0.1 },
        { "compressorReleaseButtons[ReleaseDefault]", false, 0.04 },
    };

    // The defaults come last in each group, so the state checked after the loop is back at the
    // defaults.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.button);
        h.click (row.button);
        EXPECT_TRUE (lit (row.button));
        // One block is rendered before reading, so the check covers what the envelopes hold once
        // audio has been processed.
        h.renderBlocks (1);
        // This is a one-pole coefficient. For example, 0.005 s at 44.1 kHz is 220.5 samples, which
        // gives 1 - exp(-1/220.5) ≈ 0.004525.
        const double expected = 1.0 - std::exp (-1.0 / (row.seconds * 44100.0));

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int band = 0; band < 4; ++band)
            {
                const auto& envelope = chain().multibandCompressor.getEnvelope (channel, band);
                EXPECT_DOUBLE_EQ (row.attack ? envelope.attackCoeff : envelope.releaseCoeff, expected);
                // Selecting a time leaves no hold on any envelope.
                EXPECT_EQ (envelope.holdSteps, 0.0);
                EXPECT_EQ (envelope.holdCounter, 0.0);
            }
        }
    }

    const auto& state = component().getParameterState();
    EXPECT_EQ (state.compressorAttack, AttackDefault);
    EXPECT_EQ (state.compressorRelease, ReleaseDefault);
}

TEST_F (MainWindowDynamics, LimiterModesEnableTheirKnobsAndStages)
{
    // The soft threshold at its bottom: the knee follows it in every mode.
    h.setSliderValue ("softThresholdSlider", -8.0);

    // For each mode, which of the three knobs is enabled. The hard flag also says whether the hard
    // stage runs.
    const struct { const char* button; LimiterMode mode; bool soft, release, hard; } rows[] = {
        { "limiterModeButtons[LimiterSoft]", LimiterSoft, true, true, false },
        { "limiterModeButtons[LimiterHard]", LimiterHard, false, true, true },
        { "limiterModeButtons[LimiterDual]", LimiterDual, true, true, true },
        { "limiterModeButtons[LimiterOff]", LimiterOff, false, false, false },
    };
    // Taken once: the same limiter object is read after every click.
    const auto& limiter = chain().limiter;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.button);
        armEpilogueFlags();
        h.click (row.button);
        EXPECT_TRUE (epilogueRan());
        EXPECT_EQ (component().getParameterState().limiterMode, row.mode);
        EXPECT_EQ (isEnabled ("softThresholdSlider"), row.soft);
        EXPECT_EQ (isEnabled ("limiterReleaseSlider"), row.release);
        EXPECT_EQ (isEnabled ("hardCeilingSlider"), row.hard);
        // The soft stage runs only in Soft and Dual.
        EXPECT_EQ (limiter.softStageOn.load(), row.mode == LimiterSoft || row.mode == LimiterDual);
        EXPECT_EQ (limiter.hardStageOn.load(), row.hard);
        EXPECT_EQ (limiter.kneeLow.load(), -11.0);
        EXPECT_EQ (limiter.kneeHigh.load(), -5.0);
        EXPECT_EQ (limiter.softThresholdGain.load(), parameterToGain (-8.0));
        // Neither the ceiling nor the threshold is touched by a mode click: the gains keep
        // following the knobs.
        EXPECT_EQ (limiter.hardCeilingGain.load(), parameterToGain (-1.0));

        // Exactly the clicked mode button is lit.
        for (const auto* id : { "limiterModeButtons[LimiterOff]", "limiterModeButtons[LimiterSoft]",
                                "limiterModeButtons[LimiterHard]", "limiterModeButtons[LimiterDual]" })
            EXPECT_EQ (lit (id), juce::String (id) == row.button);
    }

    // A disabled knob moved (as a restore does) still recomputes the gains; the stages stay off.
    h.setSliderValue ("hardCeilingSlider", -2.0);
    // The last row left the limiter Off, yet moving the disabled ceiling knob still updates its
    // gain.
    EXPECT_EQ (limiter.hardCeilingGain.load(), parameterToGain (-2.0));
    EXPECT_FALSE (limiter.softStageOn.load());
    EXPECT_FALSE (limiter.hardStageOn.load());
    EXPECT_EQ (h.find<juce::Slider> ("softThresholdSlider").getValue(), -8.0) << "the knobs keep their values";
}

// No fixture here. The harness is built at 48 kHz, so the release coefficient must be derived from
// that rate.
TEST (MainWindowKnobs, ReleasePositionsAt48kHz)
{
    // Declared before the harness, so it is constructed first and destroyed last.
    test::FakePlatform platform;
    test::MainComponentHarness h ({ false, false, 512, 48000.0 });
    const auto& limiter = h.component().getChainRunner().getChain().limiter;

    // Knob positions 1, 15 and 8 map to 0.01 s, 2 s and 0.08 s. For example, position 8 gives 3840
    // samples at 48 kHz, a coefficient of about 0.00026.
    const struct { double position, seconds; } rows[] = { { 1, 0.01 }, { 15, 2.0 }, { 8, 0.08 } };

    for (const auto& row : rows)
    {
        h.setSliderValue ("limiterReleaseSlider", row.position);
        EXPECT_DOUBLE_EQ (limiter.releaseCoeff.load(), 1.0 - std::exp (-1.0 / (row.seconds * 48000.0))) << row.position;
    }
}

TEST_F (MainWindowDynamics, KnobsWriteTheirGains)
{
    // The full width travel of ±9 maps to ±4 dB around a side gain of 0.5. For example, -9 gives
    // 0.5 × 10^(-0.2) ≈ 0.315.
    const struct { double width, sideGain; } widths[] = {
        { -9.0, 0.5 * std::pow (10.0, -4.0 / 20.0) }, { 0.0, 0.5 }, { 9.0, 0.5 * std::pow (10.0, 4.0 / 20.0) },
    };

    for (const auto& row : widths)
    {
        h.setSliderValue ("stereoWidthSlider", row.width);
        EXPECT_DOUBLE_EQ (chain().sideGain.load(), row.sideGain) << row.width;
    }

    // Returning to 0 must give exactly 0.5, not a value computed close to it.
    h.setSliderValue ("stereoWidthSlider", 0.0);
    EXPECT_EQ (chain().sideGain.load(), 0.5) << "exactly: the image is left alone";

    h.setSliderValue ("masterVolumeSlider", 6.3);
    // The master volume becomes the limiter's input gain.
    EXPECT_EQ (chain().limiter.inputGain.load(), parameterToGain (6.3));

    for (int band = 0; band < 4; ++band)
    {
        // The four bands get -3.3, -2.3, -1.3 and -0.3 dB, so a mixed-up band index shows up.
        const double dB = -3.3 + band;
        h.setSliderValue ("graphicEqualizerSliders[" + juce::String (band) + "]", dB);
        EXPECT_EQ (chain().graphicEqualizer.getGain (band), parameterToGain (dB)) << band;
    }

    h.setSliderValue ("subBassSlider", -9.0);
    // The expected section is built at 44.1 kHz and 50 Hz for -9 dB. Every filter in the sub-bass
    // set must hold all five of its coefficients exactly.
    const auto expected = makeSubBassSection (44100.0, 50.0, -9.0);

    for (auto& filter : chain().subBassFilter)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (filter.getCoefficients().coefficients[i], expected.coefficients[i]) << i;
}

TEST_F (MainWindowDynamics, EveryControlChangeEndsByRestartingTheMeasurements)
{
    // The loaded noise track is there so that seeking has something to move through.
    h.loadTrack (writeNoiseTrack ("noise.wav", 2, 1.0));
    // Work queued by the load is run here, before the first row arms the flags.
    h.pumpMessages();

    // Each factory returns a closure that keeps its id and value and runs only when the loop calls
    // it.
    const auto knob = [this] (const char* id, double value) { return [this, id, value] { h.setSliderValue (id, value); }; };
    const auto click = [this] (const char* id) { return [this, id] { h.click (id); }; };
    const auto type = [this] (const char* id, const char* text) { return [this, id, text] { h.typeIntoLabel (id, text); }; };

    // The order matters. Compressor Low comes before the attack and release clicks, since Off
    // disables those buttons. Band B's button is clicked three times to go on, off and on. Bypass
    // is clicked twice, to enter it and then leave it.
    const std::pair<const char*, std::function<void()>> rows[] = {
        { "master volume", knob ("masterVolumeSlider", 2.0) },
        { "soft threshold", knob ("softThresholdSlider", -6.0) },
        { "release", knob ("limiterReleaseSlider", 3.0) },
        { "hard limit", knob ("hardCeilingSlider", -0.5) },
        { "sub-bass", knob ("subBassSlider", 4.0) },
        { "stereo width", knob ("stereoWidthSlider", 3.0) },
        { "low", knob ("graphicEqualizerSliders[0]", 1.0) },
        { "mid", knob ("graphicEqualizerSliders[1]", 1.0) },
        { "high", knob ("graphicEqualizerSliders[2]", 1.0) },
        { "air", knob ("graphicEqualizerSliders[3]", 1.0) },
        { "seek bar", [this] { h.seekTo (0.5); } },
        { "compressor low", click ("compressorModeButtons[CompressorLow]") },
        { "attack", click ("compressorAttackButtons[AttackTight]") },
        { "release mode", click ("compressorReleaseButtons[ReleaseSlow]") },
        { "compressor off", click ("compressorModeButtons[CompressorOff]") },
        { "limiter dual", click ("limiterModeButtons[LimiterDual]") },
        { "high-pass on", click ("highPassEnableButton") },
        { "band A on", click ("parametricEnableButton[0]") },
        { "band B on", click ("parametricEnableButton[1]") },
        { "band B off", click ("parametricEnableButton[1]") },
        { "band B on again", click ("parametricEnableButton[1]") },
        { "high-pass frequency", type ("highPassFrequencyLabel", "80") },
        { "gain", type ("parametricGainLabel[0]", "4") },
        { "frequency", type ("parametricFrequencyLabel[1]", "3k") },
        { "Q", type ("parametricQLabel[0]", "2") },
        { "crossover", type ("crossoverFrequencyLabels[2]", "7k") },
        { "sub-bass frequency", type ("subBassFrequencyLabel", "60") },
        { "memory C", click ("memoryButtons[MemoryC]") },
        { "paste", click ("memoryPasteButton") },
        { "reset", click ("memoryResetButton") },
        { "bypass", click ("memoryButtons[Bypass]") },
        { "bypass left", click ("memoryButtons[Bypass]") },
        { "reset all", click ("memoryResetAllButton") },
    };

    // Each action is bracketed by arming and checking, so a row passes only if its own action ran
    // the epilogue.
    for (const auto& [what, act] : rows)
    {
        armEpilogueFlags();
        act();
        EXPECT_TRUE (epilogueRan()) << what;
    }

    // Copying changes nothing that is heard.
    armEpilogueFlags();
    // Copying to memory is the one control change that must not run the epilogue.
    h.click ("memoryCopyButton");
    EXPECT_FALSE (epilogueRan());

    // Bypass is switched on again for the snapshot.
    h.click ("memoryButtons[Bypass]");
    h.snapshot ("main-window-bypass");
}

} // namespace
} // namespace tavrel
