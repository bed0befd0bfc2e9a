#include "lookandfeel/SeekBarLookAndFeel.h"

#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelDrawing.h"

namespace tavrel
{

void SeekBarLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int /*y*/, int width, int height,
                                           float /*sliderPos*/, float /*minSliderPos*/, float /*maxSliderPos*/,
                                           juce::Slider::SliderStyle /*style*/, juce::Slider& slider)
{
    // The track is placed from the slider's top edge, not from the track area's y.
    const int top = (height - 2) / 2;

    lookandfeel::setColour (g, SEEK_BAR_BACKGROUND_COLOUR);
    g.fillRect (x, top, width, 2);

    // Truncated, so the white part never runs ahead of the playback position.
    const int played = (int) (slider.getValue() * width);
    g.setColour (juce::Colours::white);
    g.fillRect (x, top, played, 2);
}

void SeekBarLookAndFeel::drawLinearSliderThumb (juce::Graphics&, int, int, int, int, float, float, float,
                                                juce::Slider::SliderStyle, juce::Slider&)
{
}

} // namespace tavrel
