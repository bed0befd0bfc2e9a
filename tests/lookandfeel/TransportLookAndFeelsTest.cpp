/*
 * Checks, by sampling single pixels, that the play, pause and stop look-and-feels draw their
 * symbols in the colour each button state calls for, either over the menu background or over
 * nothing. Each TransportStyle lists points inside and outside its symbol for a 23 x 23 button. A
 * parameterised test crosses every style with every SymbolCase and draws through
 * test::drawButtonDirect. Two plain tests then check the play triangle at another size and the
 * three buttons drawn as components through setLookAndFeel.
 */
#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "lookandfeel/TransportLookAndFeels.h"
#include "support/MessageLoop.h"

#include <functional>
#include <memory>
#include <vector>

namespace tavrel
{
namespace
{

using test::backdrop;
using test::ButtonState;
using test::pixelIs;

// One look-and-feel under test, with the pixels that tell its drawing apart; make builds a fresh
// instance for each run, so nothing carries over between parameters.
struct TransportStyle
{
    const char* name;
    std::function<std::unique_ptr<juce::LookAndFeel_V4>()> make;
    // False for a style that leaves the area around its symbol unpainted, so those pixels keep
    // test::backdrop instead of the menu background.
    bool paintsBackground;
    std::vector<juce::Point<int>> symbolPixels; // of a 23 x 23 button
    // Points that must show the background: just outside each edge of the symbol and near the
    // corners, e.g. (4, 11), left of the play triangle's flat side at x = 5.
    std::vector<juce::Point<int>> otherPixels;
};

// Gives the test output the style's name instead of a byte dump of the struct.
void PrintTo (const TransportStyle& style, std::ostream* os)
{
    *os << style.name;
}

// The symbol points sit on or just within the edges the comments give: the pause bars span x 7 to
// 9 and 13 to 15, so (10, 11) and (12, 11) fall in the gap between them.
const TransportStyle transportStyles[] = {
    { "Play", [] { return std::make_unique<PlayLookAndFeel>(); }, true,
      // Triangle (5, 5), (18, 11), (5, 18).
      { { 5, 11 }, { 6, 6 }, { 6, 16 }, { 15, 11 } },
      { { 4, 11 }, { 19, 11 }, { 15, 6 }, { 15, 16 }, { 1, 1 }, { 21, 21 } } },
    { "Pause", [] { return std::make_unique<PauseLookAndFeel>(); }, true,
      // Bars (7, 5, 3, 13) and (13, 5, 3, 13).
      { { 7, 5 }, { 9, 17 }, { 13, 5 }, { 15, 17 }, { 8, 11 }, { 14, 11 } },
      { { 6, 11 }, { 10, 11 }, { 12, 11 }, { 16, 11 }, { 8, 4 }, { 8, 18 }, { 1, 1 } } },
    { "Stop", [] { return std::make_unique<StopLookAndFeel>(); }, false,
      // Square (5, 5, 13, 13).
      { { 5, 5 }, { 17, 5 }, { 5, 17 }, { 17, 17 }, { 11, 11 } },
      { { 4, 11 }, { 18, 11 }, { 11, 4 }, { 11, 18 }, { 1, 1 }, { 21, 21 } } },
};

// A button state with the colour its symbol must take; read from the cases below, the flags after
// the state's name are enabled, on, highlighted and down.
struct SymbolCase
{
    ButtonState state;
    const juce::String* colour; // nullptr: white
};

void PrintTo (const SymbolCase& symbolCase, std::ostream* os)
{
    *os << symbolCase.state.name;
}

// Only highlighting and disabling change the colour: a button held down shares the hover colour, a
// toggled-on one stays white, and a disabled one keeps the disabled colour even when highlighted.
const SymbolCase symbolCases[] = {
    { { "Normal", true, false, false, false }, nullptr },
    { { "Highlighted", true, false, true, false }, &HOVER_OVER_MENU_BUTTON_COLOUR },
    { { "Down", true, false, true, true }, &HOVER_OVER_MENU_BUTTON_COLOUR },
    { { "On", true, true, false, false }, nullptr },
    { { "Disabled", false, false, false, false }, &DISABLED_MAIN_MENU_BUTTON_COLOUR },
    { { "DisabledHighlighted", false, false, true, false }, &DISABLED_MAIN_MENU_BUTTON_COLOUR },
};

class TransportSymbol : public testing::TestWithParam<std::tuple<TransportStyle, SymbolCase>>
{
};

TEST_P (TransportSymbol, IsDrawnInTheStateColourOverItsBackground)
{
    const auto& [transport, symbolCase] = GetParam();
    const auto style = transport.make();
    juce::TextButton button;
    // The point lists are laid out for this size; another size moves the symbol, as the play test
    // further down shows.
    button.setSize (23, 23);

    const auto image = test::drawButtonDirect (*style, button, symbolCase.state);
    // Named, for example, transport-Stop-Down, so each of the eighteen images stays apart when
    // saving is requested.
    test::saveImageIfRequested (image, juce::String ("transport-") + transport.name + "-" + symbolCase.state.name);

    const auto symbol = symbolCase.colour != nullptr ? juce::Colour::fromString (*symbolCase.colour) : juce::Colours::white;
    const auto background = transport.paintsBackground ? juce::Colour::fromString (MAIN_MENU_BACKGROUND_COLOUR) : backdrop;

    for (auto p : transport.symbolPixels)
        EXPECT_TRUE (pixelIs (image, p.x, p.y, symbol)) << "symbol";
    for (auto p : transport.otherPixels)
        EXPECT_TRUE (pixelIs (image, p.x, p.y, background)) << "background";
}

// Combine yields three styles times six states, eighteen cases, each named by joining the two
// names, such as PlayHighlighted; gtest needs names made only of letters, digits and underscores,
// which these are.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, TransportSymbol,
                          testing::Combine (testing::ValuesIn (transportStyles), testing::ValuesIn (symbolCases)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).name) + std::get<1> (info.param).state.name;
                          });

TEST (TransportSymbol, PlayTriangleFollowsTheButtonSize)
{
    PlayLookAndFeel style;
    juce::TextButton button;
    button.setSize (40, 31); // tip at (35, 15)
    const auto image = test::drawButtonDirect (style, button, { "Normal", true, false, false, false });
    const auto background = juce::Colour::fromString (MAIN_MENU_BACKGROUND_COLOUR);

    // The corners track the bounds with a 5-pixel margin, as in the 23 x 23 case: 40 x 31 gives
    // the tip (35, 15) and the lower corner (5, 26). So (30, 15) and (6, 24) lie inside, while
    // (36, 15) and (6, 26) fall outside.
    EXPECT_TRUE (pixelIs (image, 30, 15, juce::Colours::white));
    EXPECT_TRUE (pixelIs (image, 36, 15, background));
    EXPECT_TRUE (pixelIs (image, 6, 24, juce::Colours::white));
    EXPECT_TRUE (pixelIs (image, 6, 26, background));
}

// The transport row as the main window builds it: empty texts, the stop button's colour set to
// grey, all three disabled until a track is loaded.
TEST (TransportComponent, ButtonsDrawTheirSymbolsThroughTheirStyles)
{
    PlayLookAndFeel playStyle;
    PauseLookAndFeel pauseStyle;
    StopLookAndFeel stopStyle;
    juce::TextButton play, pause, stop;
    // The grey must not show: the stop style paints no background, whatever colour the button
    // carries.
    stop.setColour (juce::TextButton::buttonColourId, juce::Colours::grey);
    play.setLookAndFeel (&playStyle);
    pause.setLookAndFeel (&pauseStyle);
    stop.setLookAndFeel (&stopStyle);

    for (auto* button : { &play, &pause, &stop })
    {
        button->setBounds (0, 0, 23, 23);
        button->setEnabled (false);
    }

    const auto disabled = juce::Colour::fromString (DISABLED_MAIN_MENU_BUTTON_COLOUR);
    const auto menuBackground = juce::Colour::fromString (MAIN_MENU_BACKGROUND_COLOUR);

    const auto playImage = test::snapshotOverBackdrop (play);
    const auto pauseImage = test::snapshotOverBackdrop (pause);
    const auto stopImage = test::snapshotOverBackdrop (stop);
    test::saveImageIfRequested (playImage, "transport-component-play");
    test::saveImageIfRequested (pauseImage, "transport-component-pause");
    test::saveImageIfRequested (stopImage, "transport-component-stop");

    EXPECT_TRUE (pixelIs (playImage, 8, 11, disabled));
    EXPECT_TRUE (pixelIs (playImage, 1, 1, menuBackground));
    EXPECT_TRUE (pixelIs (pauseImage, 8, 11, disabled));
    // (11, 11) lies between the two pause bars, so it must show the menu background.
    EXPECT_TRUE (pixelIs (pauseImage, 11, 11, menuBackground));
    EXPECT_TRUE (pixelIs (stopImage, 11, 11, disabled));
    EXPECT_TRUE (pixelIs (stopImage, 1, 1, backdrop)) << "stop paints no background, grey or other";

    // Once enabled, the stop square turns white, so its colour follows the enabled state and not
    // the grey button colour.
    stop.setEnabled (true);
    EXPECT_TRUE (pixelIs (test::snapshotOverBackdrop (stop), 11, 11, juce::Colours::white));
}

} // namespace
} // namespace tavrel
