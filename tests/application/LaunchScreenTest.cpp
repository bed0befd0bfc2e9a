/*
 * Checks the launch screen's start state, the prompt's timer-driven fade, that a press anywhere on
 * it hides it, and how it draws its logo. Calling timerCallback by hand stands in for the timer.
 * The first call starts the prompt's fade-in, which shows it at once, and the second starts the
 * fade-out, which hides it at once. The desktop fixture gives the screen a window so that clicks
 * arrive as real presses. It also moves the animator's clock by hand, so a fade's opacity can be
 * read at a chosen moment.
 */
#include "application/overlays/LaunchScreen.h"
#include "lookandfeel/Colours.h"
#include "support/ComponentSearch.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

// Labels are looked up by exact text, so this must match the label character for character. The
// press parameters below spell the same string out again.
const juce::String promptText = "Click here or drag & drop an audio file to begin";

// Finds a label by its exact text. On a miss it records a failure naming the text and returns a
// function-local static label instead, so the caller never dereferences null and the test goes on.
juce::Label& label (LaunchScreen& screen, const juce::String& text)
{
    auto* found = test::labelWithText (screen, text);
    EXPECT_NE (found, nullptr) << text;
    static juce::Label none;
    return found != nullptr ? *found : none;
}

TEST (StartScreen, StartsHiddenWithItsPromptHiddenUntilTheFirstFadeStep)
{
    LaunchScreen screen;
    EXPECT_FALSE (screen.isVisible());
    EXPECT_TRUE (label (screen, "TAVREL").isVisible());
    EXPECT_TRUE (label (screen, "Version 1.0.2").isVisible());
    EXPECT_FALSE (label (screen, promptText).isVisible());
    EXPECT_EQ (screen.getTimerInterval(), 2500) << "the first fade step comes after 2.5 s";

    auto& prompt = label (screen, promptText);
    screen.timerCallback();
    EXPECT_TRUE (prompt.isVisible()) << "fading in";
    screen.timerCallback();
    EXPECT_FALSE (prompt.isVisible()) << "fading out hides it at once";
}

/** The start screen on the desktop, so that presses arrive through its window, with its fades
    on a clock the test moves. */
class StartScreenOnDesktop : public testing::Test
{
protected:
    StartScreenOnDesktop()
    {
        screen.getAnimator().setClock ([this] { return clockMs; });
        screen.setBounds (0, 0, 1000, 767);
        // A desktop peer lets test::clickAt deliver the press through the screen's window rather
        // than calling its handlers directly.
        screen.addToDesktop (0);
        screen.setVisible (true);
    }

    ~StartScreenOnDesktop() override { screen.removeFromDesktop(); }

    void advanceFades (int milliseconds)
    {
        clockMs += milliseconds;
        screen.getAnimator().update();
    }

    double clockMs = 0.0;
    LaunchScreen screen;
};

class StartScreenPress : public StartScreenOnDesktop, public testing::WithParamInterface<const char*>
{
};

TEST_P (StartScreenPress, HidesIt)
{
    const juce::String text = GetParam();
    juce::Point<int> where (500, 200); // the background

    if (text.isNotEmpty())
    {
        if (text == promptText)
            screen.timerCallback(); // the prompt takes presses once it is shown

        where = label (screen, text).getBounds().getCentre();
    }

    test::clickAt (screen, where);
    EXPECT_FALSE (screen.isVisible());
}

// The empty string presses the background at (500, 200). Each other value presses the centre of
// the label with that text.
INSTANTIATE_TEST_SUITE_P (StartScreen, StartScreenPress,
                          testing::Values ("", "TAVREL", "Version 1.0.2", "Click here or drag & drop an audio file to begin"));

TEST_F (StartScreenOnDesktop, APressDuringAFadeEndsItAtItsFinalState)
{
    auto& prompt = label (screen, promptText);
    screen.timerCallback();
    advanceFades (1000);
    ASSERT_FLOAT_EQ (prompt.getAlpha(), 0.4f) << "two fifths into the 2.5 s fade-in";

    test::clickAt (screen, { 500, 200 });

    EXPECT_FALSE (screen.isVisible());
    EXPECT_TRUE (prompt.isVisible());
    EXPECT_EQ (prompt.getAlpha(), 1.0f);
}

TEST (StartScreen, DrawsTheLogoAtItsPlaceOverTheBackground)
{
    const auto logo = LaunchScreen::logo();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 678);
    EXPECT_EQ (logo.getHeight(), 50);
    EXPECT_TRUE (logo.hasAlphaChannel());

    LaunchScreen screen;
    screen.setSize (1000, 767);
    screen.timerCallback();
    auto image = test::drawOffscreen (screen);
    test::saveImageIfRequested (image, "start-screen");

    const auto background = juce::Colour::fromString (APP_BACKGROUND_COLOUR);
    EXPECT_EQ (image.getPixelAt (20, 20), background);

    // An opaque logo pixel lands at 90 % over the background, a clear one leaves it alone.
    int opaque = 0, clear = 0;

    for (int y = 0; y < logo.getHeight(); ++y)
    {
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            const auto pixel = logo.getPixelAt (x, y);
            const auto drawn = image.getPixelAt (LaunchScreen::logoX + x, LaunchScreen::logoY + y);

            // Only the first 50 opaque and the first 50 clear pixels are checked, yet the counters
            // keep counting every such pixel. Red and blue must lie within 2 of the 90 % blend.
            if (pixel.getAlpha() == 255 && opaque++ < 50)
                EXPECT_TRUE (std::abs (drawn.getRed() - background.interpolatedWith (pixel, 0.9f).getRed()) <= 2
                             && std::abs (drawn.getBlue() - background.interpolatedWith (pixel, 0.9f).getBlue()) <= 2);
            else if (pixel.getAlpha() == 0 && clear++ < 50)
                EXPECT_EQ (drawn, background);
        }
    }

    EXPECT_GT (opaque, 0);
    EXPECT_GT (clear, 0);
}

} // namespace
} // namespace tavrel
