#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The four rotary knob sizes. Each draws a fixed-size knob (shadow, body, rim and a pointer
// bar) centred in the area the slider gives it, whatever that area's size; the giant and
// large knobs add a track arc and a value arc in the slider's rotarySliderFillColourId, and
// only the tiny knob dims when disabled. Their value boxes blend into the window's background
// while the user types into them.

namespace tavrel
{

/** The master volume knob. */
class GiantSliderLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
};

/** The sub-bass and stereo-width knobs. */
class LargeSliderLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
};

/** The four graphic-equaliser knobs. */
class MediumSliderLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
};

/** The three limiter knobs. */
class TinySliderLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
};

} // namespace tavrel
