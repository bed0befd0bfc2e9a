/*
 * Checks that each text-button style paints its face, its corners and its text in the colours set
 * for each button state. buttonCases expands a table of styles into one case per state, and the
 * parameterised test draws a 67 x 27 button straight through the style, then samples corner, face
 * and text pixels. A second test builds the window's menu, memory and bypass buttons as components
 * with their styles attached. It snapshots each one and checks the face at the edges, text centred
 * inside the bounds, and a channel range for the brightest ink.
 */
#include "lookandfeel/ButtonLookAndFeels.h"
#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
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

// How much of the button a style fills. This decides whether the corner pixels must show the face
// or the backdrop.
enum class Face
{
    wholeButton, // the whole button filled
    rounded,     // all four corners rounded, corner size 7
    none         // text only
};

// One style in one state. faceColour is null when the style paints no face, and opacity scales
// face and text alike, so a 0.85 case expects both blended 85% over the backdrop.
struct ButtonCase
{
    const char* style;
    std::function<std::unique_ptr<juce::LookAndFeel_V4>()> make;
    Face face;
    const juce::String* faceColour;
    float fontHeight;
    ButtonState state;
    juce::Colour textColour;
    float opacity; // of face and text
};

// Lets gtest print a failing case as its style and state name instead of raw bytes.
void PrintTo (const ButtonCase& buttonCase, std::ostream* os)
{
    *os << buttonCase.style << " " << buttonCase.state.name;
}

// Expected text colours, parsed from the same colour strings the styles read.
const auto white = juce::Colours::white;
const auto hover = juce::Colour::fromString (HOVER_OVER_MENU_BUTTON_COLOUR);
const auto disabledText = juce::Colour::fromString (DISABLED_MAIN_MENU_BUTTON_COLOUR);
const auto normalText = juce::Colour::fromString (MEMORY_DISABLED_COLOUR);
const auto red = juce::Colour::fromString (RED_COLOUR);

// Read against their names, the four flags after the name mark enabled, toggled on, highlighted
// and down.
constexpr ButtonState normal { "Normal", true, false, false, false };
constexpr ButtonState highlighted { "Highlighted", true, false, true, false };
constexpr ButtonState down { "Down", true, false, true, true };
constexpr ButtonState on { "On", true, true, false, false };
constexpr ButtonState onHighlighted { "OnHighlighted", true, true, true, false };
constexpr ButtonState disabled { "Disabled", false, false, false, false };
constexpr ButtonState disabledOnHighlighted { "DisabledOnHighlighted", false, true, true, false };

std::vector<ButtonCase> buttonCases()
{
    std::vector<ButtonCase> cases;
    // add copies the style's factory into every case, so each test run builds its own
    // look-and-feel instance.
    const auto add = [&] (const char* style, auto make, Face face, const juce::String* faceColour, float font,
                          std::initializer_list<std::tuple<ButtonState, juce::Colour, float>> states) {
        for (const auto& [state, text, opacity] : states)
            cases.push_back ({ style, make, face, faceColour, font, state, text, opacity });
    };

    add ("MainMenu", [] { return std::make_unique<MainMenuButtonLookAndFeel>(); }, Face::wholeButton,
         &MAIN_MENU_BACKGROUND_COLOUR, 15.0f,
         { { normal, white, 1.0f }, { highlighted, hover, 1.0f }, { down, hover, 1.0f }, { on, white, 1.0f },
           { onHighlighted, hover, 1.0f }, { disabled, disabledText, 1.0f }, { disabledOnHighlighted, disabledText, 1.0f } });
    add ("Memory", [] { return std::make_unique<MemoryButtonLookAndFeel>(); }, Face::wholeButton,
         &APP_BACKGROUND_COLOUR, 12.0f,
         { { normal, normalText, 1.0f }, { highlighted, hover, 1.0f }, { down, hover, 1.0f }, { on, white, 1.0f },
           { onHighlighted, white, 1.0f }, { disabled, disabledText, 1.0f }, { disabledOnHighlighted, disabledText, 1.0f } });
    add ("Bypass", [] { return std::make_unique<BypassButtonLookAndFeel>(); }, Face::wholeButton,
         &APP_BACKGROUND_COLOUR, 12.0f,
         { { normal, normalText, 1.0f }, { highlighted, hover, 1.0f }, { down, hover, 1.0f }, { on, red, 1.0f },
           { onHighlighted, red, 1.0f }, { disabled, disabledText, 1.0f }, { disabledOnHighlighted, disabledText, 1.0f } });
    // A link paints no face and has no face colour, so everything around its text must stay the
    // backdrop.
    add ("Link", [] { return std::make_unique<SimpleLabelTextButton>(); }, Face::none, nullptr, 12.5f,
         { { normal, normalText, 1.0f }, { highlighted, hover, 1.0f }, { down, hover, 1.0f }, { on, white, 1.0f },
           { onHighlighted, white, 1.0f }, { disabled, disabledText, 1.0f }, { disabledOnHighlighted, disabledText, 1.0f } });
    // The dialog style lists no onHighlighted case. Highlighted and down draw at 0.85 opacity, and
    // disabled keeps white text at full opacity.
    add ("Dialog", [] { return std::make_unique<MainButtonLookAndFeel>(); }, Face::rounded,
         &PARAMETRIC_OFF_BACKGROUND_COLOUR, 13.5f,
         { { normal, white, 1.0f }, { highlighted, white, 0.85f }, { down, white, 0.85f }, { on, white, 1.0f },
           { disabled, white, 1.0f }, { disabledOnHighlighted, white, 0.85f } });
    return cases;
}

class TextButtonStyle : public testing::TestWithParam<ButtonCase>
{
};

TEST_P (TextButtonStyle, DrawsItsFaceAndTextInTheStateColours)
{
    const auto& buttonCase = GetParam();
    const auto style = buttonCase.make();
    // The size matches the corner and face sample points below, which assume a 67 x 27 image.
    juce::TextButton button (test::blockText);
    button.setSize (67, 27);
    // Colour ids a button might carry: these styles take none of them.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::orange);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::orange);

    const auto image = test::drawButtonDirect (*style, button, buttonCase.state);
    test::saveImageIfRequested (image, juce::String ("button-") + buttonCase.style + "-" + buttonCase.state.name);

    // Expected face: the style's colour blended over the backdrop at the case's opacity, or the
    // plain backdrop when no face is painted.
    const auto face = buttonCase.faceColour != nullptr
                          ? test::blend (backdrop, juce::Colour::fromString (*buttonCase.faceColour), buttonCase.opacity)
                          : backdrop;
    // Only a whole-button face reaches the corners. Rounded and text-only styles leave the
    // backdrop there.
    const auto corner = buttonCase.face == Face::wholeButton ? face : backdrop;

    // (1, 1) and (65, 25) lie just outside a corner rounded with size 7.
    for (const auto [x, y] : { std::pair { 0, 0 }, std::pair { 66, 0 }, std::pair { 0, 26 }, std::pair { 66, 26 },
                               std::pair { 1, 1 }, std::pair { 65, 25 } })
        EXPECT_TRUE (pixelIs (image, x, y, corner)) << "corner";
    // Mid-left, mid-right, top centre, and (7, 0) on the top edge just past where a size-7 corner
    // ends. Every face shape, including none, must show the face colour at these points.
    for (const auto [x, y] : { std::pair { 2, 13 }, std::pair { 64, 13 }, std::pair { 33, 1 }, std::pair { 7, 0 } })
        EXPECT_TRUE (pixelIs (image, x, y, face)) << "face";

    // The text must sit on that face at the case's font height, colour and opacity.
    EXPECT_TRUE (test::blockTextIs (image, face, buttonCase.fontHeight, buttonCase.textColour, buttonCase.opacity));
}

// Style plus state gives each instance a distinct, purely alphanumeric name, as gtest requires.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, TextButtonStyle, testing::ValuesIn (buttonCases()),
                          [] (const auto& info) { return std::string (info.param.style) + info.param.state.name; });

// The brightest ink of a component's area, channel by channel.
juce::Colour brightestInk (const juce::Image& image, juce::Rectangle<int> area)
{
    // Each channel is maximised on its own, so the result need not be any single pixel's colour.
    // An empty area gives black.
    juce::uint8 r = 0, g = 0, b = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r = juce::jmax (r, c.getRed());
            g = juce::jmax (g, c.getGreen());
            b = juce::jmax (b, c.getBlue());
        }

    return juce::Colour (r, g, b);
}

// Part of the top band and the memory row as the main window builds them: "Load Track"
// enabled, "Export Track" disabled before a track is loaded, memory "A" lit, "B" not, and
// "Bypass" switched on.
TEST (ButtonComponent, MenuAndMemoryButtonsDrawThroughTheirStyles)
{
    // The styles are declared before the buttons, so they are destroyed after them. JUCE asserts
    // when a look-and-feel is deleted while a component still uses it.
    MainMenuButtonLookAndFeel menuStyle;
    MemoryButtonLookAndFeel memoryStyle;
    BypassButtonLookAndFeel bypassStyle;
    juce::TextButton loadTrack ("Load Track"), exportTrack ("Export Track"), memoryA ("A"), memoryB ("B"), bypass ("Bypass");

    loadTrack.setLookAndFeel (&menuStyle);
    // Every button sits at the origin because each one is snapshotted on its own.
    loadTrack.setBounds (0, 0, 85, 27);
    exportTrack.setLookAndFeel (&menuStyle);
    exportTrack.setBounds (0, 0, 93, 27);
    // Disabled, so its text should come out dim.
    exportTrack.setEnabled (false);
    for (auto* memory : { &memoryA, &memoryB })
    {
        memory->setLookAndFeel (&memoryStyle);
        memory->setBounds (0, 0, 67, 27);
    }
    // A toggled-on memory button draws its text brighter than memoryB, which stays off.
    memoryA.setToggleState (true, juce::dontSendNotification);
    bypass.setLookAndFeel (&bypassStyle);
    bypass.setBounds (0, 0, 67, 27);
    bypass.setToggleState (true, juce::dontSendNotification);

    const auto menuFace = juce::Colour::fromString (MAIN_MENU_BACKGROUND_COLOUR);
    const auto memoryFace = juce::Colour::fromString (APP_BACKGROUND_COLOUR);
    // For one button: the face expected at its edges and a test on the brightest ink inside its
    // text.
    struct Expectation
    {
        juce::TextButton& button;
        juce::Colour face;
        std::function<bool (juce::Colour)> inkIsRight;
    };
    // Red-channel ranges separate bright text from the dimmer disabled and unlit text. Bypass also
    // needs low blue, which singles out its red ink.
    const Expectation expectations[] = {
        { loadTrack, menuFace, [] (juce::Colour ink) { return ink.getRed() > 0xd0; } },
        { exportTrack, menuFace, [] (juce::Colour ink) { return ink.getRed() <= 0x5b && ink.getRed() > 0x40; } },
        { memoryA, memoryFace, [] (juce::Colour ink) { return ink.getRed() > 0xd0 && ink.getBlue() > 0xd0; } },
        { memoryB, memoryFace, [] (juce::Colour ink) { return ink.getRed() <= 0x7f && ink.getRed() > 0x50; } },
        { bypass, memoryFace, [] (juce::Colour ink) { return ink.getRed() > 0xd0 && ink.getBlue() < 0x60; } },
    };

    for (const auto& expected : expectations)
    {
        const auto name = expected.button.getButtonText();
        SCOPED_TRACE (name);
        const auto image = test::snapshotOverBackdrop (expected.button);
        test::saveImageIfRequested (image, "button-component-" + name.removeCharacters (" "));

        const auto bounds = image.getBounds();
        // Both far corners must be face, since these styles fill the whole button.
        EXPECT_TRUE (pixelIs (image, 0, 0, expected.face));
        EXPECT_TRUE (pixelIs (image, bounds.getRight() - 1, bounds.getBottom() - 1, expected.face));

        const auto ink = test::inkBounds (image, bounds, expected.face);
        // The text is centred horizontally to within a pixel and stays at least two pixels clear
        // of the top and bottom edges.
        EXPECT_NEAR (ink.getCentreX(), bounds.getCentreX(), 1);
        EXPECT_TRUE (bounds.reduced (0, 2).contains (ink)) << ink.toString();
        EXPECT_TRUE (expected.inkIsRight (brightestInk (image, ink))) << brightestInk (image, ink).toString();
    }
}

} // namespace
} // namespace tavrel
