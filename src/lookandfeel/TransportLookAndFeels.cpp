/*
 * Paints each transport symbol inside drawButtonBackground, so no separate text or icon step is
 * needed. A shared helper picks the symbol's colour from enabled and hover state, and play and
 * pause first fill the menu background over the whole button.
 */
#include "lookandfeel/TransportLookAndFeels.h"

#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelDrawing.h"

namespace tavrel
{

namespace
{
    // Disabled is checked first, so a disabled button stays dark grey even under the pointer.
    void setSymbolColour (juce::Graphics& g, const juce::Button& button, bool highlighted)
    {
        if (! button.isEnabled())
            lookandfeel::setColour (g, DISABLED_MAIN_MENU_BUTTON_COLOUR);
        else if (highlighted)
            lookandfeel::setColour (g, HOVER_OVER_MENU_BUTTON_COLOUR);
        else
            g.setColour (juce::Colours::white);
    }

    void fillMenuBackground (juce::Graphics& g, const juce::Button& button)
    {
        lookandfeel::setColour (g, MAIN_MENU_BACKGROUND_COLOUR);
        g.fillRect (0, 0, button.getWidth(), button.getHeight());
    }
}

void PlayLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    fillMenuBackground (g, button);

    const int width = button.getWidth();
    const int height = button.getHeight();
    juce::Path triangle;
    // Points right, inset 5 pixels: on a 24 by 24 button the corners are (5,5), (19,12) and
    // (5,19).
    triangle.addTriangle (5.0f, 5.0f, (float) (width - 5), (float) (height / 2), 5.0f, (float) (height - 5));

    setSymbolColour (g, button, shouldDrawButtonAsHighlighted);
    g.fillPath (triangle);
}

void PauseLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool)
{
    fillMenuBackground (g, button);

    setSymbolColour (g, button, shouldDrawButtonAsHighlighted);
    // Fixed pixel positions: two bars 3 wide and 13 high at x 7 and 13, 3 pixels apart, not scaled
    // to the button.
    g.fillRect (7, 5, 3, 13);
    g.fillRect (13, 5, 3, 13);
}

void StopLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    setSymbolColour (g, button, shouldDrawButtonAsHighlighted);
    // A fixed 13 by 13 square at (5,5), whatever the button's size.
    g.fillRect (5, 5, 13, 13);
}

} // namespace tavrel
