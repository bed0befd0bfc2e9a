#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Helpers for the look-and-feel tests: drawings are made over an opaque backdrop that no style
// draws, then read pixel by pixel. Text is checked by colour, position and size only: the
// tests draw the full-block character, whose glyph fills its whole cell, so its inner pixels
// carry the exact text colour and its height is the font height.

namespace tavrel::test
{

/** Behind every drawing: a green that no style uses. */
inline const juce::Colour backdrop { 0xff40ff40 };

/** One full-block character: text whose ink is a solid rectangle in the text colour. */
inline const juce::String blockText = juce::String::charToString ((juce::juce_wchar) 0x2588);

/** Runs a drawing call into a width x height image over the backdrop (off-screen, no window). */
juce::Image drawDirect (int width, int height, const std::function<void (juce::Graphics&)>& draw);

/** A real component's own snapshot (createComponentSnapshot), laid over the backdrop. */
juce::Image snapshotOverBackdrop (juce::Component& component);

/** Passes when the image's pixel is within the tolerance of the expected colour, channel by channel. */
testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3);

/** The expected result of filling with a colour at an opacity over another colour. */
juce::Colour blend (juce::Colour under, juce::Colour over, float opacity);

/** Smallest rectangle holding every pixel of the area that is not the given background colour. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background);

/** The point at a distance from a centre in the direction of an angle, in radians clockwise
    from twelve o'clock (the convention of rotary sliders). */
juce::Point<int> polarPixel (float cx, float cy, float angle, float radius);

/** The flags a button is drawn with. */
struct ButtonState
{
    const char* name;
    bool enabled;
    bool on;
    bool highlighted;
    bool down;
};

inline void PrintTo (const ButtonState& state, std::ostream* os)
{
    *os << state.name;
}

/** Puts the button into the state and calls the style's background and text drawing, as a
    text button's paint does. The background colour argument is a red no style should use. */
juce::Image drawButtonDirect (juce::LookAndFeel& style, juce::TextButton& button, const ButtonState& state);

/** Checks text drawn as blockText over a plain background, away from the button's ends: its
    inside has the text colour (at the opacity) over the background, and every pixel matches the
    block drawn centred in the whole button in "Arial" plain at fontHeight, in that colour and
    opacity (the renderer thickens light text, so the reference must use the same colour). */
testing::AssertionResult blockTextIs (const juce::Image& image, juce::Colour background, float fontHeight,
                                      juce::Colour colour, float opacity = 1.0f);

} // namespace tavrel::test
