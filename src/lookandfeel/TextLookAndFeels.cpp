/*
 * Look-and-feels for text editors and combo-box menus; each overrides one or two framework drawing
 * steps and leaves the rest to LookAndFeel_V4.
 */
#include "lookandfeel/TextLookAndFeels.h"

#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelDrawing.h"

namespace tavrel
{

MyTextEditorLookAndFeel::MyTextEditorLookAndFeel()
{
    // Set on the look-and-feel, so it applies to any scroll bar drawn through it that has no
    // colour of its own.
    setColour (juce::ScrollBar::thumbColourId, colourOf (METER_BACKGROUND_COLOUR));
}

void MainTextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                          juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    // A corner size of 10 pixels, with the full width and height.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 10.0f);
}

// An empty body suppresses every outline, including the focused one.
void MainTextEditorLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void MainComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    lookandfeel::setColour (g, PARAMETRIC_OFF_BACKGROUND_COLOUR);
    g.fillRect (0, 0, width, height);
}

} // namespace tavrel
