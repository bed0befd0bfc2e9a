#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The play, pause and stop symbol buttons. The symbol is white, the hover grey while the pointer
// is over (or holding) the button, and dark grey while disabled; the down flag and the toggle
// state change nothing. The buttons carry no text. Play and pause paint the menu background
// behind the symbol; stop paints none, so whatever lies behind the button shows through.

namespace tavrel
{

class PlayLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

class PauseLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

class StopLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

} // namespace tavrel
