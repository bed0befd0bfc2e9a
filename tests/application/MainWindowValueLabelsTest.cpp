// The value labels and the filter switches of the live main window: typed texts through the
// labels' real editors (reading, rounding, limits, rejection), what they design into the
// running chain, the switches' texts and label states, and frequencies at or above half the
// device's rate that stay stored and shown while the designs stay below it.

#include "MainWindowTrackTestSupport.h"

#include "processing/FilterDesign.h"

namespace tavrel
{
namespace
{

using test::TrackFixture;

bool sameCoefficients (const juce::IIRFilter& filter, const juce::IIRCoefficients& expected)
{
    const auto actual = filter.getCoefficients();

    for (int i = 0; i < 5; ++i)
        if (actual.coefficients[i] != expected.coefficients[i])
            return false;

    return true;
}

/** Whether the filter passes an impulse unchanged (an inactive filter does). */
bool passesUnchanged (const juce::IIRFilter& filter)
{
    juce::IIRFilter copy (filter); // coefficients and active flag; a fresh state
    float impulse[4] = { 1.0f, 0.0f, 0.0f, 0.0f };
    copy.processSamples (impulse, 4);
    return impulse[0] == 1.0f && impulse[1] == 0.0f && impulse[2] == 0.0f && impulse[3] == 0.0f;
}

struct MainWindowValueLabels : TrackFixture
{
    ParameterState& state() { return component().getParameterState(); }
    ProcessingChain& chain() { return component().getChainRunner().getChain(); }

    void switchAllFiltersOn()
    {
        for (const auto* id : { "highPassEnableButton", "parametricEnableButton[0]", "parametricEnableButton[1]" })
            h.click (id);
    }
};

// A typed text, the text the label shows afterwards, the value stored, and whether it was
// accepted (a rejected text restores the label and restarts nothing). The rows run in order on
// one window, each label starting from what the row before left.
struct TypedRow
{
    const char* label;
    const char* typed;
    const char* shown;
    double stored;
    bool accepted = true;
};

TEST_F (MainWindowValueLabels, TypedTextsAreReadRoundedAndLimited)
{
    switchAllFiltersOn();
    const auto stored = [this] (const juce::String& id) { return test::storedValueOf (state(), id); };

    const char* const bandA = "parametricFrequencyLabel[0]";
    const char* const gainB = "parametricGainLabel[1]";
    const TypedRow rows[] = {
        // Band frequencies: 10 Hz steps below 1 kHz, 100 Hz from there (chosen before rounding).
        { bandA, "1000", "1.0 kHz", 1000 },     { bandA, "990", "990 Hz", 990 },
        { bandA, "1.5k", "1.5 kHz", 1500 },     { bandA, "0.8k", "800 Hz", 800 },
        { bandA, "1.5 kHz", "1.5 kHz", 1500 },  { bandA, "995", "1.0 kHz", 1000 },
        { bandA, "1050", "1.1 kHz", 1100 },     { bandA, "994", "990 Hz", 990 },
        { bandA, "1049", "1.0 kHz", 1000 },     { bandA, "30k", "22.1 kHz", 22050 }, // half the rate, off the grid
        { bandA, "1.2 (k)", "1.2 kHz", 1200 },  { bandA, "k1.2", "1.2 kHz", 1200, false },
        { bandA, "+", "20 Hz", 20 },            { bandA, "8.5k", "8.5 kHz", 8500 },
        // Crossover points, each in its own range.
        { "crossoverFrequencyLabels[1]", "1.25k", "1.3 kHz", 1300 },
        { "crossoverFrequencyLabels[1]", "100", "800 Hz", 800 },
        { "crossoverFrequencyLabels[1]", "9k", "3.5 kHz", 3500 },
        { "crossoverFrequencyLabels[0]", "10", "50 Hz", 50 },
        { "crossoverFrequencyLabels[0]", "333", "330 Hz", 330 },
        { "crossoverFrequencyLabels[2]", "20k", "16.0 kHz", 16000 },
        { "crossoverFrequencyLabels[2]", "6000", "6.0 kHz", 6000 },
        // Whole hertz.
        { "highPassFrequencyLabel", "1k", "125 Hz", 125 },
        { "highPassFrequencyLabel", "10", "20 Hz", 20 },
        { "highPassFrequencyLabel", "99.5", "100 Hz", 100 },
        { "subBassFrequencyLabel", "0.05k", "50 Hz", 50 },
        { "subBassFrequencyLabel", "0.1k", "100 Hz", 100 },
        { "subBassFrequencyLabel", "0.5k", "100 Hz", 100 },
        { "subBassFrequencyLabel", "30", "30 Hz", 30 },
        // Gains and Q in tenths; text after the number is ignored, a "k" means nothing here.
        { gainB, "+5", "5.0 dB", 5.0 },         { gainB, "12.04", "12.0 dB", 12.0 },
        { gainB, "-2.55", "-2.5 dB", -2.5 },    { gainB, "20", "12.0 dB", 12.0 },
        { gainB, "3 dB", "3.0 dB", 3.0 },       { gainB, "3dB", "3.0 dB", 3.0 },  // rounds to the stored value: still a change
        { gainB, "2,5", "2.0 dB", 2.0 },        { gainB, "3k", "3.0 dB", 3.0 },
        { gainB, "3 abc", "3.0 dB", 3.0 },      { gainB, "-", "0.0 dB", 0.0 },
        { "parametricQLabel[0]", "0", "0.1", 0.1 },
        { "parametricQLabel[0]", "5", "3.0", 3.0 },
        { "parametricQLabel[0]", ".", "0.1", 0.1 },
        { "parametricQLabel[0]", "1.26", "1.3", 1.3 },
        // Rejected: the label shows the stored value again.
        { gainB, "+-3", "0.0 dB", 0.0, false }, { gainB, "3-", "0.0 dB", 0.0, false },
        { gainB, "-3-", "0.0 dB", 0.0, false }, { gainB, "1.2.3", "0.0 dB", 0.0, false },
        { gainB, "abc", "0.0 dB", 0.0, false }, { gainB, "   ", "0.0 dB", 0.0, false },
        { "subBassFrequencyLabel", "Hz", "30 Hz", 30, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.label) + " \"" + row.typed + "\"");
        armEpilogueFlags();
        ASSERT_TRUE (h.typeIntoLabel (row.label, row.typed));
        EXPECT_EQ (labelText (row.label), row.shown);
        EXPECT_EQ (stored (row.label), row.stored);

        if (row.accepted)
            EXPECT_TRUE (epilogueRan());
        else
            EXPECT_FALSE (component().getChainRunner().getLoudnessMeter().loudnessResetRequested.load());
    }

    // What the labels left stored is what the running chain is designed with.
    const double rate = 44100.0;
    auto& eq = chain().parametricEqualizer;
    EXPECT_TRUE (sameCoefficients (eq.highPassFilter[1], makeHighPassSection (rate, 100.0)));
    EXPECT_TRUE (sameCoefficients (eq.peakFilterA[0], makePeakSection (rate, 8500.0, 1.3, -2.5)));
    EXPECT_TRUE (sameCoefficients (eq.peakFilterB[1], makePeakSection (rate, 8500.0, 0.5, 0.0)));
    EXPECT_TRUE (sameCoefficients (chain().subBassFilter[0], makeSubBassSection (rate, 30.0, 0.0)));
    EXPECT_EQ (component().currentParameters().crossoverFrequency[0], 330.0);

    h.click ("compressorModeButtons[CompressorMedium]");
    h.click ("limiterModeButtons[LimiterDual]");
    h.snapshot ("main-window-controls-on");
}

TEST_F (MainWindowValueLabels, SwitchesTurnFiltersAndTheirLabelsOnAndOff)
{
    struct Switch
    {
        const char* button;
        std::vector<const char*> labels;
        std::function<const juce::IIRFilter&()> filter;
        std::function<juce::IIRCoefficients()> design;
    };

    auto& eq = chain().parametricEqualizer;
    const Switch switches[] = {
        { "highPassEnableButton", { "highPassFrequencyLabel" }, [&] () -> const juce::IIRFilter& { return eq.highPassFilter[1]; },
          [] { return makeHighPassSection (44100.0, 20.0); } },
        { "parametricEnableButton[0]", { "parametricGainLabel[0]", "parametricFrequencyLabel[0]", "parametricQLabel[0]" },
          [&] () -> const juce::IIRFilter& { return eq.peakFilterA[0]; }, [] { return makePeakSection (44100.0, 160.0, 1.2, -2.5); } },
        { "parametricEnableButton[1]", { "parametricGainLabel[1]", "parametricFrequencyLabel[1]", "parametricQLabel[1]" },
          [&] () -> const juce::IIRFilter& { return eq.peakFilterB[1]; }, [] { return makePeakSection (44100.0, 8500.0, 0.5, 2.5); } },
    };

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.button);
        auto& button = h.find<juce::Button> (s.button);
        EXPECT_EQ (button.getButtonText(), "Off");

        for (const auto* label : s.labels)
            EXPECT_FALSE (isEnabled (label)) << label;

        for (const bool on : { true, false, true })
        {
            armEpilogueFlags();
            h.click (s.button);
            EXPECT_TRUE (epilogueRan());
            EXPECT_EQ (button.getButtonText(), on ? "On" : "Off");
            EXPECT_EQ (button.getToggleState(), on);

            for (const auto* label : s.labels)
                EXPECT_EQ (isEnabled (label), on) << label;

            EXPECT_EQ (passesUnchanged (s.filter()), ! on);
            EXPECT_TRUE (sameCoefficients (s.filter(), s.design())) << "the coefficients are kept while off";
        }
    }

    h.click ("highPassEnableButton");
    EXPECT_FALSE (h.typeIntoLabel ("highPassFrequencyLabel", "50")) << "a switched-off filter's label takes no text";
}

TEST_F (MainWindowValueLabels, AFilterSwitchedOnAgainWorksWithItsOldValues)
{
    h.click ("parametricEnableButton[1]");
    h.typeIntoLabel ("parametricGainLabel[1]", "6");
    h.typeIntoLabel ("parametricFrequencyLabel[1]", "2k");
    h.typeIntoLabel ("parametricQLabel[1]", "2");
    h.click ("parametricEnableButton[1]");
    EXPECT_EQ (labelText ("parametricGainLabel[1]"), "6.0 dB") << "kept while off";

    h.click ("parametricEnableButton[1]");
    EXPECT_TRUE (sameCoefficients (chain().parametricEqualizer.peakFilterB[0], makePeakSection (44100.0, 2000.0, 2.0, 6.0)));
    EXPECT_EQ (labelText ("parametricFrequencyLabel[1]"), "2.0 kHz");
    EXPECT_EQ (labelText ("parametricQLabel[1]"), "2.0");
}

//==============================================================================
// Frequencies at half the device's rate

/** Plays noise for a few seconds; the largest magnitude of every block, infinity when a
    sample is not finite. */
float loudestOfSeconds (test::MainComponentHarness& h, double seconds, double rate)
{
    float loudest = 0.0f;

    for (int b = 0; b < (int) (seconds * rate / 512); ++b)
    {
        h.renderBlocks (1);
        const auto& block = h.lastBlock();

        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                loudest = std::isfinite (block.getSample (c, i)) ? std::max (loudest, std::abs (block.getSample (c, i)))
                                                                  : std::numeric_limits<float>::infinity();
    }

    return loudest;
}

TEST_F (MainWindowValueLabels, ARunningPeakBandSwitchedToTheTopStaysBounded)
{
    h.loadTrack (writeNoiseTrack ("noise.wav", 2, 4.0));
    h.play();
    h.click ("parametricEnableButton[0]");
    h.typeIntoLabel ("parametricGainLabel[0]", "12");
    h.typeIntoLabel ("parametricQLabel[0]", "3");
    h.renderBlocks (20);

    h.typeIntoLabel ("parametricFrequencyLabel[0]", "30k");
    EXPECT_EQ (state().parametricFrequency[0], 22050.0) << "stored as set";
    EXPECT_EQ (labelText ("parametricFrequencyLabel[0]"), "22.1 kHz");
    EXPECT_TRUE (sameCoefficients (chain().parametricEqualizer.peakFilterA[1],
                                   makePeakSection (44100.0, highestFilterFrequency (44100.0), 3.0, 12.0)))
        << "designed below half the rate";
    EXPECT_LT (loudestOfSeconds (h, 3.0, 44100.0), 8.0f);
}

TEST (MainWindowHalfTheRate, ThirtyKilohertzAt48kIsStoredAs24k)
{
    test::FakePlatform platform;
    test::MainComponentHarness h ({ false, false, 512, 48000.0 });
    h.click ("parametricEnableButton[1]");
    h.typeIntoLabel ("parametricFrequencyLabel[1]", "30k");
    EXPECT_EQ (h.component().getParameterState().parametricFrequency[1], 24000.0);
    EXPECT_EQ (h.find<juce::Label> ("parametricFrequencyLabel[1]").getText(), "24.0 kHz");
}

TEST (MainWindowHalfTheRate, TheDefaultsStayBoundedOnA16kHzDevice)
{
    // The top crossover split (8.5 kHz) and band B (8.5 kHz) lie above half of 16 kHz.
    test::FakePlatform platform;
    test::MainComponentHarness h ({ false, false, 512, 16000.0 });
    ASSERT_EQ (h.component().getDeviceSampleRate(), 16000.0);
    h.loadTrack (TrackFixture::writeNoiseTrack ("noise.wav", 2, 4.0, 16000.0));
    h.play();
    h.click ("parametricEnableButton[1]");
    EXPECT_EQ (h.component().currentParameters().crossoverFrequency[2], 8500.0);
    EXPECT_LT (loudestOfSeconds (h, 3.5, 16000.0), 8.0f);
}

} // namespace
} // namespace tavrel
