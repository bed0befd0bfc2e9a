#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The seek bar: a 2-pixel grey track, vertically centred in the slider, whose white part grows
// from the left with the value (the seek bar's range is 0 to 1). No thumb is drawn.

namespace tavrel
{

class SeekBarLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

    void drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                juce::Slider& slider) override;
};

} // namespace tavrel
