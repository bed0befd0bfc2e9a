/*
 * Draws the four rotary knob sizes with one routine, drawKnob, steered by a constant KnobGeometry
 * per size; each look-and-feel's drawRotarySlider only picks its constant and passes the slider's
 * arguments through. Painting goes shadow, body, rim and pointer, then for the sizes with arcs a
 * full track arc and a value arc over it. Each createSliderTextBox takes the framework's value box
 * and recolours only its editing state through withEditingColours.
 */
#include "lookandfeel/KnobLookAndFeels.h"

#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelDrawing.h"

namespace tavrel
{

namespace
{
    // Arcs start and stop 3 degrees inside the rotary range, and the value arc ends 3 degrees
    // short of the pointer so the pointer stays visible over it.
    constexpr float arcInset = 0.05235988f; // pi / 60

    // Fixed pixel sizes of one knob, independent of the slider's bounds: body radius, drop-shadow
    // blur, pointer length measured inward from the rim, and for arc-bearing knobs the arc's
    // radius and stroke width.
    struct KnobGeometry
    {
        float radius;
        int shadowBlur;
        float pointerLength;
        bool hasArcs;
        // Measured to the middle of the stroke, so the giant arc at 51.75 with stroke 6.5 covers
        // radii 48.5 to 55 and leaves a gap around the 40.5 body.
        float arcRadius;
        float arcStroke;
        bool dimsWhenDisabled;
    };

    constexpr KnobGeometry giantKnob { 40.5f, 10, 22.0f, true, 51.75f, 6.5f, false };
    constexpr KnobGeometry largeKnob { 32.0f, 8, 17.0f, true, 41.5f, 5.0f, false };
    // The medium and tiny knobs have no arcs, so their zero arc fields are never read.
    constexpr KnobGeometry mediumKnob { 26.5f, 6, 15.0f, false, 0.0f, 0.0f, false };
    constexpr KnobGeometry tinyKnob { 16.0f, 4, 10.0f, false, 0.0f, 0.0f, true };

    // Angles follow addCentredArc, in radians clockwise from twelve o'clock; square caps push each
    // end out by half the stroke.
    void strokeArc (juce::Graphics& g, const KnobGeometry& knob, float cx, float cy, float from, float to)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, knob.arcRadius, knob.arcRadius, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (knob.arcStroke, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::square));
    }

    // Only the centre of the given area is used; the knob keeps its geometry's size even if the
    // area is smaller.
    void drawKnob (juce::Graphics& g, const KnobGeometry& knob, int x, int y, int width, int height,
                   float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
    {
        const float cx = (float) x + (float) width * 0.5f;
        const float cy = (float) y + (float) height * 0.5f;
        const float r = knob.radius;
        const juce::Rectangle<float> square (cx - r, cy - r, 2.0f * r, 2.0f * r);

        juce::Path circle;
        circle.addEllipse (square);
        // Painted first, offset one pixel down, so the body covers all but the rim of the shadow.
        juce::DropShadow (colourOf ("80000000"), knob.shadowBlur, { 0, 1 }).drawForPath (g, circle);

        // The shadow keeps its full strength on a disabled knob; only what sits on it dims.
        const float opacity = knob.dimsWhenDisabled && ! slider.isEnabled() ? 0.7f : 1.0f;

        lookandfeel::setColourAtOpacity (g, colourOf (SLIDER_FILL_COLOR), opacity);
        g.fillEllipse (square);

        lookandfeel::setColourAtOpacity (g, colourOf (SLIDER_OUTLINE_COLOR), opacity);
        g.drawEllipse (square, 3.0f);

        // Linear in the proportion: with a range of -2.0 to 2.0 radians, a proportion of 0.25
        // gives -1.0.
        const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
        juce::Path pointer;
        // Built pointing up from the origin, from the rim at -r inward, then rotated about the
        // origin before moving to the centre; translating first would swing it around the
        // component's corner.
        pointer.addRectangle (-1.5f, -r, 3.0f, knob.pointerLength);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
        lookandfeel::setColourAtOpacity (g, colourOf (SLIDER_POINTER_COLOR), opacity);
        g.fillPath (pointer);

        if (! knob.hasArcs)
            return;

        const float arcStart = rotaryStartAngle + arcInset;
        // The track is in the window's background colour, so it reads as a groove under the value
        // arc.
        lookandfeel::setColour (g, APP_BACKGROUND_COLOUR);
        strokeArc (g, knob, cx, cy, arcStart, rotaryEndAngle - arcInset);

        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        // The end is clamped to the start, so at the minimum the value arc has zero length instead
        // of running backwards.
        strokeArc (g, knob, cx, cy, arcStart, juce::jmax (arcStart, angle - arcInset));
    }

    // Returns the label it was given, so it can wrap the framework's call directly.
    juce::Label* withEditingColours (juce::Label* textBox)
    {
        // While a value is typed the box shows the window's background and no contrasting outline.
        const auto background = colourOf (APP_BACKGROUND_COLOUR);
        textBox->setColour (juce::Label::backgroundWhenEditingColourId, background);
        textBox->setColour (juce::Label::outlineWhenEditingColourId, background);
        return textBox;
    }
}

void GiantSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosProportional, float rotaryStartAngle,
                                               float rotaryEndAngle, juce::Slider& slider)
{
    drawKnob (g, giantKnob, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider);
}

juce::Label* GiantSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    return withEditingColours (LookAndFeel_V4::createSliderTextBox (slider));
}

void LargeSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosProportional, float rotaryStartAngle,
                                               float rotaryEndAngle, juce::Slider& slider)
{
    drawKnob (g, largeKnob, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider);
}

juce::Label* LargeSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    return withEditingColours (LookAndFeel_V4::createSliderTextBox (slider));
}

void MediumSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPosProportional, float rotaryStartAngle,
                                                float rotaryEndAngle, juce::Slider& slider)
{
    drawKnob (g, mediumKnob, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider);
}

juce::Label* MediumSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    return withEditingColours (LookAndFeel_V4::createSliderTextBox (slider));
}

void TinySliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPosProportional, float rotaryStartAngle,
                                              float rotaryEndAngle, juce::Slider& slider)
{
    drawKnob (g, tinyKnob, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider);
}

juce::Label* TinySliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    return withEditingColours (LookAndFeel_V4::createSliderTextBox (slider));
}

} // namespace tavrel
