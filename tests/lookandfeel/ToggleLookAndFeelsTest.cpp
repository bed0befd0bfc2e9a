/*
 * Tests the toggle segment styles that make up a row of buttons, and the filter switch, over every
 * pairing of style and button state. Each SegmentStyle pairs a factory for a fresh style with the
 * ends it rounds and whether it dims when disabled, and the tests also use that flag to choose the
 * expected font size. drawButtonDirect renders a style's background and text for one state. Corner
 * and face pixels are then checked against colours blended over the backdrop, and blockTextIs
 * checks the text. The last test lays real buttons out as a row and checks the joins between them.
 */
#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "lookandfeel/ToggleLookAndFeels.h"
#include "support/MessageLoop.h"

#include <functional>
#include <memory>

namespace tavrel
{
namespace
{

using test::backdrop;
using test::ButtonState;
using test::pixelIs;

struct SegmentStyle
{
    const char* name;
    // A factory rather than an instance, so each test case draws with a fresh style.
    std::function<std::unique_ptr<juce::LookAndFeel_V4>()> make;
    bool roundLeft;
    bool roundRight;
    // Also sets the font size the tests expect: 13.5 at height 22 for row segments, 11.5 for the
    // filter switch.
    bool dimsWhenDisabled;
};

void PrintTo (const SegmentStyle& style, std::ostream* os)
{
    *os << style.name;
}

// The filter switch rounds only its left end and does not dim when disabled.
const SegmentStyle segmentStyles[] = {
    { "Left", [] { return std::make_unique<LeftToggleButtonLookAndFeel>(); }, true, false, true },
    { "Middle", [] { return std::make_unique<ToggleButtonLookAndFeel>(); }, false, false, true },
    { "Right", [] { return std::make_unique<RightToggleButtonLookAndFeel>(); }, false, true, true },
    { "FilterSwitch", [] { return std::make_unique<ParametricEnableButtonLookAndFeel>(); }, true, false, false },
};

// The colours a compressor-on row gets from its owner.
const auto offBackground = juce::Colour::fromString (TOGGLE_BUTTON_OFF_BACKGROUND_COLOR);
const auto onBackground = juce::Colour::fromString (LIGHT_BLUE_COLOUR);
const auto offText = juce::Colour::fromString (TOGGLE_BUTTON_OFF_TEXT_COLOR);
const auto onText = juce::Colours::white;

// The off colours are shared by every test; callers choose only the on colours.
void setRowColours (juce::TextButton& button, juce::Colour onBackgroundColour, juce::Colour onTextColour)
{
    button.setColour (juce::TextButton::buttonColourId, offBackground);
    button.setColour (juce::TextButton::buttonOnColourId, onBackgroundColour);
    button.setColour (juce::TextButton::textColourOffId, offText);
    button.setColour (juce::TextButton::textColourOnId, onTextColour);
}

// No expected colour depends on the highlighted or down flags, so a style must draw the same face
// whether or not the button is highlighted or pressed; DisabledOn pairs the highlight with a
// disabled button.
const ButtonState segmentStates[] = {
    { "Off", true, false, false, false },
    { "On", true, true, false, false },
    { "OffHighlightedDown", true, false, true, true },
    { "OnHighlighted", true, true, true, false },
    { "DisabledOff", false, false, false, false },
    { "DisabledOn", false, true, true, false },
};

class Segment : public testing::TestWithParam<std::tuple<SegmentStyle, ButtonState>>
{
};

TEST_P (Segment, TakesItsColoursFromTheButtonAndDimsOnlyWhenARowSegmentIsDisabled)
{
    const auto& [segment, state] = GetParam();
    const auto style = segment.make();
    // The label is the block character that blockTextIs needs.
    juce::TextButton button (test::blockText);
    setRowColours (button, onBackground, onText);
    button.setSize (50, 22);

    const auto image = test::drawButtonDirect (*style, button, state);
    test::saveImageIfRequested (image, juce::String ("toggle-") + segment.name + "-" + state.name);

    // Only row segments dim: a disabled Left, Middle or Right segment is expected at 0.75 opacity,
    // a disabled FilterSwitch at full opacity.
    const float opacity = segment.dimsWhenDisabled && ! state.enabled ? 0.75f : 1.0f;
    // The expected face is the on or off colour, at that opacity, over the backdrop.
    const auto background = test::blend (backdrop, state.on ? onBackground : offBackground, opacity);
    const float fontHeight = segment.dimsWhenDisabled ? 13.5f : 11.5f;

    // Mid-height points 2 pixels in from each end, clear of any rounding.
    EXPECT_TRUE (pixelIs (image, 2, 11, background));
    EXPECT_TRUE (pixelIs (image, 47, 11, background));
    // At a rounded end the outermost corner pixels stay backdrop; at a square end they show the
    // face.
    EXPECT_TRUE (pixelIs (image, 0, 0, segment.roundLeft ? backdrop : background)) << "top left";
    EXPECT_TRUE (pixelIs (image, 0, 21, segment.roundLeft ? backdrop : background)) << "bottom left";
    EXPECT_TRUE (pixelIs (image, 49, 0, segment.roundRight ? backdrop : background)) << "top right";
    EXPECT_TRUE (pixelIs (image, 49, 21, segment.roundRight ? backdrop : background)) << "bottom right";
    // (1, 1) and (48, 20) still fall outside a corner of size 7, while (7, 0) lies where the
    // straight top edge begins.
    EXPECT_TRUE (pixelIs (image, 1, 1, segment.roundLeft ? backdrop : background)) << "corner size 7";
    EXPECT_TRUE (pixelIs (image, 48, 20, segment.roundRight ? backdrop : background)) << "corner size 7";
    EXPECT_TRUE (pixelIs (image, 7, 0, background)) << "corner size 7";
    EXPECT_TRUE (test::blockTextIs (image, background, fontHeight, state.on ? onText : offText, opacity));
}

// 4 styles by 6 states make 24 cases, each named by joining the two names, such as LeftOff or
// FilterSwitchDisabledOn.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, Segment,
                          testing::Combine (testing::ValuesIn (segmentStyles), testing::ValuesIn (segmentStates)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).name) + std::get<1> (info.param).name;
                          });

struct FontCase
{
    int buttonHeight;
    float segmentFont;
    float filterSwitchFont;
};

TEST (Segment, TextSizeFollowsTheButtonHeightExceptOnFilterSwitches)
{
    // Row segments move from 11.5 to 13.5 between heights 21 and 22; the filter switch stays at
    // 11.5 at every height.
    const FontCase cases[] = { { 22, 13.5f, 11.5f }, { 21, 11.5f, 11.5f }, { 18, 11.5f, 11.5f }, { 30, 13.5f, 11.5f } };

    for (const auto& segment : segmentStyles)
        for (const auto& fontCase : cases)
        {
            SCOPED_TRACE (juce::String (segment.name) + " " + juce::String (fontCase.buttonHeight) + " high");
            const auto style = segment.make();
            juce::TextButton button (test::blockText);
            setRowColours (button, onBackground, onText);
            button.setSize (50, fontCase.buttonHeight);

            // segmentStates[0] is the enabled Off state, so the text is offText over an undimmed
            // offBackground.
            const auto image = test::drawButtonDirect (*style, button, segmentStates[0]);
            EXPECT_TRUE (test::blockTextIs (image, offBackground,
                                            segment.dimsWhenDisabled ? fontCase.segmentFont : fontCase.filterSwitchFont,
                                            offText));
        }
}

// The limiter mode row as the main window builds it ("Off" lit; 50 x 18 buttons 52 pixels
// apart), and the high-pass switch beside it.
TEST (ToggleComponent, RowReadsAsOneBarRoundedAtItsOuterEnds)
{
    LeftToggleButtonLookAndFeel leftStyle;
    ToggleButtonLookAndFeel middleStyle;
    RightToggleButtonLookAndFeel rightStyle;
    juce::Component row;
    juce::TextButton off ("Off"), soft ("Soft"), hard ("Hard"), dual ("Dual");
    juce::TextButton* buttons[] = { &off, &soft, &hard, &dual };
    // The two inner buttons share one middle style object.
    juce::LookAndFeel* styles[] = { &leftStyle, &middleStyle, &middleStyle, &rightStyle };

    for (int i = 0; i < 4; ++i)
    {
        row.addAndMakeVisible (*buttons[i]);
        buttons[i]->setLookAndFeel (styles[i]);
        setRowColours (*buttons[i], juce::Colour::fromString (LIGHT_PURPLE_COLOUR), juce::Colours::white);
        // Buttons 50 wide at steps of 52 leave two-pixel gaps: Off at 0, Soft at 52, Hard at 104
        // and Dual at 156, so the row ends at 206.
        buttons[i]->setBounds (52 * i, 0, 50, 18);
    }
    // Off alone takes the lit colours, replacing the purple on colour set in the loop.
    off.setColour (juce::TextButton::buttonOnColourId, juce::Colour::fromString (TOGGLE_BUTTON_ON_BACKGROUND_COLOR));
    off.setColour (juce::TextButton::textColourOnId, juce::Colour::fromString (TOGGLE_BUTTON_ON_TEXT_COLOR));
    off.setToggleState (true, juce::dontSendNotification);
    row.setSize (206, 18);

    const auto image = test::snapshotOverBackdrop (row);
    test::saveImageIfRequested (image, "toggle-component-limiter-row");

    const auto lit = juce::Colour::fromString (TOGGLE_BUTTON_ON_BACKGROUND_COLOR);
    EXPECT_TRUE (pixelIs (image, 0, 0, backdrop)) << "rounded outer left end";
    // (205, 17) is Dual's bottom-right pixel.
    EXPECT_TRUE (pixelIs (image, 205, 17, backdrop)) << "rounded outer right end";
    // (49, 0) is Off's last column and (52, 0) Soft's first; (153, 17) is Hard's last column and
    // (156, 17) Dual's first; square inner corners keep the face colour there.
    EXPECT_TRUE (pixelIs (image, 49, 0, lit)) << "square join";
    EXPECT_TRUE (pixelIs (image, 52, 0, offBackground)) << "square join";
    EXPECT_TRUE (pixelIs (image, 153, 17, offBackground)) << "square join";
    EXPECT_TRUE (pixelIs (image, 156, 17, offBackground)) << "square join";

    for (int i = 0; i < 4; ++i)
    {
        // Looks for text ink 8 pixels in from both ends of each button, against that button's own
        // face; Off's face is the lit colour.
        const auto ink = test::inkBounds (image, buttons[i]->getBounds().reduced (8, 0), i == 0 ? lit : offBackground);
        EXPECT_FALSE (ink.isEmpty());
        // The ink must be centred within one pixel of the button's centre, so each label sits
        // centred across its button.
        EXPECT_NEAR (ink.getCentreX(), buttons[i]->getBounds().getCentreX(), 1) << buttons[i]->getButtonText();
    }

    ParametricEnableButtonLookAndFeel switchStyle;
    juce::TextButton highPass ("On");
    highPass.setLookAndFeel (&switchStyle);
    highPass.setColour (juce::TextButton::buttonColourId, juce::Colour::fromString (PARAMETRIC_OFF_BACKGROUND_COLOUR));
    highPass.setColour (juce::TextButton::buttonOnColourId, juce::Colour::fromString (YELLOW_COLOUR));
    highPass.setColour (juce::TextButton::textColourOffId, juce::Colour::fromString (PARAMETRIC_OFF_TEXT_COLOUR));
    // Both text colours are the off text colour, so only the background marks the switch as on.
    highPass.setColour (juce::TextButton::textColourOnId, juce::Colour::fromString (PARAMETRIC_OFF_TEXT_COLOUR));
    highPass.setToggleState (true, juce::dontSendNotification);
    highPass.setBounds (0, 0, 50, 18);
    const auto switchImage = test::snapshotOverBackdrop (highPass);
    test::saveImageIfRequested (switchImage, "toggle-component-high-pass-switch");
    // The switch is rounded at its left end, while its top-right pixel shows the yellow on colour,
    // so the right end is square.
    EXPECT_TRUE (pixelIs (switchImage, 0, 0, backdrop));
    EXPECT_TRUE (pixelIs (switchImage, 49, 0, juce::Colour::fromString (YELLOW_COLOUR)));
}

} // namespace
} // namespace tavrel
