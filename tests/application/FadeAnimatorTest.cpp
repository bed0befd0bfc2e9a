// Fades on a clock the test moves: the opacity follows the time since the fade began, a
// fade-out hides the component at once behind a fading snapshot, a new fade takes over from the
// last one, and a cancel can apply the end state. A component keeps its opacity in steps of
// 1/255, so the tests look at multiples of 0.2, which it holds exactly.

#include "application/FadeAnimator.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

/** A label inside a parent on the desktop, so that it is showing and a fade-out has a snapshot. */
class Fades : public testing::Test
{
protected:
    Fades()
    {
        animator.setClock ([this] { return clockMs; });
        parent.setBounds (0, 0, 200, 100);
        label.setBounds (10, 10, 100, 20);
        label.setText ("help", juce::dontSendNotification);
        parent.addAndMakeVisible (label);
        parent.addToDesktop (0);
        parent.setVisible (true);
    }

    ~Fades() override { parent.removeFromDesktop(); }

    void advance (int milliseconds)
    {
        clockMs += milliseconds;
        animator.update();
    }

    /** The snapshot stands behind the label in its parent. */
    juce::Component* snapshot() const { return parent.getNumChildComponents() > 1 ? parent.getChildComponent (0) : nullptr; }

    double clockMs = 1000.0; // only the time since a fade began counts
    FadeAnimator animator;
    juce::Component parent;
    juce::Label label;
};

TEST_F (Fades, AFadeInShowsTheComponentTransparentAndRaisesItsOpacityAtAConstantRate)
{
    label.setVisible (false);
    animator.fadeIn (label, 500);
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getAlpha(), 0.0f);

    advance (100);
    EXPECT_FLOAT_EQ (label.getAlpha(), 0.2f);
    advance (300);
    EXPECT_FLOAT_EQ (label.getAlpha(), 0.8f);
    animator.update();
    EXPECT_FLOAT_EQ (label.getAlpha(), 0.8f) << "a step without time passing changes nothing";
    EXPECT_TRUE (animator.isAnimating (label));

    advance (100);
    EXPECT_EQ (label.getAlpha(), 1.0f);
    EXPECT_FALSE (animator.isAnimating());

    animator.fadeIn (label, 500);
    EXPECT_FALSE (animator.isAnimating()) << "already shown at full opacity";
}

TEST_F (Fades, AFadeOutHidesTheComponentAtOnceWhileASnapshotFadesInItsPlace)
{
    animator.fadeOut (label, 500);
    EXPECT_FALSE (label.isVisible());
    ASSERT_NE (snapshot(), nullptr);
    EXPECT_EQ (snapshot()->getBounds(), label.getBounds());
    EXPECT_TRUE (snapshot()->isVisible());
    EXPECT_EQ (snapshot()->getAlpha(), 1.0f);

    advance (200);
    EXPECT_FLOAT_EQ (snapshot()->getAlpha(), 0.6f);

    advance (300);
    EXPECT_EQ (snapshot(), nullptr);
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (label.getAlpha(), 0.0f);
    EXPECT_FALSE (animator.isAnimating());

    // Not showing: nothing to fade, it is only hidden.
    label.setVisible (true);
    parent.setVisible (false);
    animator.fadeOut (label, 500);
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (snapshot(), nullptr);
    EXPECT_FALSE (animator.isAnimating());
}

TEST_F (Fades, ANewFadeTakesOverFromTheLastAndACancelEndsIt)
{
    animator.fadeOut (label, 500);
    advance (100);

    // Back in during the fade-out: the snapshot goes and the fade-in starts from transparent.
    animator.fadeIn (label, 500);
    EXPECT_EQ (snapshot(), nullptr);
    EXPECT_TRUE (label.isVisible());
    advance (200);
    EXPECT_FLOAT_EQ (label.getAlpha(), 0.4f);

    animator.cancelAnimation (label, false);
    EXPECT_FALSE (animator.isAnimating());
    EXPECT_FLOAT_EQ (label.getAlpha(), 0.4f) << "left where it was";

    animator.fadeOut (label, 500);
    animator.cancelAnimation (label, true);
    EXPECT_EQ (snapshot(), nullptr);
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (label.getAlpha(), 0.0f) << "the end state of a fade-out";

    animator.fadeIn (label, 500);
    animator.cancelAllAnimations (true);
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getAlpha(), 1.0f) << "the end state of a fade-in";
    EXPECT_FALSE (animator.isAnimating());
}

} // namespace
} // namespace tavrel
