// What the main window paints: background, top band, panels, brackets, the filter value labels'
// backgrounds, the bypass veil, and the meters for known values. TAVREL_TEST_IMAGES keeps the
// drawings.

#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/FakePlatform.h"
#include "support/MainComponentHarness.h"

#include <cmath>
#include <limits>

namespace tavrel
{
namespace
{

using test::blend;
using test::MainComponentHarness;
using test::pixelIs;

// Expected colours for the window background and the panels, used by the probes throughout this
// file.
const auto background = juce::Colour (0xff202328);
const auto panel = juce::Colour (0xff292c31);

struct PaintingTest : testing::Test
{
    test::FakePlatform platform;
    MainComponentHarness h;
};

TEST_F (PaintingTest, BackgroundTopBandPanelsAndBrackets)
{
    const auto image = h.snapshot ("main-window-at-rest");

    // Each probe gives a point, its expected colour, and a label that is printed on failure. The
    // last probe checks that the equaliser bracket leaves a gap under the crossover label's edge.
    const struct { const char* where; int x, y; juce::Colour expected; } probes[] = {
        { "background left of the panels", 4, 300, background },
        { "background between two panels", 300, 197, background },
        { "background between sub-bass and equaliser", 175, 500, background },
        { "background under the panels", 500, 609, background },
        { "top band", 300, 95, panel },
        { "filter strip", 20, 185, panel },
        { "dynamics panel", 300, 410, panel },
        { "sub-bass panel", 15, 600, panel },
        { "equaliser panel", 185, 600, panel },
        { "stereo width panel", 670, 600, panel },
        { "meter panel", 845, 600, panel },
        { "sub-bass bracket, rising end", 31, 580, colourOf ("FF808080") },
        { "sub-bass bracket, bottom line", 50, 586, colourOf ("FF808080") },
        { "equaliser bracket, left line", 270, 584, colourOf ("FF808080") },
        { "equaliser bracket, right end", 598, 575, colourOf ("FF808080") },
        { "no bracket under a crossover label's edge", 298, 590, panel },
    };

    for (const auto& probe : probes)
        EXPECT_TRUE (pixelIs (image, probe.x, probe.y, probe.expected)) << probe.where;

    // Rounded panel corners: the very corner pixel is not the panel colour.
    EXPECT_NE (image.getPixelAt (9, 131), panel);
    EXPECT_NE (image.getPixelAt (990, 605), panel);
}

TEST_F (PaintingTest, FilterLabelBackgroundsShowTheSwitchState)
{
    auto& highPassSwitch = h.find<juce::TextButton> ("highPassEnableButton");
    auto& bandBSwitch = h.find<juce::TextButton> ("parametricEnableButton[1]");
    const auto offGrey = colourOf (PARAMETRIC_OFF_BACKGROUND_COLOUR);
    const auto pink = colourOf (PINK_COLOUR);

    auto image = h.snapshot ("filter-labels-off");
    EXPECT_TRUE (pixelIs (image, 147, 162, offGrey)) << "high-pass label, off";
    EXPECT_TRUE (pixelIs (image, 318, 175, offGrey)) << "band A gain label, off";
    // Two pixels inside the label's right edge at x 744, at mid-height, where the rounding does
    // not reach.
    EXPECT_TRUE (pixelIs (image, 744 - 2, 169, offGrey)) << "band B's Q label reaches its right edge mid-height";
    // A tolerance of 12 allows for the anti-aliased blend where the rounded corner meets the
    // panel.
    EXPECT_TRUE (pixelIs (image, 743, 160, panel, 12)) << "but its right corners are rounded";
    EXPECT_TRUE (pixelIs (image, 639, 160, offGrey)) << "the gain label's corners are square";

    // What the switch handlers do to the switch: the painting follows its toggle state.
    highPassSwitch.setToggleState (true, juce::dontSendNotification);
    bandBSwitch.setToggleState (true, juce::dontSendNotification);

    for (auto* id : { "parametricGainLabel[1]", "parametricFrequencyLabel[1]", "parametricQLabel[1]" })
        h.find<juce::Label> (id).setEnabled (true);

    image = h.snapshot ("filter-labels-on");
    EXPECT_TRUE (pixelIs (image, 147, 162, colourOf (YELLOW_COLOUR))) << "high-pass label, on";
    EXPECT_TRUE (pixelIs (image, 592, 162, pink)) << "band B gain label, on";

    // While band B's gain label is edited, its background is a quarter of the band's colour.
    ASSERT_TRUE (h.openLabelEditor ("parametricGainLabel[1]"));
    image = h.snapshot ("filter-label-editing");
    // A quarter of pink laid over the panel colour, checked within a tolerance of 2.
    EXPECT_TRUE (pixelIs (image, 592, 162, blend (panel, pink, 0.25f), 2)) << "edited label";
    EXPECT_TRUE (pixelIs (image, 644, 162, pink)) << "the frequency label beside it stays opaque";
    EXPECT_TRUE (pixelIs (image, 696, 162, pink)) << "and so does the Q label";
}

TEST_F (PaintingTest, TheBypassVeilDarkensExactlyTheProcessingPanels)
{
    h.find<BypassScreen> ("bypassScreen").setVisible (true);
    const auto image = h.snapshot ("bypass-veil");
    // Half-opacity black over whatever lies beneath: the panel and the background each come out
    // halfway to black.
    const auto darkened = [] (juce::Colour under) { return blend (under, juce::Colours::black, 0.5f); };

    // The top band, the meter panel and the background around the veil keep their colours, so the
    // veil covers only the filter strip, the dynamics panel, the stereo width panel and the gaps
    // between them.
    const struct { const char* where; int x, y; juce::Colour expected; } probes[] = {
        { "filter strip", 20, 185, darkened (panel) },
        { "dynamics panel", 300, 410, darkened (panel) },
        { "gap between the processing panels", 300, 197, darkened (background) },
        { "stereo width panel", 670, 600, darkened (panel) },
        { "top band", 300, 95, panel },
        { "left of the veil", 5, 300, background },
        { "between the veil and the meters", 831, 300, background },
        { "meter panel", 845, 600, panel },
        { "below the veil", 500, 609, background },
    };

    for (const auto& probe : probes)
        EXPECT_TRUE (pixelIs (image, probe.x, probe.y, probe.expected, 2)) << probe.where;
}

TEST_F (PaintingTest, TheFileDragVeilDarkensTheWholeWindow)
{
    h.find<FileDragScreen> ("fileDragScreen").setVisible (true);
    const auto image = h.snapshot ("file-drag-veil");
    // Both the top band and the bottom-left background are darkened, because this veil spans the
    // whole window.
    EXPECT_TRUE (pixelIs (image, 300, 95, blend (panel, juce::Colours::black, 0.5f), 2));
    EXPECT_TRUE (pixelIs (image, 4, 630, blend (background, juce::Colours::black, 0.5f), 2));
}

//==============================================================================
struct LevelCase
{
    const char* name;
    double peakHold, peak, rms; // dB
};

/** Writes meter values as the audio thread publishes them. */
void publishLevels (RealtimeChainRunner& runner, int channel, const LevelCase& levels)
{
    // The meters read these values on the next tick.
    runner.peakHoldMeterValue[channel] = levels.peakHold;
    runner.peakMeterValue[channel] = levels.peak;
    runner.rmsMeterValue[channel] = levels.rms;
}

/** A level column from top to bottom: background down to the peak, the peak bar down to the
    RMS, the RMS bar down to the floor, the hold line over them; the panel below the floor. */
juce::Colour expectedLevelPixel (int y, int holdPixels, int peakPixels, int rmsPixels, bool barsDrawn)
{
    // Row 239 is the meter's 0 dB line, so offset counts pixels down from it.
    const int offset = y - 239;

    // The hold line is two rows tall, drawn over the bars, and appears only when bars are drawn.
    if (barsDrawn && offset >= holdPixels && offset < holdPixels + 2)
        return colourOf (METER_PEAK_HOLD_COLOUR);

    if (offset < peakPixels)
        return colourOf (METER_BACKGROUND_COLOUR);

    // The scale ends 300 pixels below the 0 dB line, and the panel shows from there down. The
    // panel also shows below the peak when no bars are drawn.
    if (! barsDrawn || offset >= 300)
        return panel;

    // Example, the music case: the peak at -10 dB gives 60 pixels and the RMS at -20 dB gives 120.
    // So rows 299 to 358 are peak-coloured, rows 359 to 538 are RMS-coloured, and the hold at -3
    // dB is rows 257 and 258.
    return offset < rmsPixels ? colourOf (METER_PEAK_COLOUR) : colourOf (METER_RMS_COLOUR);
}

testing::AssertionResult columnMatches (const juce::Image& image, int x, const LevelCase& levels, bool barsDrawn)
{
    const int hold = MeterPixels::levelPixels (levels.peakHold);
    const int peak = MeterPixels::levelPixels (levels.peak);
    const int rms = MeterPixels::levelPixels (levels.rms);

    // Rows 239 to 542 cover the 300-pixel scale plus four rows of panel below it.
    for (int y = 239; y < 543; ++y)
        if (auto result = pixelIs (image, x, y, expectedLevelPixel (y, hold, peak, rms, barsDrawn)); ! result)
            return result;

    return testing::AssertionSuccess();
}

TEST (MeterPixels, LevelsAndReductionsAsPixelOffsets)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // The rows show 6 pixels per dB, clamped to 0 to 300 and truncated: -49.99 dB gives 299.94,
    // which becomes 299. NaN maps to 300 for both levels and reductions.
    const struct { double value; int level, reduction; } rows[] = {
        { 0.0, 0, 0 },
        { -0.5, 3, 0 },       // levels are negative dB, reductions positive
        { 0.5, 0, 3 },        // a level above full scale sits on the 0 dB line
        { -10.0, 60, 0 },
        { 10.0, 0, 60 },
        { -49.99, 299, 0 },   // truncated, not rounded
        { -100.0, 300, 0 },
        { 100.0, 0, 300 },
        { -inf, 300, 0 },
        { inf, 0, 300 },
        { nan, 300, 300 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value);
        EXPECT_EQ (MeterPixels::levelPixels (row.value), row.level);
        EXPECT_EQ (MeterPixels::gainReductionPixels (row.value), row.reduction);
    }
}

TEST_F (PaintingTest, LevelColumnsForKnownLevels)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    const LevelCase cases[] = {
        { "at-rest", -100.0, -100.0, -100.0 },
        { "music", -3.0, -10.0, -20.0 },
        { "full-scale", 0.0, 0.0, -3.0 },
        { "above-full-scale", 2.0, 1.0, -1.0 },
        { "not-a-number", nan, nan, nan },
        { "minus-infinity", -inf, -inf, -inf },
        { "quiet", -45.2, -48.9, -60.0 },
    };

    auto& runner = h.component().getChainRunner();
    // This snapshot uses up the first paint, which draws no bars, so every snapshot in the loop
    // shows bars.
    h.snapshot(); // the first paint draws no bars

    // Cases are taken in pairs, left channel then right, and one tick publishes each pair to the
    // meters.
    for (int i = 0; i + 1 < (int) std::size (cases); i += 2)
    {
        const auto& left = cases[i];
        const auto& right = cases[i + 1];
        SCOPED_TRACE (juce::String (left.name) + " / " + right.name);
        publishLevels (runner, 0, left);
        publishLevels (runner, 1, right);
        h.tick();

        const auto image = h.snapshot (juce::String ("meters-") + left.name + "-" + right.name);
        // x 894 lies in the left level column and x 933 in the right one.
        EXPECT_TRUE (columnMatches (image, 894, left, true));
        EXPECT_TRUE (columnMatches (image, 933, right, true));
    }
}

TEST_F (PaintingTest, TheFirstPaintDrawsNoLevelBars)
{
    const LevelCase levels { "music", -3.0, -10.0, -20.0 };
    publishLevels (h.component().getChainRunner(), 0, levels);
    h.tick();

    EXPECT_TRUE (columnMatches (h.snapshot ("meters-first-paint"), 900, levels, false));
    // The same values are drawn with bars as soon as the second paint.
    EXPECT_TRUE (columnMatches (h.snapshot(), 900, levels, true));

    MainComponentHarness another;
    publishLevels (another.component().getChainRunner(), 0, levels);
    another.tick();
    EXPECT_TRUE (columnMatches (another.snapshot(), 900, levels, false)) << "each component has its own first paint";
}

TEST_F (PaintingTest, TheClipStripLightsAfterAFullScaleBlockUntilAParameterChange)
{
    auto& runner = h.component().getChainRunner();
    const auto red = colourOf (CLIPPING_INDICATOR_COLOUR);

    // Row 235, just above the meter's 0 dB line, is the clip strip.
    EXPECT_TRUE (pixelIs (h.snapshot(), 900, 235, panel)) << "unlit";

    // A bypassed block that reaches exactly full scale on the left channel only.
    runner.prepare (h.component().currentParameters(), 44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    const juce::AudioSourceChannelInfo block (buffer);
    runner.renderBlock (block, [] (const juce::AudioSourceChannelInfo& b)
                        {
                            b.buffer->clear();
                            // A single sample of exactly 1.0 on channel 0 lights the left strip,
                            // so full scale counts as a clip.
                            b.buffer->setSample (0, 100, 1.0f);
                        }, Bypass, CompressorOff);

    auto image = h.snapshot ("clip-strip-lit");
    EXPECT_TRUE (pixelIs (image, 900, 235, red));
    EXPECT_TRUE (pixelIs (image, 911, 236, red));
    EXPECT_TRUE (pixelIs (image, 920, 235, panel)) << "the right channel did not clip";

    // Changing one equaliser slider is enough to put the strip out.
    h.setSliderValue ("graphicEqualizerSliders[1]", 1.0);
    EXPECT_TRUE (pixelIs (h.snapshot(), 900, 235, panel)) << "a parameter change puts it out";
}

TEST_F (PaintingTest, GainReductionMarkersFollowTheLimiterModeAndThresholds)
{
    auto& parameters = h.component().getParameterState();

    // At rest a bar (the last block's reduction, at least 2 pixels) and its hold line cover
    // the same two rows: the translucent colour is laid twice.
    const auto twice = [] (juce::Colour c) { return blend (blend (panel, c, 0.85f), c, 0.85f); };
    const auto purple = twice (colourOf (LIGHT_PURPLE_COLOUR));
    const auto white = twice (juce::Colours::white);
    h.tick();

    const struct
    {
        LimiterMode mode;
        AudioProcessingMemory memory;
        int innerY;               // -1: no marker in the inner column
        juce::Colour innerColour;
        int outerY;               // -1: none in the outer column
    } rows[] = {
        { LimiterOff, MemoryA, -1, {}, -1 },
        { LimiterSoft, MemoryA, 263, purple, -1 },  // soft threshold -4 dB: 24 pixels down
        { LimiterHard, MemoryA, 245, white, -1 },   // hard ceiling -1 dB: 6 pixels down
        { LimiterDual, MemoryA, 245, white, 263 },
        { LimiterDual, Bypass, -1, {}, -1 },
    };

    for (const auto& row : rows)
    {
        // Combines mode and memory into one number for the trace, e.g. mode 2 with memory 1 gives
        // 21.
        SCOPED_TRACE ((int) row.mode * 10 + row.memory);
        parameters.limiterMode = row.mode;
        parameters.activeMemory = row.memory;
        const auto image = h.snapshot();

        for (int c = 0; c < 2; ++c)
        {
            // Each channel has an inner and an outer reduction column, mirrored around the two
            // level columns.
            const int inner = c == 0 ? 886 : 938;
            const int outer = c == 0 ? 876 : 948;

            // Only the top 61 rows are checked; every threshold marker tested here falls within
            // them.
            for (int y = 239; y < 300; ++y)
            {
                // A marker is two rows tall, starting at its threshold row.
                const bool innerMarker = row.innerY >= 0 && (y == row.innerY || y == row.innerY + 1);
                const bool outerMarker = row.outerY >= 0 && (y == row.outerY || y == row.outerY + 1);
                ASSERT_TRUE (pixelIs (image, inner, y, innerMarker ? row.innerColour : panel, 2)) << "inner, channel " << c;
                ASSERT_TRUE (pixelIs (image, outer, y, outerMarker ? purple : panel, 2)) << "outer, channel " << c;
            }
        }
    }
}

TEST (MeterGeometry, TheRepaintedColumnsHoldTheDeepestBarAndItsHoldLine)
{
    // The deepest threshold (-8 dB) with the longest bar (50 dB of reduction) and its hold line.
    const int top = meters::zeroDbY + 8 * meters::pixelsPerDb;

    for (int c = 0; c < 2; ++c)
    {
        const auto area = meters::gainReductionArea (c);

        for (int x : { meters::innerGainReductionX[c], meters::outerGainReductionX[c] })
        {
            // The three rectangles are the two-row bar at the 0 dB line, the full-scale bar
            // starting at the deepest threshold, and the two-row hold line just below that bar's
            // end.
            EXPECT_TRUE (area.contains (juce::Rectangle<int> (x, meters::zeroDbY, meters::gainReductionWidth, 2)));
            EXPECT_TRUE (area.contains (juce::Rectangle<int> (x, top, meters::gainReductionWidth, meters::scalePixels)));
            EXPECT_TRUE (area.contains (juce::Rectangle<int> (x, top + meters::scalePixels, meters::gainReductionWidth, 2)));
        }
    }
}

} // namespace
} // namespace tavrel
