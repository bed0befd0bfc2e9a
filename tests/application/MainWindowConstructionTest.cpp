// The main window as construction leaves it: every control's text, range, value, enabled and
// toggle state, look-and-feel and bounds, read from the live component; the overlays' stacking;
// the device facts and the meters at rest; which controls pass their mouse moves on.

#include "lookandfeel/Colours.h"
#include "support/FakePlatform.h"
#include "support/MainComponentHarness.h"

#include <typeinfo>

namespace tavrel
{
namespace
{

using test::MainComponentHarness;

// One button's expected state as construction leaves it, found by component ID. The look is
// compared as a dynamic type through typeid. An empty bounds means the button is never placed, as
// for the Defaults and Clipboard memory buttons.
struct ButtonRow
{
    const char* id;
    const char* text;
    bool enabled;
    bool toggled;
    // A reference is enough, because typeid yields a std::type_info with static storage duration,
    // so it outlives the table.
    const std::type_info& look;
    juce::Rectangle<int> bounds;
};

TEST (MainWindowConstruction, ButtonsStartAsBuilt)
{
    // Declared before the harness, so the fake platform is built first and torn down last, around
    // everything the component does.
    test::FakePlatform platform;
    MainComponentHarness h;

    // IDs ending in a bracketed name are members of an array indexed by that enumerator. Only
    // memory A, compressor Off, the Default attack and release, and limiter Off start lit. Export,
    // analyze, the three transport buttons and the whole attack and release rows start disabled,
    // while the rest are enabled.
    const ButtonRow rows[] = {
        { "loadTrackButton", "Load Track", true, false, typeid (MainMenuButtonLookAndFeel), { 581, 5, 85, 27 } },
        { "exportTrackButton", "Export Track", false, false, typeid (MainMenuButtonLookAndFeel), { 695, 5, 93, 27 } },
        { "analyzeButton", "Analyze", false, false, typeid (MainMenuButtonLookAndFeel), { 817, 5, 67, 27 } },
        { "settingsButton", "Settings", true, false, typeid (MainMenuButtonLookAndFeel), { 913, 5, 67, 27 } },
        { "playButton", "", false, false, typeid (PlayLookAndFeel), { 29, 60, 23, 23 } },
        { "pauseButton", "", false, false, typeid (PauseLookAndFeel), { 60, 60, 23, 23 } },
        { "stopButton", "", false, false, typeid (StopLookAndFeel), { 91, 60, 23, 23 } },
        { "memoryLoadButton", "Load", true, false, typeid (MemoryButtonLookAndFeel), { 19, 104, 43, 27 } },
        { "memorySaveButton", "Save", true, false, typeid (MemoryButtonLookAndFeel), { 62, 104, 43, 27 } },
        { "memoryButtons[Bypass]", "Bypass", true, false, typeid (BypassButtonLookAndFeel), { 172, 104, 67, 27 } },
        { "memoryButtons[MemoryA]", "A", true, true, typeid (MemoryButtonLookAndFeel), { 251, 104, 67, 27 } },
        { "memoryButtons[MemoryB]", "B", true, false, typeid (MemoryButtonLookAndFeel), { 318, 104, 67, 27 } },
        { "memoryButtons[MemoryC]", "C", true, false, typeid (MemoryButtonLookAndFeel), { 385, 104, 67, 27 } },
        { "memoryButtons[MemoryD]", "D", true, false, typeid (MemoryButtonLookAndFeel), { 452, 104, 67, 27 } },
        { "memoryButtons[MemoryE]", "E", true, false, typeid (MemoryButtonLookAndFeel), { 519, 104, 67, 27 } },
        { "memoryButtons[MemoryF]", "F", true, false, typeid (MemoryButtonLookAndFeel), { 586, 104, 67, 27 } },
        { "memoryButtons[Defaults]", "", true, false, typeid (MemoryButtonLookAndFeel), {} },
        { "memoryButtons[Clipboard]", "", true, false, typeid (MemoryButtonLookAndFeel), {} },
        { "memoryCopyButton", "Copy", true, false, typeid (MemoryButtonLookAndFeel), { 750, 104, 44, 27 } },
        { "memoryPasteButton", "Paste", true, false, typeid (MemoryButtonLookAndFeel), { 794, 104, 46, 27 } },
        { "memoryResetButton", "Reset", true, false, typeid (MemoryButtonLookAndFeel), { 840, 104, 47, 27 } },
        { "memoryResetAllButton", "Reset All", true, false, typeid (MemoryButtonLookAndFeel), { 920, 104, 60, 27 } },
        { "highPassEnableButton", "Off", true, false, typeid (ParametricEnableButtonLookAndFeel), { 93, 160, 50, 18 } },
        { "parametricEnableButton[0]", "Off", true, false, typeid (ParametricEnableButtonLookAndFeel), { 264, 160, 50, 18 } },
        { "parametricEnableButton[1]", "Off", true, false, typeid (ParametricEnableButtonLookAndFeel), { 538, 160, 50, 18 } },
        { "compressorModeButtons[CompressorOff]", "Off", true, true, typeid (LeftToggleButtonLookAndFeel), { 38, 260, 50, 22 } },
        { "compressorModeButtons[CompressorLow]", "Low", true, false, typeid (ToggleButtonLookAndFeel), { 90, 260, 50, 22 } },
        { "compressorModeButtons[CompressorMedium]", "Med", true, false, typeid (ToggleButtonLookAndFeel), { 142, 260, 50, 22 } },
        { "compressorModeButtons[CompressorHigh]", "High", true, false, typeid (RightToggleButtonLookAndFeel), { 194, 260, 50, 22 } },
        { "compressorAttackButtons[AttackTight]", "Tight", false, false, typeid (LeftToggleButtonLookAndFeel), { 39, 312, 67, 18 } },
        { "compressorAttackButtons[AttackDefault]", "Default", false, true, typeid (ToggleButtonLookAndFeel), { 108, 312, 67, 18 } },
        { "compressorAttackButtons[AttackTransparent]", "Transparent", false, false, typeid (RightToggleButtonLookAndFeel), { 177, 312, 67, 18 } },
        { "compressorReleaseButtons[ReleaseFast]", "Fast", false, false, typeid (LeftToggleButtonLookAndFeel), { 40, 360, 67, 18 } },
        { "compressorReleaseButtons[ReleaseDefault]", "Default", false, true, typeid (ToggleButtonLookAndFeel), { 109, 360, 67, 18 } },
        { "compressorReleaseButtons[ReleaseSlow]", "Slow", false, false, typeid (RightToggleButtonLookAndFeel), { 178, 360, 67, 18 } },
        { "limiterModeButtons[LimiterOff]", "Off", true, true, typeid (LeftToggleButtonLookAndFeel), { 581, 360, 50, 18 } },
        { "limiterModeButtons[LimiterSoft]", "Soft", true, false, typeid (ToggleButtonLookAndFeel), { 633, 360, 50, 18 } },
        { "limiterModeButtons[LimiterHard]", "Hard", true, false, typeid (ToggleButtonLookAndFeel), { 685, 360, 50, 18 } },
        { "limiterModeButtons[LimiterDual]", "Dual", true, false, typeid (RightToggleButtonLookAndFeel), { 737, 360, 50, 18 } },
    };

    // Each row is checked under a SCOPED_TRACE of its ID, so any failure names the button it came
    // from.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& button = h.find<juce::TextButton> (row.id);
        EXPECT_EQ (button.getButtonText(), row.text);
        EXPECT_EQ (button.isEnabled(), row.enabled);
        EXPECT_EQ (button.getToggleState(), row.toggled);
        EXPECT_FALSE (button.getClickingTogglesState()) << "only code lights a button";
        // Radio group 0 means no framework radio group, so whichever button of a mode row is lit
        // comes from the component's own code.
        EXPECT_EQ (button.getRadioGroupId(), 0);
        // typeid of the reference gives the look-and-feel's dynamic type, so even a subclass of
        // the expected class would fail.
        EXPECT_EQ (typeid (button.getLookAndFeel()), row.look);
        EXPECT_EQ (button.getBounds(), row.bounds);
        // A click handler is expected unless the button is both textless and drawn with
        // MemoryButtonLookAndFeel. Traced through the table, that leaves out only Defaults and
        // Clipboard. Play, pause and stop are textless but have their own looks, so they need one.
        EXPECT_EQ (button.onClick != nullptr, juce::String (row.text).isNotEmpty() || row.look != typeid (MemoryButtonLookAndFeel));
    }
}

TEST (MainWindowConstruction, ButtonColoursFollowTheirSection)
{
    test::FakePlatform platform;
    MainComponentHarness h;

    // Each row gives the colour strings for background off and on and text off and on, turned into
    // colours by colourOf. The high-pass and parametric enable buttons keep one text colour for
    // both states. Compressor High and limiter Dual light in their own accent colour, with the
    // string given as their lit text.
    const struct { const char* id; juce::String off, on, textOff, textOn; } rows[] = {
        { "highPassEnableButton", PARAMETRIC_OFF_BACKGROUND_COLOUR, YELLOW_COLOUR, PARAMETRIC_OFF_TEXT_COLOUR, PARAMETRIC_OFF_TEXT_COLOUR },
        { "parametricEnableButton[0]", PARAMETRIC_OFF_BACKGROUND_COLOUR, SEAFOAM_COLOUR, PARAMETRIC_OFF_TEXT_COLOUR, PARAMETRIC_OFF_TEXT_COLOUR },
        { "parametricEnableButton[1]", PARAMETRIC_OFF_BACKGROUND_COLOUR, PINK_COLOUR, PARAMETRIC_OFF_TEXT_COLOUR, PARAMETRIC_OFF_TEXT_COLOUR },
        { "compressorModeButtons[CompressorOff]", TOGGLE_BUTTON_OFF_BACKGROUND_COLOR, TOGGLE_BUTTON_ON_BACKGROUND_COLOR,
          TOGGLE_BUTTON_OFF_TEXT_COLOR, TOGGLE_BUTTON_ON_TEXT_COLOR },
        { "compressorModeButtons[CompressorHigh]", TOGGLE_BUTTON_OFF_BACKGROUND_COLOR, LIGHT_BLUE_COLOUR, TOGGLE_BUTTON_OFF_TEXT_COLOR, "FFFFFFFF" },
        { "compressorAttackButtons[AttackDefault]", TOGGLE_BUTTON_OFF_BACKGROUND_COLOR, TOGGLE_BUTTON_ON_BACKGROUND_COLOR,
          TOGGLE_BUTTON_OFF_TEXT_COLOR, TOGGLE_BUTTON_ON_TEXT_COLOR },
        { "compressorReleaseButtons[ReleaseSlow]", TOGGLE_BUTTON_OFF_BACKGROUND_COLOR, TOGGLE_BUTTON_ON_BACKGROUND_COLOR,
          TOGGLE_BUTTON_OFF_TEXT_COLOR, TOGGLE_BUTTON_ON_TEXT_COLOR },
        { "limiterModeButtons[LimiterOff]", TOGGLE_BUTTON_OFF_BACKGROUND_COLOR, TOGGLE_BUTTON_ON_BACKGROUND_COLOR,
          TOGGLE_BUTTON_OFF_TEXT_COLOR, TOGGLE_BUTTON_ON_TEXT_COLOR },
        { "limiterModeButtons[LimiterDual]", TOGGLE_BUTTON_OFF_BACKGROUND_COLOR, LIGHT_PURPLE_COLOUR, TOGGLE_BUTTON_OFF_TEXT_COLOR, "FFFFFFFF" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& button = h.find<juce::TextButton> (row.id);
        // findColour returns the button's own colour for the ID or the one it inherits, so set and
        // inherited colours are compared alike.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), colourOf (row.off));
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), colourOf (row.on));
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), colourOf (row.textOff));
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), colourOf (row.textOn));
    }

    // The stop button's background colour resolves to the framework's named grey.
    EXPECT_EQ (h.find<juce::TextButton> ("stopButton").findColour (juce::TextButton::buttonColourId), juce::Colours::grey);
}

// One rotary knob's expected state, found by component ID. The value is both the starting value
// and the one whose text is checked against shownText.
struct KnobRow
{
    const char* id;
    double minimum, maximum, step, value;
    bool enabled;
    const std::type_info& look;
    const char* accent;     // the value box's selection colour, alpha 0x59
    bool valueArc;          // fill colour = accent and a 270-degree sweep
    const char* shownText;
    juce::Rectangle<int> bounds;
};

TEST (MainWindowConstruction, KnobsStartAsBuilt)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    constexpr float pi = juce::MathConstants<float>::pi;

    // The soft threshold, limiter release and hard ceiling knobs start disabled and use the tiny
    // look; every other knob starts enabled. Only the master volume, sub-bass and stereo width
    // knobs have a value arc, so only they set a fill colour. The four graphic equalizer knobs
    // share one range of -6 to 6.
    const KnobRow rows[] = {
        { "masterVolumeSlider", -18.0, 18.0, 0.1, 0.0, true, typeid (GiantSliderLookAndFeel), "FFFF3535", true, "0.0", { 354, 254, 131, 138 } },
        { "softThresholdSlider", -8.0, 0.0, 0.1, -4.0, false, typeid (TinySliderLookAndFeel), "FF00A892", false, "-4.0", { 581, 280, 55, 70 } },
        { "limiterReleaseSlider", 1.0, 15.0, 1.0, 8.0, false, typeid (TinySliderLookAndFeel), "FF00A892", false, "8", { 656, 280, 55, 70 } },
        { "hardCeilingSlider", -2.0, 0.0, 0.1, -1.0, false, typeid (TinySliderLookAndFeel), "FF00A892", false, "-1.0", { 731, 280, 55, 70 } },
        { "subBassSlider", -9.0, 9.0, 0.1, 0.0, true, typeid (LargeSliderLookAndFeel), "FF358CFF", true, "0.0", { 36, 459, 109, 113 } },
        { "graphicEqualizerSliders[0]", -6.0, 6.0, 0.1, 0.0, true, typeid (MediumSliderLookAndFeel), "FFB1B1B1", false, "0.0", { 237, 471, 77, 86 } },
        { "graphicEqualizerSliders[1]", -6.0, 6.0, 0.1, 0.0, true, typeid (MediumSliderLookAndFeel), "FFB1B1B1", false, "0.0", { 332, 471, 77, 86 } },
        { "graphicEqualizerSliders[2]", -6.0, 6.0, 0.1, 0.0, true, typeid (MediumSliderLookAndFeel), "FFB1B1B1", false, "0.0", { 427, 471, 77, 86 } },
        { "graphicEqualizerSliders[3]", -6.0, 6.0, 0.1, 0.0, true, typeid (MediumSliderLookAndFeel), "FFB1B1B1", false, "0.0", { 522, 471, 77, 86 } },
        { "stereoWidthSlider", -9.0, 9.0, 0.1, 0.0, true, typeid (LargeSliderLookAndFeel), "FF7C35FF", true, "0.0", { 691, 459, 109, 113 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& knob = h.find<juce::Slider> (row.id);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::Rotary);
        EXPECT_EQ (knob.getMinimum(), row.minimum);
        EXPECT_EQ (knob.getMaximum(), row.maximum);
        EXPECT_EQ (knob.getInterval(), row.step);
        EXPECT_EQ (knob.getValue(), row.value);
        // The shown text takes its decimal places from the interval. A step of 1.0 turns 8 into
        // "8", while a step of 0.1 turns -4 into "-4.0".
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), row.shownText);
        EXPECT_EQ (knob.isEnabled(), row.enabled);
        EXPECT_EQ (typeid (knob.getLookAndFeel()), row.look);
        EXPECT_EQ (knob.getBounds(), row.bounds);

        // Every knob shares one value-box layout: below the knob, editable, 60 by 20.
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.getTextBoxWidth(), 60);
        EXPECT_EQ (knob.getTextBoxHeight(), 20);
        // A fully transparent outline, so the value box draws no border.
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId), colourOf (LABEL_COLOUR));
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxHighlightColourId), colourOf (row.accent).withAlpha ((juce::uint8) 0x59));

        const auto rotary = knob.getRotaryParameters();
        // Arc knobs sweep from 1.25π to 2.75π, that is 1.5π or 270 degrees. The rest sweep from
        // 1.2π to 2.8π, that is 1.6π or 288 degrees.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, row.valueArc ? 1.25f * pi : 1.2f * pi);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, row.valueArc ? 2.75f * pi : 2.8f * pi);
        EXPECT_TRUE (rotary.stopAtEnd);
        // isColourSpecified tells a colour set on the knob itself from one it would inherit. Knobs
        // without an arc must therefore set no fill colour at all.
        EXPECT_EQ (knob.isColourSpecified (juce::Slider::rotarySliderFillColourId), row.valueArc);

        if (row.valueArc)
            EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderFillColourId), colourOf (row.accent));
    }

    // The seek bar is a plain horizontal slider over 0 to 1 with no text box. Its interval of 0
    // makes it continuous.
    auto& seekBar = h.find<juce::Slider> ("seekBar");
    EXPECT_EQ (seekBar.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (seekBar.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (seekBar.getInterval(), 0.0);
    EXPECT_EQ (seekBar.getValue(), 0.0);
    EXPECT_FALSE (seekBar.isEnabled());
    EXPECT_EQ (seekBar.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (typeid (seekBar.getLookAndFeel()), typeid (SeekBarLookAndFeel));
    EXPECT_EQ (seekBar.getBounds(), juce::Rectangle<int> (127, 62, 773, 22));
    // Both drag callbacks must be set, so the component hears when the user grabs the bar and when
    // they let go.
    EXPECT_TRUE (seekBar.onDragStart != nullptr && seekBar.onDragEnd != nullptr);
}

// One label's expected state, found by component ID. The colour is held as a juce::Colour rather
// than a string, so rows can use a default label's colour.
struct LabelRow
{
    const char* id;
    const char* text;
    bool enabled;
    bool editable;          // on a single click, not a double click, kept on focus loss
    const char* fontName;   // nullptr: the framework's default typeface
    float fontHeight;
    bool bold;
    juce::Colour textColour;
    juce::Justification justification;
    juce::Rectangle<int> bounds;
};

TEST (MainWindowConstruction, LabelsStartAsBuilt)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    const auto grey = colourOf (LABEL_COLOUR);
    const auto white = juce::Colours::white;
    const auto centred = juce::Justification (juce::Justification::centred);
    const auto left = juce::Justification (juce::Justification::centredLeft);

    // The status and device labels expect whatever text colour a freshly built Label finds, so
    // they set none of their own. Of the value labels, the high-pass and parametric ones start
    // disabled. The sub-bass and crossover ones start enabled and use the default typeface.
    const LabelRow rows[] = {
        { "statusLabel", "Drag & drop an audio file to begin", true, false, "Arial", 16.0f, true, juce::Label().findColour (juce::Label::textColourId), left, { 28, 8, 500, 20 } },
        { "deviceLabel", "", true, false, "Arial", 13.0f, false, juce::Label().findColour (juce::Label::textColourId), left, { 28, 28, 500, 16 } },
        { "timeLabel", "00:00:000", true, false, "Arial", 14.0f, false, grey, left, { 912, 62, 70, 20 } },
        { "highPassFrequencyLabel", "20 Hz", false, true, "Arial", 11.5f, false, white, centred, { 145, 160, 50, 18 } },
        { "parametricGainLabel[0]", "-2.5 dB", false, true, "Arial", 11.5f, false, white, centred, { 316, 160, 50, 18 } },
        { "parametricFrequencyLabel[0]", "160 Hz", false, true, "Arial", 11.5f, false, white, centred, { 368, 160, 50, 18 } },
        { "parametricQLabel[0]", "1.2", false, true, "Arial", 11.5f, false, white, centred, { 420, 160, 50, 18 } },
        { "parametricGainLabel[1]", "2.5 dB", false, true, "Arial", 11.5f, false, white, centred, { 590, 160, 50, 18 } },
        { "parametricFrequencyLabel[1]", "8.5 kHz", false, true, "Arial", 11.5f, false, white, centred, { 642, 160, 50, 18 } },
        { "parametricQLabel[1]", "0.5", false, true, "Arial", 11.5f, false, white, centred, { 694, 160, 50, 18 } },
        { "subBassFrequencyLabel", "50 Hz", true, true, nullptr, 12.0f, false, grey, centred, { 63, 578, 57, 16 } },
        { "crossoverFrequencyLabels[0]", "120 Hz", true, true, nullptr, 12.0f, false, grey, centred, { 295, 576, 57, 16 } },
        { "crossoverFrequencyLabels[1]", "2.5 kHz", true, true, nullptr, 12.0f, false, grey, centred, { 390, 576, 57, 16 } },
        { "crossoverFrequencyLabels[2]", "8.5 kHz", true, true, nullptr, 12.0f, false, grey, centred, { 484, 576, 57, 16 } },
        { "masterVolumeLabel", "Master Volume", true, false, "Arial", 15.0f, false, grey, centred, { 370, 228, 97, 15 } },
        { "softThresholdLabel", "Soft Threshold", true, false, "Arial", 13.0f, false, grey, centred, { 565, 259, 87, 12 } },
        { "limiterReleaseLabel", "Release", true, false, "Arial", 13.0f, false, grey, centred, { 649, 259, 68, 12 } },
        { "hardCeilingLabel", "Hard Limit", true, false, "Arial", 13.0f, false, grey, centred, { 718, 259, 82, 12 } },
        { "subBassLabel", "Sub-Bass", true, false, "Arial", 15.0f, false, grey, centred, { 46, 437, 87, 15 } },
        { "graphicEqualizerLabels[0]", "Low", true, false, "Arial", 15.0f, false, grey, centred, { 247, 449, 56, 15 } },
        { "graphicEqualizerLabels[1]", "Mid", true, false, "Arial", 15.0f, false, grey, centred, { 342, 449, 56, 15 } },
        { "graphicEqualizerLabels[2]", "High", true, false, "Arial", 15.0f, false, grey, centred, { 437, 449, 56, 15 } },
        { "graphicEqualizerLabels[3]", "Air", true, false, "Arial", 15.0f, false, grey, centred, { 532, 449, 56, 15 } },
        { "stereoWidthLabel", "Stereo Width", true, false, "Arial", 15.0f, false, grey, centred, { 701, 437, 88, 15 } },
        { "limiterTitleLabel", "Dual Mode / True Peak Limiter", true, false, "Arial", 15.0f, false, grey, centred, { 592, 233, 186, 15 } },
        { "compressorTitleLabel", "Multiband Dynamics / Compressor", true, false, "Arial", 15.0f, false, grey, centred, { 36, 232, 211, 15 } },
        { "attackTitleLabel", "Attack Mode", true, false, "Arial", 13.0f, false, grey, centred, { 41, 294, 201, 12 } },
        { "releaseTitleLabel", "Release Mode", true, false, "Arial", 13.0f, false, grey, centred, { 42, 342, 200, 12 } },
        { "highPassTitleLabel", "Highpass Filter", true, false, "Arial", 13.0f, false, grey, centred, { 93, 141, 102, 16 } },
        { "parametricTitleLabelA", "Parametric Equalizer A", true, false, "Arial", 13.0f, false, grey, centred, { 264, 141, 206, 16 } },
        { "parametricTitleLabelB", "Parametric Equalizer B", true, false, "Arial", 13.0f, false, grey, centred, { 538, 141, 206, 16 } },
        { "shortTermLoudnessLabel", "---", true, false, "Arial", 30.0f, false, white, centred, { 876, 184, 76, 31 } },
        { "truePeakLabel", "---", true, false, "Arial", 18.0f, false, white, centred, { 889, 161, 49, 17 } },
        { "helpLabel", "", true, false, nullptr, 14.0f, false, grey, juce::Justification::left, { 10, 612, 875, 16 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& label = h.find<juce::Label> (row.id);
        EXPECT_EQ (label.getText(), row.text);
        EXPECT_EQ (label.isEnabled(), row.enabled);
        EXPECT_EQ (label.isEditableOnSingleClick(), row.editable);
        EXPECT_FALSE (label.isEditableOnDoubleClick());
        EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
        // An onTextChange handler exists on exactly the editable labels, so each editable one has
        // something to take the typed value.
        EXPECT_EQ (label.onTextChange != nullptr, row.editable);
        EXPECT_EQ (label.getFont().getTypefaceName(), row.fontName != nullptr ? juce::String (row.fontName)
                                                                              : juce::Font::getDefaultSansSerifFontName());
        // Heights are compared with float tolerance, and only the status label is expected to be
        // bold.
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), row.fontHeight);
        EXPECT_EQ (label.getFont().isBold(), row.bold);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), row.textColour);
        EXPECT_EQ (label.getJustificationType(), row.justification);
        EXPECT_EQ (label.getBounds(), row.bounds);
        // Every label in the table is visible except the help label, which starts hidden.
        EXPECT_EQ (label.isVisible(), juce::String (row.id) != "helpLabel");
    }
}

TEST (MainWindowConstruction, ValueLabelsEditInTheirSectionsColours)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    const auto clear = juce::Colour (0x00000000);
    const auto background = colourOf (APP_BACKGROUND_COLOUR);

    // Value labels edit either on a clear background and outline or on the app background. The
    // clear rows are the high-pass and parametric ones.
    const struct { const char* id; juce::Colour editing; juce::String accent; } rows[] = {
        { "highPassFrequencyLabel", clear, YELLOW_COLOUR },
        { "parametricGainLabel[0]", clear, SEAFOAM_COLOUR },
        { "parametricQLabel[0]", clear, SEAFOAM_COLOUR },
        { "parametricFrequencyLabel[1]", clear, PINK_COLOUR },
        { "subBassFrequencyLabel", background, METER_PEAK_COLOUR },
        { "crossoverFrequencyLabels[2]", background, METER_PEAK_COLOUR },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& label = h.find<juce::Label> (row.id);
        EXPECT_EQ (label.findColour (juce::Label::backgroundWhenEditingColourId), row.editing);
        // In every row, the background and the outline while editing use the same colour.
        EXPECT_EQ (label.findColour (juce::Label::outlineWhenEditingColourId), row.editing);
        // At rest, every one of these labels has a background with alpha 0.
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getAlpha(), 0);

        // The editor takes the label's colours: the selection is the section's accent, translucent.
        label.setEnabled (true);
        // The label was enabled just above because several of these start disabled, and only an
        // enabled label is expected to open an editor, as the last check shows.
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        EXPECT_EQ (label.getCurrentTextEditor()->findColour (juce::TextEditor::highlightColourId),
                   colourOf (row.accent).withAlpha ((juce::uint8) 0x59));
        // hideEditor (true) discards what the editor holds, so the label keeps its built text for
        // the rows after it.
        label.hideEditor (true);
    }

    EXPECT_FALSE (h.openLabelEditor ("parametricQLabel[1]")) << "a disabled label opens no editor";
}

TEST (MainWindowConstruction, OverlaysLieHiddenAboveEveryControl)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    auto& component = h.component();

    // The component is 634 high, while the drop overlay's bounds are 767 high, so that overlay
    // reaches past the component's bottom edge.
    EXPECT_EQ (component.getWidth(), 1000);
    EXPECT_EQ (component.getHeight(), 634);

    auto& bypass = h.find<BypassScreen> ("bypassScreen");
    auto& drop = h.find<FileDragScreen> ("fileDragScreen");
    EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (9, 131, 818, 475));
    EXPECT_EQ (drop.getBounds(), juce::Rectangle<int> (0, 0, 1000, 767));

    for (auto* overlay : { static_cast<juce::Component*> (&bypass), static_cast<juce::Component*> (&drop) })
    {
        EXPECT_FALSE (overlay->isVisible());
        EXPECT_TRUE (overlay->isAlwaysOnTop());
    }

    // The drop veil lies above the bypass veil, and both above every control, although
    // controls were added after them.
    const int bypassIndex = component.getIndexOfChildComponent (&bypass);
    // Among siblings a higher child index paints on top, so the drop overlay's larger index puts
    // it above the bypass overlay.
    EXPECT_LT (bypassIndex, component.getIndexOfChildComponent (&drop));

    for (auto* child : component.getChildren())
        if (! child->isAlwaysOnTop())
            EXPECT_LT (component.getIndexOfChildComponent (child), bypassIndex) << child->getComponentID();
}

TEST (MainWindowConstruction, JobsStartIdleWithTheirTimersRunning)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    auto& analyzer = h.find<OfflineAnalyzer> ("offlineAnalyzer");
    auto& exporter = h.find<ExportTrack> ("exportTrack");

    // Both jobs are threads. Neither may be running until its button launches it, and a failure
    // prints the thread's name.
    for (auto* job : { static_cast<juce::Thread*> (&analyzer), static_cast<juce::Thread*> (&exporter) })
        EXPECT_FALSE (job->isThreadRunning()) << job->getThreadName();

    EXPECT_EQ (analyzer.getThreadName(), "Offline Analyzer Thread");
    EXPECT_EQ (exporter.getThreadName(), "Export Track Thread");
    // Both timers tick every 16 ms from construction, even though their threads are idle.
    EXPECT_EQ (analyzer.getTimerInterval(), 16);
    EXPECT_EQ (exporter.getTimerInterval(), 16);

    // The buttons that launch them wait for a track.
    EXPECT_FALSE (h.find<juce::Button> ("analyzeButton").isEnabled());
    EXPECT_FALSE (h.find<juce::Button> ("exportTrackButton").isEnabled());
}

TEST (MainWindowConstruction, StartsWithTheDeviceFactsAndMetersAtRest)
{
    test::FakePlatform platform;
    // The block size and rate checked below are read back from these harness options.
    MainComponentHarness h ({ false, false, 256, 48000.0 });
    auto& component = h.component();

    // The open device is the virtual device type's, read back through the component.
    EXPECT_EQ (component.getDeviceName(), VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (component.getDeviceSampleRate(), 48000.0);
    EXPECT_EQ (component.getDeviceBlockSize(), 256);
    // A track length of -1 and the NoTrack state stand for no track loaded.
    EXPECT_EQ (component.getTrackLengthSeconds(), -1.0);
    EXPECT_EQ (component.getTransportState(), MainContentComponent::NoTrack);
    // Memory A is the active memory at start, matching its lit button in the button table.
    EXPECT_EQ (component.getParameterState().activeMemory.load(), MemoryA);
    EXPECT_TRUE (component.getWantsKeyboardFocus());
    EXPECT_FALSE (component.getChainRunner().isPrepared()) << "a track load or a device change prepares the chain";

    const auto& runner = component.getChainRunner();

    // Every meter of both channels starts at -100 on peak hold, peak and RMS, with the clip
    // indicator off.
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (runner.peakHoldMeterValue[c].load(), -100.0);
        EXPECT_EQ (runner.peakMeterValue[c].load(), -100.0);
        EXPECT_EQ (runner.rmsMeterValue[c].load(), -100.0);
        EXPECT_FALSE (runner.clipIndicator[c].load());
    }

    // Without a track the device gets silence and the meters stay where they are.
    h.renderBlocks (3);
    const auto& block = h.device()->getLastBlock();
    // Three blocks were rendered. The last block's magnitude over all its samples must be exactly
    // 0, so the device got pure silence.
    EXPECT_EQ (block.getMagnitude (0, block.getNumSamples()), 0.0f);
    EXPECT_EQ (runner.peakMeterValue[0].load(), -100.0);
}

TEST (MainWindowConstruction, OpensItsOutputOnce)
{
    // Opening a device twice at start closes it in between and tells every listener twice.
    test::FakePlatform platform;
    // Counts each open of the harness's device through its onOpen callback.
    int opens = 0;
    auto options = MainComponentHarness::unpacedDevice();
    options.onOpen = [&opens] { ++opens; };
    MainComponentHarness h (options);

    EXPECT_EQ (opens, 1);
    ASSERT_NE (h.device(), nullptr);
    h.renderBlocks (1);
    EXPECT_EQ (h.device()->getNumBlocksRendered(), 1) << "the component is the open device's source";
}

TEST (MainWindowConstruction, StartUpLeavesTheFormatsRegisteredAndTheTimerRunning)
{
    test::FakePlatform platform;
    // Built directly rather than through the harness, so only construction itself is tested here.
    MainContentComponent component;

    // The component's own timer runs from construction at a 16 ms interval, the same as the two
    // jobs' timers.
    EXPECT_TRUE (component.isTimerRunning());
    EXPECT_EQ (component.getTimerInterval(), 16);

    const auto& formats = component.getFormatManager();
    juce::StringArray names;

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        names.add (formats.getKnownFormat (i)->getFormatName());

    // The formats are listed in registration order, with WAV as the default.
    EXPECT_EQ (names.joinIntoString (", "), "WAV file, AIFF file, FLAC file, Ogg-Vorbis file, MP3 file");
    EXPECT_EQ (formats.getDefaultFormat()->getFormatName(), "WAV file");
}

TEST (MainWindowConstruction, CurrentParametersAreTheActiveMembersWithTheKnobValues)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    EXPECT_EQ (h.component().currentParameters(), ProcessingParameters()) << "the defaults at start";

    // The crossover frequency is written straight into the parameter state, while the equalizer
    // gain and limiter release go through their knobs. currentParameters must pick up both kinds
    // of change.
    h.component().getParameterState().crossoverFrequency[1] = 1200.0;
    h.setSliderValue ("graphicEqualizerSliders[2]", 2.5);
    h.setSliderValue ("limiterReleaseSlider", 12.0);

    const auto parameters = h.component().currentParameters();
    EXPECT_EQ (parameters.crossoverFrequency[1], 1200.0);
    EXPECT_EQ (parameters.graphicEqualizerGain[2], 2.5);
    EXPECT_EQ (parameters.limiterRelease, 12.0);
}

TEST (MainWindowConstruction, KnobAndSeekBarChangesRestartTheMeasurements)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    auto& runner = h.component().getChainRunner();

    // The limiter knobs' start values arrive as asynchronous notifications.
    h.pumpMessages();
    // exchange (false) reads and clears the flag, so each later check sees only the request made
    // after it.
    EXPECT_TRUE (runner.getLoudnessMeter().loudnessResetRequested.exchange (false));

    // A user's move of the seek bar restarts the measurements too; the timer's moves are not
    // notified.
    runner.clipIndicator[1] = true;
    h.setSliderValue ("seekBar", 0.5);
    // Moving the seek bar through setSliderValue counts as a user's move. It clears the clip
    // indicator and asks the loudness meter for a reset.
    EXPECT_FALSE (runner.clipIndicator[1].load());
    EXPECT_TRUE (runner.getLoudnessMeter().loudnessResetRequested.exchange (false));

    runner.clipIndicator[1] = true;
    // A stereo width change restarts the measurements the same way as the seek bar.
    h.setSliderValue ("stereoWidthSlider", 3.0);
    EXPECT_FALSE (runner.clipIndicator[1].load());
    EXPECT_TRUE (runner.getLoudnessMeter().loudnessResetRequested.load());
}

TEST (MainWindowConstruction, ControlsPassTheirMouseMovesOnButCaptionsDoNot)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    // Shown in a window so that the component has a peer to inject mouse moves into.
    h.showInWindow();
    // getPeer returns the window's peer. The test stops if there is none, since every move is
    // injected through it.
    auto* peer = h.component().getPeer();
    ASSERT_NE (peer, nullptr);

    // Feeds a plain mouse move to the peer, as the operating system would, with default pressure
    // and orientation and no buttons held.
    const auto moveTo = [&] (juce::Point<int> position)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    const auto centreOf = [&] (const juce::String& id) { return h.find<juce::Component> (id).getBounds().getCentre(); };
    auto& volume = h.find<juce::Slider> ("masterVolumeSlider");
    // The value box is the knob's first child. Its centre is relative to the knob, so the knob's
    // position is added to get a point in the component.
    const auto valueBox = volume.getBounds().getPosition() + volume.getChildComponent (0)->getBounds().getCentre();

    // Where a move should reach the component. Over controls and readouts it does, even over a
    // disabled button, while captions and section titles stop it.
    const struct { const char* where; juce::Point<int> position; bool reaches; } rows[] = {
        { "the meter panel", { 960, 400 }, true },
        { "a knob", centreOf ("masterVolumeSlider") - juce::Point<int> (0, 20), true },
        { "a knob's value box", valueBox, true },
        { "a value label", centreOf ("crossoverFrequencyLabels[1]"), true },
        { "a readout", centreOf ("shortTermLoudnessLabel"), true },
        { "a disabled button", centreOf ("exportTrackButton"), true },
        { "a caption", centreOf ("masterVolumeLabel"), false },
        { "a section title", centreOf ("compressorTitleLabel"), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.where);
        // Each row first moves to (1, 1), so the reading before the tested move is known.
        moveTo ({ 1, 1 });
        const auto before = h.component().getMousePosition();
        moveTo (row.position);
        // A move that reaches the component updates its mouse position to the new point. A move
        // that a caption stops leaves the reading taken at (1, 1).
        EXPECT_EQ (h.component().getMousePosition(), row.reaches ? row.position : before);
    }
}

} // namespace
} // namespace tavrel
