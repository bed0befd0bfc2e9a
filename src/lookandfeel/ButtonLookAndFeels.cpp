/*
 * Draws the plain text buttons: each look-and-feel fills its background from a colour constant and
 * draws centred Arial text in a colour picked from the button's enabled, toggle and hover state.
 * The helpers below give the memory, bypass and link buttons one colour rule, which differs only
 * in the text colour when on and in font size. Dialog buttons instead fill a rounded shape, and
 * while hovered they dim both that shape and their text.
 */
#include "lookandfeel/ButtonLookAndFeels.h"

#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelDrawing.h"

namespace tavrel
{

namespace
{
    // Used through setOpacity after the colour is set, so it takes the place of the colour's own
    // alpha.
    constexpr float highlightedDialogOpacity = 0.85f;

    // Covers the button's whole bounds in local coordinates and ignores the colour that JUCE
    // passes in.
    void fillWholeButton (juce::Graphics& g, const juce::Button& button, const juce::String& colourText)
    {
        lookandfeel::setColour (g, colourText);
        g.fillRect (0, 0, button.getWidth(), button.getHeight());
    }

    /** Text colour of the memory, bypass and link buttons: disabled beats on, on beats hover. */
    juce::Colour selectableTextColour (const juce::Button& button, bool highlighted, juce::Colour onColour)
    {
        // Order sets priority: a disabled button that is toggled on still shows the disabled
        // colour, and a hovered button that is on shows onColour.
        if (! button.isEnabled())
            return colourOf (DISABLED_MAIN_MENU_BUTTON_COLOUR);

        if (button.getToggleState())
            return onColour;

        if (highlighted)
            return colourOf (HOVER_OVER_MENU_BUTTON_COLOUR);

        // Enabled, off and not hovered.
        return colourOf (MEMORY_DISABLED_COLOUR);
    }

    void drawText (juce::Graphics& g, const juce::TextButton& button, juce::Colour colour, float fontHeight)
    {
        g.setColour (colour);
        lookandfeel::drawCentredButtonText (g, button, lookandfeel::arialPlain (fontHeight));
    }
}

void MainMenuButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                      const juce::Colour&, bool, bool)
{
    fillWholeButton (g, button, MAIN_MENU_BACKGROUND_COLOUR);
}

void MainMenuButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                bool shouldDrawButtonAsHighlighted, bool)
{
    // White unless disabled or hovered, and disabled wins over hover. The toggle state is never
    // checked.
    auto colour = juce::Colours::white;

    if (! button.isEnabled())
        colour = colourOf (DISABLED_MAIN_MENU_BUTTON_COLOUR);
    else if (shouldDrawButtonAsHighlighted)
        colour = colourOf (HOVER_OVER_MENU_BUTTON_COLOUR);

    drawText (g, button, colour, 15.0f);
}

void MemoryButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour&, bool, bool)
{
    fillWholeButton (g, button, APP_BACKGROUND_COLOUR);
}

void MemoryButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    // A lit memory slot shows white text.
    drawText (g, button, selectableTextColour (button, shouldDrawButtonAsHighlighted, juce::Colours::white), 12.0f);
}

void BypassButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour&, bool, bool)
{
    fillWholeButton (g, button, APP_BACKGROUND_COLOUR);
}

void BypassButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    // When bypass is on the text is red, unless the button is disabled.
    drawText (g, button, selectableTextColour (button, shouldDrawButtonAsHighlighted, colourOf (RED_COLOUR)),
              12.0f);
}

void MainButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour&, bool shouldDrawButtonAsHighlighted, bool)
{
    // The colour must be set before setOpacity, because setting a colour afterwards would replace
    // the dimmed alpha.
    lookandfeel::setColour (g, PARAMETRIC_OFF_BACKGROUND_COLOUR);

    if (shouldDrawButtonAsHighlighted)
        g.setOpacity (highlightedDialogOpacity);

    g.fillPath (lookandfeel::roundedButtonShape (button, 7.0f, true, true));
}

void MainButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    g.setColour (juce::Colours::white);

    if (shouldDrawButtonAsHighlighted)
        g.setOpacity (highlightedDialogOpacity);

    lookandfeel::drawCentredButtonText (g, button, lookandfeel::arialPlain (13.5f));
}

// Draws nothing, so whatever is behind the button shows through and only the text is visible.
void SimpleLabelTextButton::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void SimpleLabelTextButton::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    // Same colour rule as the memory buttons, with a slightly larger font.
    drawText (g, button, selectableTextColour (button, shouldDrawButtonAsHighlighted, juce::Colours::white), 12.5f);
}

} // namespace tavrel
