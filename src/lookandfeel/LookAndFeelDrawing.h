#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small drawing steps that several look-and-feel classes share. Colour constants are turned
// into colours at every draw, never cached, so each helper takes the constant's text.

namespace tavrel::lookandfeel
{

/** Sets a colour constant (eight-digit AARRGGBB text) as the current colour. */
void setColour (juce::Graphics& g, const juce::String& colourText);

/** Sets the colour and then replaces its alpha with the given opacity. */
void setColourAtOpacity (juce::Graphics& g, juce::Colour colour, float opacity);

/** The application's look-and-feel text face: "Arial", plain, at the given height. */
juce::Font arialPlain (float height);

/** Draws the button's whole text centred in the button, with an ellipsis when it does not
    fit, in the current colour and the given font. */
void drawCentredButtonText (juce::Graphics& g, const juce::TextButton& button, const juce::Font& font);

/** A rectangle over the whole button with the corners of one side (or both) rounded. */
juce::Path roundedButtonShape (const juce::Component& button, float cornerSize, bool roundLeft, bool roundRight);

} // namespace tavrel::lookandfeel
