#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two plain veils of the main window: translucent black overlays without children. The
// main component shows and hides them (the bypass veil while the bypass slot is active, the
// drop veil while a file is dragged over the window) and lays them out.

namespace tavrel
{

/** Darkens the processing panels while bypass is on; its rounded corners follow the panels. */
class BypassScreen final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};

/** Darkens the whole window while a file is dragged over it. */
class FileDragScreen final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};

} // namespace tavrel
