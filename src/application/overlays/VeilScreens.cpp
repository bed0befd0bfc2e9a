#include "application/overlays/VeilScreens.h"

namespace tavrel
{

// Both veils draw in the graphics context's initial colour, opaque black, made half
// transparent: what lies beneath stays readable but reads as switched off.

void BypassScreen::paint (juce::Graphics& g)
{
    g.setOpacity (0.5f);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void FileDragScreen::paint (juce::Graphics& g)
{
    g.setOpacity (0.5f);
    g.fillRect (getLocalBounds());
}

} // namespace tavrel
