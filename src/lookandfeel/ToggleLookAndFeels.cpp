/*
 * Draws segmented toggle rows and the filter switch by combining shared helpers: the background
 * picks its colour from the toggle state and fills a shape rounded only on the requested sides,
 * and the text picks its on or off colour and is centred in a size chosen by height. The three row
 * classes differ only in which sides they round; the parametric switch bypasses the disabled
 * opacity.
 */
#include "lookandfeel/ToggleLookAndFeels.h"

#include "lookandfeel/LookAndFeelDrawing.h"

namespace tavrel
{

namespace
{
    constexpr float cornerSize = 7.0f;

    // Applied to both background and text, so a disabled segment dims as a whole.
    float segmentOpacity (const juce::Button& button)
    {
        return button.isEnabled() ? 1.0f : 0.75f;
    }

    // Chosen by toggle state alone; the colour the framework passes in is ignored.
    juce::Colour backgroundColourFor (const juce::Button& button)
    {
        return button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                          : juce::TextButton::buttonColourId);
    }

    juce::Colour textColourFor (const juce::Button& button)
    {
        return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId);
    }

    void drawSegmentBackground (juce::Graphics& g, const juce::Button& button, bool roundLeft, bool roundRight)
    {
        lookandfeel::setColourAtOpacity (g, backgroundColourFor (button), segmentOpacity (button));
        g.fillPath (lookandfeel::roundedButtonShape (button, cornerSize, roundLeft, roundRight));
    }

    void drawSegmentText (juce::Graphics& g, const juce::TextButton& button)
    {
        // Rows of full-height buttons get the larger text; shorter rows the smaller.
        const float fontHeight = button.getHeight() >= 22 ? 13.5f : 11.5f;
        lookandfeel::setColourAtOpacity (g, textColourFor (button), segmentOpacity (button));
        lookandfeel::drawCentredButtonText (g, button, lookandfeel::arialPlain (fontHeight));
    }
}

void LeftToggleButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                        const juce::Colour&, bool, bool)
{
    drawSegmentBackground (g, button, true, false);
}

void LeftToggleButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawSegmentText (g, button);
}

void ToggleButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour&, bool, bool)
{
    drawSegmentBackground (g, button, false, false);
}

void ToggleButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawSegmentText (g, button);
}

void RightToggleButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                         const juce::Colour&, bool, bool)
{
    drawSegmentBackground (g, button, false, true);
}

void RightToggleButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawSegmentText (g, button);
}

void ParametricEnableButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                              const juce::Colour&, bool, bool)
{
    // Sets the colour directly, so its own alpha stands whether the button is enabled or not.
    g.setColour (backgroundColourFor (button));
    g.fillPath (lookandfeel::roundedButtonShape (button, cornerSize, true, false));
}

void ParametricEnableButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (textColourFor (button));
    // A fixed 11.5 text height, whatever the button's height.
    lookandfeel::drawCentredButtonText (g, button, lookandfeel::arialPlain (11.5f));
}

} // namespace tavrel
