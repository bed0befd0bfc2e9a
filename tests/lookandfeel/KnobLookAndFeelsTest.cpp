/*
 * Checks the four rotary-knob styles by drawing them directly into a 150 x 150 image and sampling
 * pixels at polar positions around the centre. Each style's table row gives its body radius,
 * pointer length, shadow blur and, for the two largest, value-arc radius and stroke. The tests
 * cover body, rim, pointer and shadow, and a fixed knob size when the drawing area is smaller.
 * They also check that arcs appear only on the large styles and that only the tiny style dims when
 * disabled. Further tests check where the value arc ends relative to the pointer, the text-box
 * colours each style sets, and the master volume knob drawn as a component, with and without its
 * editor open.
 */
#include "lookandfeel/Colours.h"
#include "lookandfeel/KnobLookAndFeels.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/MessageLoop.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace tavrel
{
namespace
{

using test::backdrop;
using test::pixelIs;
using test::polarPixel;

constexpr float pi = juce::MathConstants<float>::pi;

// The arc of the knobs with a value arc: -135 to +135 degrees, given as non-negative angles.
constexpr float arcKnobStart = 1.25f * pi;
// The sweep is 2.75π − 1.25π = 1.5π, or 270 degrees, running clockwise from −135 degrees through
// twelve o'clock (2π).
constexpr float arcKnobEnd = 2.75f * pi;

// Set as each slider's rotary fill colour. Finding it in an image marks the value arc.
const juce::Colour fillColour = juce::Colour::fromString (RED_COLOUR);

// radius and pointerLength place the body, rim and pointer. shadowBlur bounds how far the shadow
// reaches. arcRadius and arcStroke describe the ring the track and value arcs are stroked on.
struct KnobStyle
{
    const char* name;
    std::function<std::unique_ptr<juce::LookAndFeel_V4>()> make;
    float radius;
    float pointerLength;
    int shadowBlur;
    float arcRadius; // 0: no arcs
    float arcStroke;
    bool dimsWhenDisabled;
};

void PrintTo (const KnobStyle& style, std::ostream* os)
{
    *os << style.name;
}

// A plain function template, so each table row can hold a factory without a lambda.
template <typename LookAndFeel>
std::unique_ptr<juce::LookAndFeel_V4> makeStyle()
{
    return std::make_unique<LookAndFeel>();
}

// Only Giant and Large have arcs, and only Tiny dims when disabled.
const KnobStyle knobStyles[] = {
    { "Giant", makeStyle<GiantSliderLookAndFeel>, 40.5f, 22.0f, 10, 51.75f, 6.5f, false },
    { "Large", makeStyle<LargeSliderLookAndFeel>, 32.0f, 17.0f, 8, 41.5f, 5.0f, false },
    { "Medium", makeStyle<MediumSliderLookAndFeel>, 26.5f, 15.0f, 6, 0.0f, 0.0f, false },
    { "Tiny", makeStyle<TinySliderLookAndFeel>, 16.0f, 10.0f, 4, 0.0f, 0.0f, true },
};

// Knobs are drawn into a 150 x 150 image, centred at (75, 75).
constexpr int canvasSize = 150;
constexpr float centre = 75.0f;

// Each test gets a fresh style and slider. The slider's rotary style and fill colour are set in
// the constructor.
class KnobDrawing : public testing::TestWithParam<KnobStyle>
{
protected:
    KnobDrawing()
    {
        slider.setSliderStyle (juce::Slider::Rotary);
        slider.setColour (juce::Slider::rotarySliderFillColourId, fillColour);
    }

    // position is the slider's proportion from 0 to 1. area defaults to the whole canvas and is
    // passed as is to drawRotarySlider.
    juce::Image draw (float position, juce::Rectangle<int> area = { canvasSize, canvasSize })
    {
        return test::drawDirect (canvasSize, canvasSize, [&] (juce::Graphics& g) {
            style->drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                                     arcKnobStart, arcKnobEnd, slider);
        });
    }

    // A linear map onto the sweep. For example, 0.5 gives 1.25π + 0.75π = 2π, straight up.
    float angleAt (float position) const { return arcKnobStart + position * (arcKnobEnd - arcKnobStart); }

    juce::Colour at (const juce::Image& image, float angle, float radius) const
    {
        const auto p = polarPixel (centre, centre, angle, radius);
        return image.getPixelAt (p.x, p.y);
    }

    // Returns an AssertionResult, so a failure reports the pixel that did not match.
    testing::AssertionResult colourAt (const juce::Image& image, float angle, float radius, juce::Colour expected) const
    {
        const auto p = polarPixel (centre, centre, angle, radius);
        return pixelIs (image, p.x, p.y, expected);
    }

    // Looks for an exact colour match, so anti-aliased edges blended toward the colour do not
    // count.
    bool imageContains (const juce::Image& image, juce::Colour colour) const
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    return true;
        return false;
    }

    // knob must stay declared before style, which is built from knob's factory during member
    // initialisation.
    const KnobStyle& knob = GetParam();
    std::unique_ptr<juce::LookAndFeel_V4> style = knob.make();
    juce::Slider slider;
};

TEST_P (KnobDrawing, DrawsShadowBodyRimAndPointerAtItsFixedSize)
{
    const auto image = draw (0.5f); // pointer straight up
    test::saveImageIfRequested (image, juce::String ("knob-") + knob.name);
    const float r = knob.radius;
    // Angles run clockwise from twelve o'clock, so π points straight down.
    const float down = pi;
    const float up = angleAt (0.5f);

    // For Giant (radius 40.5, pointer 22), the pointer samples fall at radii 40, 19.5 and 17. The
    // first two must be white and the last must be body fill.
    EXPECT_TRUE (colourAt (image, down, r * 0.5f, juce::Colour::fromString (SLIDER_FILL_COLOR))) << "body";
    EXPECT_TRUE (colourAt (image, down, r, juce::Colour::fromString (SLIDER_OUTLINE_COLOR))) << "rim";
    EXPECT_TRUE (colourAt (image, up, r - 0.5f, juce::Colours::white)) << "pointer over the rim";
    EXPECT_TRUE (colourAt (image, up, r - knob.pointerLength + 1.0f, juce::Colours::white)) << "pointer's inner end";
    EXPECT_TRUE (colourAt (image, up, r - knob.pointerLength - 1.5f, juce::Colour::fromString (SLIDER_FILL_COLOR)))
        << "body beyond the pointer";

    // The shadow falls just outside the rim, darker below (offset 1 down).
    const auto below = at (image, down, r + 3.0f);
    // Just below the rim, the shadow must be noticeably darker than the backdrop and darker than
    // at the same distance above, since it is offset one pixel down.
    EXPECT_LT (below.getBrightness(), backdrop.getBrightness() - 0.03f) << "shadow";
    EXPECT_LT (below.getBrightness(), at (image, 0.0f, r + 3.0f).getBrightness()) << "shadow is offset down";

    // The knob keeps its size in an area smaller than itself: only its centre follows the area.
    const auto small = draw (0.5f, { (int) centre - 10, (int) centre - 10, 20, 20 });
    // The 20 x 20 area is centred on (75, 75), so a knob kept at its own size lands on the same
    // pixels 35 to 40 away from the centre as the full-area drawing.
    for (const auto [x, y] : { std::pair { 75, 75 }, std::pair { 75, 115 }, std::pair { 110, 75 }, std::pair { 75, 40 } })
        EXPECT_EQ (small.getPixelAt (x, y), image.getPixelAt (x, y)) << x << ", " << y;
}

TEST_P (KnobDrawing, HasTrackAndValueArcsOnlyInTheTwoLargestSizes)
{
    const auto image = draw (0.5f);

    if (knob.arcRadius > 0.0f)
    {
        // Position 0.25 maps to 1.625π (left of top), inside the value arc at 0.5. Position 0.75
        // lies on the track beyond the pointer.
        EXPECT_TRUE (colourAt (image, angleAt (0.25f), knob.arcRadius, fillColour)) << "value arc, left half";
        EXPECT_TRUE (colourAt (image, angleAt (0.75f), knob.arcRadius, juce::Colour::fromString (APP_BACKGROUND_COLOUR)))
            << "track arc, right half";
        // The sweep skips the bottom, so no arc is drawn at π.
        EXPECT_TRUE (colourAt (image, pi, knob.arcRadius, backdrop)) << "gap at the bottom";
        return;
    }

    // Without arcs, the fill colour must not appear even once.
    EXPECT_FALSE (imageContains (image, fillColour));

    // Beyond the shadow's reach there is nothing on any side.
    for (float angle = 0.0f; angle < 2.0f * pi; angle += 0.05f)
        ASSERT_TRUE (colourAt (image, angle, knob.radius + (float) knob.shadowBlur + 4.0f, backdrop)) << angle;
}

TEST_P (KnobDrawing, LooksDisabledOnlyWhenTiny)
{
    const auto enabled = draw (0.5f);
    slider.setEnabled (false);
    const auto disabled = draw (0.5f);
    test::saveImageIfRequested (disabled, juce::String ("knob-") + knob.name + "-disabled");

    // The shadow pixel below the rim must match the enabled drawing in every style.
    const auto shadowPoint = polarPixel (centre, centre, pi, knob.radius + 3.0f);
    EXPECT_EQ (disabled.getPixelAt (shadowPoint.x, shadowPoint.y), enabled.getPixelAt (shadowPoint.x, shadowPoint.y))
        << "the shadow keeps its strength";

    if (! knob.dimsWhenDisabled)
    {
        // Styles that do not dim must draw the disabled knob identically, pixel for pixel.
        for (int y = 0; y < canvasSize; ++y)
            for (int x = 0; x < canvasSize; ++x)
                ASSERT_EQ (disabled.getPixelAt (x, y), enabled.getPixelAt (x, y)) << x << ", " << y;
        return;
    }

    // Body, rim and pointer at alpha 0.7, over the shadow as the framework draws it alone.
    const float r = knob.radius;
    // Rebuilds the shadow alone from the style's blur and a one-pixel downward offset around the
    // body circle. This gives the pixel the dimmed layers are blended over.
    const auto shadowOnly = test::drawDirect (canvasSize, canvasSize, [&] (juce::Graphics& g) {
        juce::Path circle;
        circle.addEllipse (centre - r, centre - r, 2.0f * r, 2.0f * r);
        juce::DropShadow (juce::Colour (0x80000000), knob.shadowBlur, { 0, 1 }).drawForPath (g, circle);
    });
    // Blends each layer in order at 0.7 over the shadow-only pixel. The rim is outline over fill
    // and the pointer is white over fill.
    const auto dimmed = [&] (float angle, float radius, std::initializer_list<juce::Colour> layers) {
        auto expected = at (shadowOnly, angle, radius);
        for (auto layer : layers)
            expected = test::blend (expected, layer, 0.7f);
        return colourAt (disabled, angle, radius, expected);
    };
    const auto fill = juce::Colour::fromString (SLIDER_FILL_COLOR);
    EXPECT_TRUE (dimmed (pi, r * 0.5f, { fill })) << "body";
    EXPECT_TRUE (dimmed (pi, r - 1.0f, { fill, juce::Colour::fromString (SLIDER_OUTLINE_COLOR) })) << "rim";
    // Position 0.5 points straight up, so the pointer is sampled at angle 0.
    EXPECT_TRUE (dimmed (0.0f, r - knob.pointerLength + 1.0f, { fill, juce::Colours::white })) << "pointer";
}

INSTANTIATE_TEST_SUITE_P (LookAndFeel, KnobDrawing, testing::ValuesIn (knobStyles),
                          [] (const auto& info) { return std::string (info.param.name); });

// The value arc of the giant and large knobs: its end follows the pointer 3 degrees behind, and
// both arcs stop 3 degrees inside the -135 to +135 degree range. Angles in degrees from twelve
// o'clock; each stroked arc reaches half a stroke (a square end cap) beyond its end angles.
struct ValueArcCase
{
    // position drives the drawing. pointerDegrees is where the pointer must point.
    // valueArcEndDegrees is where the value arc's end angle must fall, before its cap.
    const char* name;
    float position;
    float pointerDegrees;
    std::optional<float> valueArcEndDegrees; // none: the value arc is empty
};

void PrintTo (const ValueArcCase& arcCase, std::ostream* os)
{
    *os << arcCase.name;
}

// At 5/270 the pointer sits at −130 degrees. Three degrees behind is −133, before the track starts
// at −132, so the value arc is empty. A full turn ends it at 132, the track's own end.
const ValueArcCase valueArcCases[] = {
    { "AtStart", 0.0f, -135.0f, std::nullopt },
    { "WithinSixDegrees", 5.0f / 270.0f, -130.0f, std::nullopt },
    { "Half", 0.5f, 0.0f, -3.0f },
    { "Full", 1.0f, 135.0f, 132.0f },
};

class ValueArc : public testing::TestWithParam<std::tuple<KnobStyle, ValueArcCase>>
{
};

TEST_P (ValueArc, EndsThreeDegreesShortOfThePointerAndNeverBeforeTheTrackStarts)
{
    const auto& [knob, arcCase] = GetParam();
    const auto style = knob.make();
    juce::Slider slider;
    // This slider gets no rotary style. drawRotarySlider is called on the style directly, with the
    // rotary angles passed in.
    slider.setColour (juce::Slider::rotarySliderFillColourId, fillColour);

    const auto image = test::drawDirect (canvasSize, canvasSize, [&] (juce::Graphics& g) {
        style->drawRotarySlider (g, 0, 0, canvasSize, canvasSize, arcCase.position, arcKnobStart, arcKnobEnd, slider);
    });
    test::saveImageIfRequested (image, juce::String ("knob-") + knob.name + "-" + arcCase.name);

    const auto radians = [] (float degrees) { return juce::degreesToRadians (degrees); };
    const auto ringIs = [&] (float angle, juce::Colour expected) {
        const auto p = polarPixel (centre, centre, angle, knob.arcRadius);
        return pixelIs (image, p.x, p.y, expected);
    };

    // Two pixels inside the rim, along the pointer's angle, must be white.
    const auto pointerTip = polarPixel (centre, centre, radians (arcCase.pointerDegrees), knob.radius - 2.0f);
    EXPECT_TRUE (pixelIs (image, pointerTip.x, pointerTip.y, juce::Colours::white)) << "pointer at its angle";

    // Samples a whole pixel or more inside or outside a stroke's end.
    const float cap = 0.5f * knob.arcStroke / knob.arcRadius;
    // cap turns half a stroke into radians at the arc radius: for Giant, 0.5 × 6.5 / 51.75 ≈
    // 0.063. margin is 0.025 radians, about 1.3 pixels at that radius and just over one pixel on
    // Large.
    const float margin = 0.025f;
    const auto track = juce::Colour::fromString (APP_BACKGROUND_COLOUR);
    const float trackStart = radians (-132.0f) - cap, trackEnd = radians (132.0f) + cap;
    // The arcs start in fill whenever there is a value arc. They end in fill only when the value
    // arc reaches 132 degrees. An empty optional never equals 132.
    const auto firstColour = arcCase.valueArcEndDegrees ? fillColour : track;
    const auto lastColour = arcCase.valueArcEndDegrees == 132.0f ? fillColour : track;

    EXPECT_TRUE (ringIs (trackStart - margin, backdrop)) << "before the arcs";
    EXPECT_TRUE (ringIs (trackStart + margin, firstColour)) << "start of the arcs";
    EXPECT_TRUE (ringIs (trackEnd - margin, lastColour)) << "end of the arcs";
    EXPECT_TRUE (ringIs (trackEnd + margin, backdrop)) << "after the arcs";

    // The value arc's own end is checked only when it stops short of the track's end.
    if (arcCase.valueArcEndDegrees && *arcCase.valueArcEndDegrees < 132.0f)
    {
        const float valueEnd = radians (*arcCase.valueArcEndDegrees) + cap;
        EXPECT_TRUE (ringIs (valueEnd - margin, fillColour)) << "end of the value arc";
        EXPECT_TRUE (ringIs (valueEnd + margin, track)) << "track after the value arc";
    }

    // For an empty value arc, no pixel anywhere may carry the fill colour.
    if (! arcCase.valueArcEndDegrees)
        for (int y = 0; y < canvasSize; ++y)
            for (int x = 0; x < canvasSize; ++x)
                ASSERT_NE (image.getPixelAt (x, y), fillColour) << "empty value arc drawn at " << x << ", " << y;

    // No gaps: along the ring, the fill runs unbroken to its end and the track from there on.
    const float valueEnd = arcCase.valueArcEndDegrees ? radians (*arcCase.valueArcEndDegrees) : trackStart;
    // Sweeps the ring in 0.02-radian steps, skipping 0.1 radians at either end and around the
    // value arc's end. For an empty arc, valueEnd is trackStart, so every sample must be track.
    for (float angle = trackStart + 0.1f; angle < trackEnd - 0.1f; angle += 0.02f)
        if (std::abs (angle - valueEnd) > 0.1f)
            ASSERT_TRUE (ringIs (angle, angle < valueEnd ? fillColour : track)) << "angle " << angle;
}

// Only the first two styles, Giant and Large, have arcs to test.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, ValueArc,
                          testing::Combine (testing::Values (knobStyles[0], knobStyles[1]), testing::ValuesIn (valueArcCases)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).name) + std::get<1> (info.param).name;
                          });

TEST (KnobTextBox, EditsOnTheWindowBackgroundAndKeepsTheOwnersColoursOtherwise)
{
    for (const auto& knob : knobStyles)
    {
        SCOPED_TRACE (knob.name);
        const auto style = knob.make();
        juce::Slider slider;
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour::fromString (LABEL_COLOUR));
        // A transparent outline that the style must leave as the owner set it.
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));

        // The test takes ownership of the label the style creates, since no slider adds it as a
        // child here.
        const std::unique_ptr<juce::Label> box (style->createSliderTextBox (slider));
        const auto background = juce::Colour::fromString (APP_BACKGROUND_COLOUR);
        EXPECT_EQ (box->findColour (juce::Label::backgroundWhenEditingColourId), background);
        EXPECT_EQ (box->findColour (juce::Label::outlineWhenEditingColourId), background);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour::fromString (LABEL_COLOUR));
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colour (0x00000000));
    }
}

// The master volume knob set up as the main window sets it up.
TEST (KnobComponent, MasterVolumeKnobDrawsThroughItsStyleAndEditsOnTheWindowBackground)
{
    // The style is declared before the knob, so it outlives it.
    GiantSliderLookAndFeel style;
    juce::Slider knob;
    knob.setSliderStyle (juce::Slider::Rotary);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour::fromString ("00000000"));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour::fromString (LABEL_COLOUR));
    // With a range of −18 to 18 and a value of 0, the proportion is 0.5, which puts the pointer
    // straight up.
    knob.setRange (-18.0, 18.0, 0.1);
    knob.setValue (0.0, juce::dontSendNotification);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fillColour);
    knob.setLookAndFeel (&style);
    // The same −135 to +135 degree sweep, with stopAtEnd set.
    knob.setRotaryParameters (arcKnobStart, arcKnobEnd, true);
    knob.setColour (juce::Slider::textBoxHighlightColourId, fillColour.withAlpha ((juce::uint8) 0x59));
    knob.setBounds (0, 0, 131, 138);

    const auto image = test::snapshotOverBackdrop (knob);
    test::saveImageIfRequested (image, "knob-master-volume");

    // The knob area is the slider less the 20-pixel text box below it: centre (65.5, 59).
    const float cx = 65.5f, cy = 59.0f;
    // The centre is 131 / 2 = 65.5 across and (138 − 20) / 2 = 59 down.
    const auto check = [&] (float angle, float radius, juce::Colour expected) {
        const auto p = polarPixel (cx, cy, angle, radius);
        return pixelIs (image, p.x, p.y, expected);
    };
    EXPECT_TRUE (check (pi, 20.0f, juce::Colour::fromString (SLIDER_FILL_COLOR)));
    EXPECT_TRUE (check (0.0f, 30.0f, juce::Colours::white)) << "pointer at twelve o'clock for 0 dB";
    // 1.5π points to nine o'clock, and 51.75 is the Giant value-arc radius.
    EXPECT_TRUE (check (1.5f * pi, 51.75f, fillColour)) << "value arc over the left half";
    EXPECT_TRUE (check (0.5f * pi, 51.75f, juce::Colour::fromString (APP_BACKGROUND_COLOUR))) << "track on the right";

    // The value box (60 x 20, centred below) has no background until the user types into it.
    EXPECT_TRUE (pixelIs (image, 37, 120, backdrop));

    // The text box is taken to be the slider's first child.
    auto* box = dynamic_cast<juce::Label*> (knob.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    box->showEditor();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    const auto editing = test::snapshotOverBackdrop (knob);
    test::saveImageIfRequested (editing, "knob-master-volume-editing");
    EXPECT_TRUE (pixelIs (editing, 37, 120, juce::Colour::fromString (APP_BACKGROUND_COLOUR)));
    // The box spans about x 35 to 95 and y 118 to 138, so (35, 118) is its corner, where an
    // outline would show.
    EXPECT_TRUE (pixelIs (editing, 35, 118, juce::Colour::fromString (APP_BACKGROUND_COLOUR))) << "no contrasting outline";
    // Passing true discards whatever was typed into the editor.
    box->hideEditor (true);
}

} // namespace
} // namespace tavrel
