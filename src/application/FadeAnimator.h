#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// Fades components in and out at a constant rate, as the framework's ComponentAnimator fades
// them: a fade-in shows the component transparent and raises its opacity; a fade-out hides it
// at once and fades a snapshot of it in its place; a cancel can apply the end state at once.
//
// What differs is where the time comes from. A fade's opacity is a function of the clock's
// reading since the fade began, however often it is stepped. The clock is the system's
// monotonic counter and a timer steps the fades 50 times a second; a test can set a clock of
// its own and step the fades with update(), so what a fade shows follows from the time the
// test set, not from how busy the machine is. Message thread only.

namespace tavrel
{

class FadeAnimator final : private juce::Timer
{
public:
    /** Milliseconds on a monotonic scale. */
    using Clock = std::function<double()>;

    FadeAnimator();
    ~FadeAnimator() override;

    /** Unless the component is visible at full opacity: transparent and visible at once, then
        opaque over the given time. */
    void fadeIn (juce::Component& component, int milliseconds);

    /** Hides the component at once; when it was showing, a snapshot of it in its parent fades
        from its opacity to transparent over the given time. */
    void fadeOut (juce::Component& component, int milliseconds);

    /** Ends the component's fade; with moveToFinalState its end opacity (and, after a fade-out,
        its hiding) is applied first. */
    void cancelAnimation (juce::Component& component, bool moveToFinalState);

    /** Ends every fade, the last started first. */
    void cancelAllAnimations (bool moveToFinalState);

    bool isAnimating (const juce::Component& component) const;
    bool isAnimating() const noexcept { return ! fades.empty(); }

    /** Takes the time from another clock from now on; only while no fade runs. */
    void setClock (Clock newClock);

    /** Brings every fade to where the clock says it is; a fade whose time is up ends in its
        final state. The timer calls this while fades run. */
    void update();

private:
    class Snapshot;
    struct Fade;

    void timerCallback() override { update(); }
    void start (juce::Component& component, float targetAlpha, int milliseconds, bool withSnapshot);
    Fade* findFade (const juce::Component& component) const;

    Clock clock;
    std::vector<std::unique_ptr<Fade>> fades;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeAnimator)
};

} // namespace tavrel
