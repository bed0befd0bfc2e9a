// The mouse wheel over the value labels of a live window, delivered through the window's peer
// as the window system delivers it: the smallest steps, larger movements, the frequency grid
// chosen from the value before the step, the limits, a sideways scroll, switched-off filters,
// and what the steps design into the running chain.

#include "MainWindowTrackTestSupport.h"

#include "processing/FilterDesign.h"

namespace tavrel
{
namespace
{

using test::TrackFixture;

struct MainWindowMouseWheel : TrackFixture
{
    void SetUp() override { h.showInWindow(); }

    /** One wheel event over the centre of a control. */
    void wheel (const juce::String& id, float deltaY, float deltaX = 0.0f)
    {
        auto* peer = component().getPeer();
        ASSERT_NE (peer, nullptr);
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        const auto centre = h.find<juce::Component> (id).getScreenBounds().getCentre() - peer->getBounds().getPosition();
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, centre.toFloat(), juce::Time::currentTimeMillis(), details);
    }

    void switchAllFiltersOn()
    {
        for (const auto* id : { "highPassEnableButton", "parametricEnableButton[0]", "parametricEnableButton[1]" })
            h.click (id);
    }

    ParameterState& state() { return component().getParameterState(); }
    ProcessingChain& chain() { return component().getChainRunner().getChain(); }
};

// A start value typed into the label (nullptr: the value the row before left), one wheel
// event, then the text shown and the value stored. Every row runs the change epilogue.
struct WheelRow
{
    const char* label;
    const char* start;
    float deltaY;
    const char* shown;
    double stored;
};

TEST_F (MainWindowMouseWheel, StepsRoundAndHoldAsTheTableSays)
{
    switchAllFiltersOn();
    const char* const highPass = "highPassFrequencyLabel";
    const char* const gainA = "parametricGainLabel[0]";
    const char* const frequencyB = "parametricFrequencyLabel[1]";
    const char* const qB = "parametricQLabel[1]";
    const char* const subBass = "subBassFrequencyLabel";

    const WheelRow rows[] = {
        // The smallest steps: a tiny movement moves by exactly one.
        { highPass, "20", 0.01f, "21 Hz", 21 },
        { subBass, "50", 0.01f, "51 Hz", 51 },
        { gainA, "-2.5", 0.01f, "-2.4 dB", -2.4 },
        { qB, "1.2", 0.01f, "1.3", 1.3 },
        { frequencyB, "500", 0.01f, "510 Hz", 510 },
        { frequencyB, "5000", 0.01f, "5.1 kHz", 5100 },
        { frequencyB, "5000", -0.01f, "4.9 kHz", 4900 },
        // Larger movements step further.
        { highPass, "20", 0.5f, "25 Hz", 25 },
        { frequencyB, "500", 0.5f, "550 Hz", 550 },
        { frequencyB, "5000", 0.5f, "5.5 kHz", 5500 },
        { gainA, "-2.5", 0.5f, "-2.0 dB", -2.0 },
        { subBass, "50", -0.5f, "45 Hz", 45 },
        { gainA, "-2.5", -0.3f, "-2.8 dB", -2.8 },
        // The grid follows the value before the step.
        { frequencyB, "990", 0.01f, "1.0 kHz", 1000 },
        { frequencyB, nullptr, -0.01f, "900 Hz", 900 },
        { frequencyB, "990", 0.56f, "1.1 kHz", 1050 }, // 1046 on the 10 Hz grid
        // At a limit the value stays there.
        { highPass, "125", 1.0f, "125 Hz", 125 },
        { highPass, "20", -0.01f, "20 Hz", 20 },
        { gainA, "12", 0.2f, "12.0 dB", 12.0 },
        { qB, "0.1", -1.0f, "0.1", 0.1 },
        { qB, "3", 2.0f, "3.0", 3.0 },
        { frequencyB, "22050", 0.01f, "22.1 kHz", 22050 }, // the rounded 22200 held at half the rate
        { frequencyB, "20", -0.5f, "20 Hz", 20 },
        { subBass, "100", 0.01f, "100 Hz", 100 },
        // The crossover points, each in its own range.
        { "crossoverFrequencyLabels[0]", "120", 0.01f, "130 Hz", 130 },
        { "crossoverFrequencyLabels[0]", "500", 0.01f, "500 Hz", 500 },
        { "crossoverFrequencyLabels[1]", "2500", -0.01f, "2.4 kHz", 2400 },
        { "crossoverFrequencyLabels[1]", "800", -0.01f, "800 Hz", 800 },
        { "crossoverFrequencyLabels[2]", "8500", 1.0f, "9.5 kHz", 9500 },
        { "crossoverFrequencyLabels[2]", "16000", 0.01f, "16.0 kHz", 16000 },
        // A sideways scroll: no step, yet the value is committed again.
        { frequencyB, "700", 0.0f, "700 Hz", 700 },
    };

    const auto stored = [this] (const juce::String& id) { return test::storedValueOf (state(), id); };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.label) + " from " + (row.start != nullptr ? row.start : "before") + " by "
                      + juce::String (row.deltaY));

        if (row.start != nullptr)
            ASSERT_TRUE (h.typeIntoLabel (row.label, row.start));

        armEpilogueFlags();
        wheel (row.label, row.deltaY, row.deltaY == 0.0f ? 1.0f : 0.0f);
        EXPECT_EQ (labelText (row.label), row.shown);
        EXPECT_EQ (stored (row.label), row.stored);
        EXPECT_TRUE (epilogueRan());
    }
}

TEST_F (MainWindowMouseWheel, TheStepsReachTheRunningChainAsTypedValuesDo)
{
    switchAllFiltersOn();
    const double rate = 44100.0;

    // Filters designed from values nothing else set: each can only come from the wheel.
    wheel ("highPassFrequencyLabel", 0.3f);
    wheel ("parametricQLabel[0]", 0.2f);
    wheel ("parametricFrequencyLabel[1]", -0.02f);
    wheel ("subBassFrequencyLabel", 0.7f);
    wheel ("crossoverFrequencyLabels[2]", 0.01f);

    const auto same = [] (const juce::IIRFilter& filter, const juce::IIRCoefficients& expected)
    {
        const auto actual = filter.getCoefficients();
        return std::equal (actual.coefficients, actual.coefficients + 5, expected.coefficients);
    };

    EXPECT_TRUE (same (chain().parametricEqualizer.highPassFilter[1], makeHighPassSection (rate, 23.0)));
    EXPECT_TRUE (same (chain().parametricEqualizer.peakFilterA[1], makePeakSection (rate, 160.0, 1.4, -2.5)));
    EXPECT_TRUE (same (chain().parametricEqualizer.peakFilterB[0], makePeakSection (rate, 8400.0, 0.5, 2.5)));
    EXPECT_TRUE (same (chain().subBassFilter[1], makeSubBassSection (rate, 57.0, 0.0)));
    EXPECT_EQ (component().currentParameters().crossoverFrequency[2], 8600.0);
}

TEST_F (MainWindowMouseWheel, ASwitchedOffFilterIgnoresTheWheelAndTheOthersAlwaysListen)
{
    const auto coefficients = [this] { return chain().parametricEqualizer.peakFilterA[0].getCoefficients(); };
    const auto filterBefore = coefficients();
    const auto before = component().currentParameters();

    // All three filters start off: their labels change nothing at all.
    for (const auto* id : { "highPassFrequencyLabel", "parametricGainLabel[0]", "parametricFrequencyLabel[0]",
                            "parametricQLabel[0]", "parametricGainLabel[1]", "parametricFrequencyLabel[1]", "parametricQLabel[1]" })
    {
        SCOPED_TRACE (id);
        const auto text = labelText (id);
        armEpilogueFlags();
        wheel (id, 1.0f);
        EXPECT_EQ (labelText (id), text);
        EXPECT_FALSE (epilogueRan());
        EXPECT_FALSE (component().getChainRunner().getLoudnessMeter().loudnessResetRequested.load());
    }

    EXPECT_EQ (component().currentParameters(), before);
    const auto filterAfter = coefficients();
    EXPECT_TRUE (std::equal (filterAfter.coefficients, filterAfter.coefficients + 5, filterBefore.coefficients));

    // Switched on, the same movement steps it.
    h.click ("highPassEnableButton");
    wheel ("highPassFrequencyLabel", 1.0f);
    EXPECT_EQ (labelText ("highPassFrequencyLabel"), "30 Hz");

    // The crossover and sub-bass labels answer whatever the switches say.
    h.click ("highPassEnableButton");
    wheel ("crossoverFrequencyLabels[1]", 0.01f);
    wheel ("subBassFrequencyLabel", 0.01f);
    EXPECT_EQ (labelText ("crossoverFrequencyLabels[1]"), "2.6 kHz");
    EXPECT_EQ (labelText ("subBassFrequencyLabel"), "51 Hz");
}

TEST_F (MainWindowMouseWheel, TheWheelElsewhereChangesNoValue)
{
    switchAllFiltersOn();
    const auto before = component().currentParameters();
    h.pumpMessages();

    for (const auto* id : { "memoryButtons[MemoryB]", "parametricEnableButton[0]", "truePeakLabel", "masterVolumeLabel",
                            "compressorTitleLabel", "statusLabel" })
    {
        SCOPED_TRACE (id);
        armEpilogueFlags();
        wheel (id, 1.0f);
        EXPECT_FALSE (epilogueRan());
    }

    EXPECT_EQ (component().currentParameters(), before);
}

} // namespace
} // namespace tavrel
