/*
 * Implements the shared drawing helpers; each sets state on the given Graphics or builds a path
 * from the button's current size, keeping nothing between calls.
 */
#include "lookandfeel/LookAndFeelDrawing.h"

#include "lookandfeel/Colours.h"

namespace tavrel::lookandfeel
{

void setColour (juce::Graphics& g, const juce::String& colourText)
{
    g.setColour (colourOf (colourText));
}

void setColourAtOpacity (juce::Graphics& g, juce::Colour colour, float opacity)
{
    // setOpacity replaces the colour's alpha rather than scaling it.
    g.setColour (colour);
    g.setOpacity (opacity);
}

juce::Font arialPlain (float height)
{
    return juce::Font ("Arial", height, juce::Font::plain);
}

void drawCentredButtonText (juce::Graphics& g, const juce::TextButton& button, const juce::Font& font)
{
    g.setFont (font);
    // The text fills the button's own bounds from the origin, so callers need no area.
    g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                juce::Justification::centred, true);
}

juce::Path roundedButtonShape (const juce::Component& button, float cornerSize, bool roundLeft, bool roundRight)
{
    juce::Path shape;
    // roundLeft drives both left corners and roundRight both right ones; with both false the shape
    // is a plain rectangle.
    shape.addRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(),
                               cornerSize, cornerSize, roundLeft, roundRight, roundLeft, roundRight);
    return shape;
}

} // namespace tavrel::lookandfeel
