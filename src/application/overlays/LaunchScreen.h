#pragma once

#include "application/FadeAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The start screen: an opaque overlay with the logo, the product name, the version and a prompt
// that fades in and out (absent for the first fade period, then one full cycle every two).
// A press anywhere on it, its labels included, ends any running fade at its final state and
// hides it for good. Message thread only.

namespace tavrel
{

class LaunchScreen final : public juce::Component, public juce::Timer
{
public:
    LaunchScreen();
    ~LaunchScreen() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One fade step every fadeTimeMs, shown or not. */
    void timerCallback() override;

    /** The prompt's fades (a test sets their clock and steps them). */
    FadeAnimator& getAnimator() noexcept { return animator; }

    /** The logo from the image cache (decoded once, while the cache keeps it). */
    static juce::Image logo();

    static constexpr int logoX = 161;
    static constexpr int logoY = 270;

private:
    FadeAnimator animator;
    bool fadedIn = false;
    const int fadeTimeMs = 2500;

    juce::Label titleLabel;
    juce::Label promptLabel;
    juce::Label versionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchScreen)
};

} // namespace tavrel
