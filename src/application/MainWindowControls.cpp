// Building the main window's controls: one builder per kind of control (button, knob, value
// label, caption, segmented toggle row), fed by tables of rows, group by group.

#include "application/MainContentComponent.h"
#include "application/ParameterRanges.h"
#include "lookandfeel/Colours.h"

namespace tavrel
{

namespace
{
    /** A section's accent as a text selection colour: the accent with its alpha byte 0x59. */
    juce::Colour highlight (const juce::String& accent) { return colourOf (accent).withAlpha ((juce::uint8) 0x59); }

    // Returns an Arial font at the given height; style defaults to plain, so callers pass only a
    // height for regular text and add juce::Font::bold where they need it.
    juce::Font arial (float height, int style = juce::Font::plain) { return { "Arial", height, style }; }

    // Builds the component ID of one element of a member array, such as "memoryButtons[MemoryA]"
    // or "parametricGainLabel[0]". The index is taken as text, so both slot names and numbers fit.
    juce::String elementId (const juce::String& array, const juce::String& index)
    {
        return array + "[" + index + "]";
    }

    // Colour strings handed to colourOf, like the named colour constants, wherever a row table
    // needs a literal colour. transparent is used where an editor or text box should draw no
    // background or outline.
    const juce::String transparent = "00000000";
    const juce::String white = "FFFFFFFF";

    /** The knobs start at the default parameter set. */
    const ProcessingParameters defaults {};
}

// One table row for setUpButton. It holds references to the button and its look-and-feel. enabled
// defaults to true, which is why the memory edit buttons' rows leave it out.
struct MainContentComponent::ButtonRow
{
    juce::TextButton& button;
    juce::String id;
    juce::String text;
    juce::LookAndFeel& look;
    std::function<void()> onClick;
    bool enabled = true;
};

// One row for setUpKnob. range supplies minimum, maximum and step. start is the initial value, and
// every caller takes it from defaults. accent tints the value box selection and, when valueArc is
// set, the arc. onValueChange may be empty, as it is for master volume, limiter release and the
// equalizer knobs.
struct MainContentComponent::KnobRow
{
    juce::Slider& knob;
    juce::String id;
    ParameterRanges::KnobRange range;
    double start;
    juce::LookAndFeel& look;
    juce::String accent;
    bool valueArc;  // the knobs that draw a value arc get its colour and a 270-degree sweep
    bool enabled;
    std::function<void()> onValueChange;
};

// One row for setUpValueLabel. The three colours and the accent are colour strings resolved
// through colourOf. onTextChange is the per-label action taken when the text changes.
struct MainContentComponent::ValueLabelRow
{
    juce::Label& label;
    juce::String id;
    juce::Font font;
    juce::String textColour;
    juce::String editingColour; // the editor's background and outline
    juce::String accent;
    bool enabled;
    std::function<void()> onTextChange;
};

// One button's data for setUpToggleRow. It has no button reference or look, because the row
// builder picks the button by index and the look by position. onColour and onTextColour apply only
// while the button is lit.
struct MainContentComponent::ToggleRow
{
    juce::String id;
    juce::String text;
    juce::String onColour;
    juce::String onTextColour;
    std::function<void()> onClick;
};

//==============================================================================
// Builders

void MainContentComponent::addControl (juce::Component& control, const juce::String& id, bool listenToMouse)
{
    // First step of every builder: it names the control, adds it as a visible child, and
    // optionally makes the window a mouse listener. Captions and the help label pass false, so no
    // mouse events reach the window through this listener from them.
    control.setComponentID (id);
    addAndMakeVisible (control);

    // Nested children too: a knob's value box and a label's editor are children of the control,
    // and the hover help must see the mouse over them as well.
    if (listenToMouse)
        control.addMouseListener (this, true);
}

// Applies a ButtonRow in this order: add and listen, then text, click action, enabled state and
// look. An empty onClick, as the Defaults and Clipboard memory slots get, leaves the button with
// no action.
void MainContentComponent::setUpButton (const ButtonRow& row)
{
    addControl (row.button, row.id, true);
    row.button.setButtonText (row.text);
    row.button.onClick = row.onClick;
    row.button.setEnabled (row.enabled);
    // The button stores only a pointer to row.look, so that look object must outlive the button.
    row.button.setLookAndFeel (&row.look);
}

// Turns a slider into a rotary knob with an editable 60 by 20 value box below it. The box outline
// is hidden and its text takes LABEL_COLOUR.
void MainContentComponent::setUpKnob (const KnobRow& row)
{
    auto& knob = row.knob;
    addControl (knob, row.id, true);
    knob.setSliderStyle (juce::Slider::Rotary);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    knob.setColour (juce::Slider::textBoxOutlineColourId, colourOf (transparent));
    knob.setColour (juce::Slider::textBoxTextColourId, colourOf (LABEL_COLOUR));

    // The start value is set before the listener is attached; its asynchronous notification
    // still reaches the listener once the message loop runs.
    knob.setRange (row.range.minimum, row.range.maximum, row.range.step);
    knob.setValue (row.start, juce::sendNotificationAsync);
    // Every knob reports to the window's slider listener. When the row gives onValueChange, a
    // change also reaches that callback.
    knob.addListener (this);
    knob.onValueChange = row.onValueChange;
    knob.setLookAndFeel (&row.look);
    // Selected text in the value box is tinted with the section accent at the highlight alpha.
    knob.setColour (juce::Slider::textBoxHighlightColourId, highlight (row.accent));

    // Knobs without valueArc keep their look's default fill colour and rotary angles.
    if (row.valueArc)
    {
        // Worked angles for the call below: 1.25π rad is 225°, which is −135° plus 360°, and 2.75π
        // is 495°, which is 135° plus 360°. The sweep therefore spans 270°. The final true stops
        // the knob at both ends instead of letting it wrap around.
        knob.setColour (juce::Slider::rotarySliderFillColourId, colourOf (row.accent));
        // -135 to +135 degrees from twelve o'clock, expressed with non-negative angles.
        knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    }

    // Enabling comes last, after the range, value and colours are in place. A disabled knob still
    // shows its start value.
    knob.setEnabled (row.enabled);
}

// Sets up an editable value field from the row: centred text, font, colour and enabled state, then
// its editing behaviour. No text is set here. Callers write it afterwards through their set…Text
// helpers.
void MainContentComponent::setUpValueLabel (const ValueLabelRow& row)
{
    auto& label = row.label;
    addControl (label, row.id, true);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (row.font);
    label.setColour (juce::Label::textColourId, colourOf (row.textColour));
    label.setEnabled (row.enabled);

    // One click opens the editor; an edit is kept when the editor loses focus.
    label.setEditable (true, false, false);
    // The row's callback runs when the label's text changes.
    label.onTextChange = row.onTextChange;
    // The background and the outline while editing both take editingColour, so the editor blends
    // into whatever colour the row names.
    label.setColour (juce::Label::backgroundWhenEditingColourId, colourOf (row.editingColour));
    label.setColour (juce::Label::outlineWhenEditingColourId, colourOf (row.editingColour));
    // The text selection uses the same accent tint as the knobs' value boxes.
    label.setColour (juce::TextEditor::highlightColourId, highlight (row.accent));
}

// Builds a static caption. It gets no mouse listener, and its text is set without notification, so
// building it fires no text-change callback.
void MainContentComponent::setUpCaption (juce::Label& label, const juce::String& id, const juce::String& text, juce::Font font)
{
    addControl (label, id, false);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colourOf (LABEL_COLOUR));
}

// Builds a segmented row from numButtons buttons and a parallel rows array, and both arrays must
// hold at least numButtons entries. Trace with 4 buttons and litIndex 2: buttons 0 to 3 get the
// left, middle, middle and right looks, and only button 2 starts lit. With a single button, i == 0
// is tested first, so it gets the left look. enabled applies to the whole row.
void MainContentComponent::setUpToggleRow (juce::TextButton* buttons, const ToggleRow* rows, int numButtons,
                                           int litIndex, bool enabled)
{
    for (int i = 0; i < numButtons; ++i)
    {
        auto& look = i == 0 ? static_cast<juce::LookAndFeel&> (leftToggleButtonLook)
                   : i == numButtons - 1 ? static_cast<juce::LookAndFeel&> (rightToggleButtonLook)
                                         : static_cast<juce::LookAndFeel&> (toggleButtonLook);
        auto& button = buttons[i];
        setUpButton ({ button, rows[i].id, rows[i].text, look, rows[i].onClick, enabled });
        // The off colours are shared by every toggle row. Only the lit colours come from the row.
        button.setColour (juce::TextButton::buttonColourId, colourOf (TOGGLE_BUTTON_OFF_BACKGROUND_COLOR));
        button.setColour (juce::TextButton::textColourOffId, colourOf (TOGGLE_BUTTON_OFF_TEXT_COLOR));
        button.setColour (juce::TextButton::buttonOnColourId, colourOf (rows[i].onColour));
        button.setColour (juce::TextButton::textColourOnId, colourOf (rows[i].onTextColour));

        // A row has exactly one lit button; only code changes it, never a click by itself.
        button.setToggleState (i == litIndex, juce::dontSendNotification);
    }
}

//==============================================================================
// Groups, in the order the window is built

void MainContentComponent::setUpMenuButtons()
{
    // Only Load Track and Settings start enabled. Export Track and Analyze start disabled.
    const ButtonRow rows[] = {
        { loadTrackButton, "loadTrackButton", "Load Track", mainMenuButtonLook, [this] { loadTrackButtonClicked(); }, true },
        { exportTrackButton, "exportTrackButton", "Export Track", mainMenuButtonLook, [this] { exportTrackButtonClicked(); }, false },
        { analyzeButton, "analyzeButton", "Analyze", mainMenuButtonLook, [this] { offlineAnalyzerButtonClicked(); }, false },
        { settingsButton, "settingsButton", "Settings", mainMenuButtonLook, [this] { settingsButtonClicked(); }, true },
    };

    for (const auto& row : rows)
        setUpButton (row);
}

void MainContentComponent::addOverlays()
{
    // Hidden, always on top, each later one above the earlier ones: from the bottom, bypass
    // veil, analysis overlay, export dialog, settings panel, new-version notice, start screen,
    // drop veil, agreement screen.
    const std::pair<juce::Component*, const char*> overlays[] = {
        { &bypassScreen, "bypassScreen" },
        { &offlineAnalyzer, "offlineAnalyzer" },
        { &exportTrack, "exportTrack" },
        { &settingsMenu, "settingsMenu" },
        { &newVersionMenu, "newVersionMenu" },
        { &launchScreen, "launchScreen" },
        { &fileDragScreen, "fileDragScreen" },
        { &eulaScreen, "eulaScreen" },
    };

    for (auto [overlay, id] : overlays)
    {
        // addChildComponent adds each overlay without making it visible. Unlike addControl, it
        // attaches no mouse listener.
        overlay->setComponentID (id);
        addChildComponent (overlay);
        overlay->setAlwaysOnTop (true);
    }
}

void MainContentComponent::setUpTransportAndStatus()
{
    // The transport buttons have no text, so their looks draw them. All three start disabled.
    const ButtonRow transport[] = {
        { playButton, "playButton", {}, playLook, [this] { playButtonClicked(); }, false },
        { pauseButton, "pauseButton", {}, pauseLook, [this] { pauseButtonClicked(); }, false },
        { stopButton, "stopButton", {}, stopLook, [this] { stopButtonClicked(); }, false },
    };

    for (const auto& row : transport)
        setUpButton (row);

    // Stop alone gets an explicit grey button colour on top of its look.
    stopButton.setColour (juce::TextButton::buttonColourId, juce::Colours::grey);

    // A local table type holding label references. Each font is built per row by arial.
    const struct { juce::Label& label; const char* id; const char* text; juce::Font font; } labels[] = {
        { statusLabel, "statusLabel", "Drag & drop an audio file to begin", arial (16.0f, juce::Font::bold) },
        { timeLabel, "timeLabel", "00:00:000", arial (14.0f) },
        { deviceLabel, "deviceLabel", "", arial (13.0f) },
    };

    // These labels do get the window as a mouse listener, unlike captions. Only timeLabel is
    // recoloured afterwards, so the other two keep their default text colour. deviceLabel starts
    // with empty text.
    for (const auto& row : labels)
    {
        addControl (row.label, row.id, true);
        row.label.setFont (row.font);
        row.label.setText (row.text, juce::dontSendNotification);
    }

    timeLabel.setColour (juce::Label::textColourId, colourOf (LABEL_COLOUR));

    // The seek bar is a slider running from 0 to 1 with interval 0, so any fraction is allowed:
    // 0.5 is the midpoint. It has no text box, reports drags through onDragStart and onDragEnd,
    // and starts disabled.
    addControl (seekBar, "seekBar", true);
    seekBar.setRange (0.0, 1.0, 0.0);
    seekBar.setValue (0.0, juce::sendNotificationAsync);
    seekBar.addListener (this);
    seekBar.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    seekBar.onDragStart = [this] { seekBarDragStarted(); };
    seekBar.onDragEnd = [this] { seekBarDragEnded(); };
    seekBar.setLookAndFeel (&seekBarLook);
    seekBar.setEnabled (false);
}

// Builds six edit buttons, then one button per memory slot. None of these rows passes enabled, so
// all of them start enabled.
void MainContentComponent::setUpMemoryRow()
{
    const ButtonRow editButtons[] = {
        { memoryLoadButton, "memoryLoadButton", "Load", memoryButtonLook, [this] { memoryLoadButtonClicked(); } },
        { memorySaveButton, "memorySaveButton", "Save", memoryButtonLook, [this] { memorySaveButtonClicked(); } },
        { memoryResetAllButton, "memoryResetAllButton", "Reset All", memoryButtonLook, [this] { memoryResetAllButtonClicked(); } },
        { memoryCopyButton, "memoryCopyButton", "Copy", memoryButtonLook, [this] { memoryCopyButtonClicked(); } },
        { memoryPasteButton, "memoryPasteButton", "Paste", memoryButtonLook, [this] { memoryPasteButtonClicked(); } },
        { memoryResetButton, "memoryResetButton", "Reset", memoryButtonLook, [this] { memoryResetButtonClicked(); } },
    };

    for (const auto& row : editButtons)
        setUpButton (row);

    // One button per slot, so a slot and its button share an index. The Defaults and Clipboard
    // entries exist as children but get no text, no action and no bounds: they never show.
    static constexpr const char* slotNames[] = { "Bypass", "MemoryA", "MemoryB", "MemoryC", "MemoryD",
                                                 "MemoryE", "MemoryF", "Defaults", "Clipboard" };
    static constexpr const char* slotTexts[] = { "Bypass", "A", "B", "C", "D", "E", "F", "", "" };
    // The build fails if the name table and the slot count differ. slotTexts is indexed the same
    // way, so it must also have at least numAudioProcessingMemories entries.
    static_assert (std::size (slotNames) == numAudioProcessingMemories);

    for (int slot = 0; slot < numAudioProcessingMemories; ++slot)
    {
        // Bypass gets its own handler. Slots that compare at most MemoryF capture their slot value
        // and pass it to the shared handler. Any other slot keeps an empty onClick.
        const auto memory = (AudioProcessingMemory) slot;
        std::function<void()> onClick;

        if (memory == Bypass)
            onClick = [this] { audioProcessingMemoryBypassButtonClicked(); };
        else if (memory <= MemoryF)
            onClick = [this, memory] { audioProcessingMemoryButtonClicked (memory); };

        // IDs come out as "memoryButtons[Bypass]", "memoryButtons[MemoryA]" and so on. Bypass uses
        // bypassButtonLook, and every other slot uses memoryButtonLook.
        setUpButton ({ memoryButtons[slot], elementId ("memoryButtons", slotNames[slot]), slotTexts[slot],
                       memory == Bypass ? static_cast<juce::LookAndFeel&> (bypassButtonLook) : memoryButtonLook,
                       onClick, true });
        // A button starts lit only when its slot equals the active memory in parameters, so at
        // most one slot button is lit.
        memoryButtons[slot].setToggleState (memory == parameters.activeMemory.load(), juce::dontSendNotification);
    }
}

// Builds the high-pass section and two parametric bands: three on/off switches, then seven value
// labels (one frequency label for high-pass, plus gain, frequency and Q for each band), then the
// label texts taken from parameters.
void MainContentComponent::setUpFilterControls()
{
    // The three filter switches: text "Off", not lit; each section has its own lit colour.
    const struct { juce::TextButton& button; juce::String id; juce::String accent; std::function<void()> onClick; } switches[] = {
        { highPassEnableButton, "highPassEnableButton", YELLOW_COLOUR, [this] { highPassEnableButtonClicked(); } },
        { parametricEnableButton[0], elementId ("parametricEnableButton", "0"), SEAFOAM_COLOUR, [this] { parametricEnableButtonClicked (0); } },
        { parametricEnableButton[1], elementId ("parametricEnableButton", "1"), PINK_COLOUR, [this] { parametricEnableButtonClicked (1); } },
    };

    for (const auto& s : switches)
    {
        // Each switch shows the same text colour whether lit or not. Only the background changes,
        // to the section accent, when it is lit.
        setUpButton ({ s.button, s.id, "Off", parametricEnableButtonLook, s.onClick, true });
        s.button.setColour (juce::TextButton::buttonColourId, colourOf (PARAMETRIC_OFF_BACKGROUND_COLOUR));
        s.button.setColour (juce::TextButton::buttonOnColourId, colourOf (s.accent));
        s.button.setColour (juce::TextButton::textColourOffId, colourOf (PARAMETRIC_OFF_TEXT_COLOUR));
        s.button.setColour (juce::TextButton::textColourOnId, colourOf (PARAMETRIC_OFF_TEXT_COLOUR));
    }

    // Their value labels start disabled (every filter starts off) and draw over the coloured
    // backgrounds the window paints, so the editor shows neither background nor outline.
    const auto filterLabel = [this] (juce::Label& label, const juce::String& id, const juce::String& accent,
                                     std::function<void()> onTextChange)
    {
        // All seven filter labels share this setup: white Arial at 11.5, a transparent editor
        // background and outline, the section accent for selection, and disabled at the start.
        setUpValueLabel ({ label, id, arial (11.5f), white, transparent, accent, false, std::move (onTextChange) });
    };

    filterLabel (highPassFrequencyLabel, "highPassFrequencyLabel", YELLOW_COLOUR, [this] { highPassFrequencyLabelTextChanged(); });

    // Band 0 takes the seafoam accent and band 1 the pink one, matching their switches.
    for (int band = 0; band < 2; ++band)
    {
        const auto accent = band == 0 ? SEAFOAM_COLOUR : PINK_COLOUR;
        const auto index = juce::String (band);
        filterLabel (parametricGainLabel[band], elementId ("parametricGainLabel", index), accent,
                     [this, band] { parametricGainLabelTextChanged (band); });
        filterLabel (parametricFrequencyLabel[band], elementId ("parametricFrequencyLabel", index), accent,
                     [this, band] { parametricFrequencyLabelTextChanged (band); });
        filterLabel (parametricQLabel[band], elementId ("parametricQLabel", index), accent,
                     [this, band] { parametricQLabelTextChanged (band); });
    }

    // Label texts are written only after every label exists. They come from the live parameter
    // set, whereas the knobs start from defaults.
    setHighPassFrequencyLabelText (parameters.highPassFrequency);

    for (int band = 0; band < 2; ++band)
    {
        setParametricGainLabelText (band, parameters.parametricGain[band]);
        setParametricFrequencyLabelText (band, parameters.parametricFrequency[band]);
        setParametricQLabelText (band, parameters.parametricQ[band]);
    }
}

void MainContentComponent::setUpCompressorRows()
{
    const ToggleRow modes[] = {
        { "compressorModeButtons[CompressorOff]", "Off", TOGGLE_BUTTON_ON_BACKGROUND_COLOR, TOGGLE_BUTTON_ON_TEXT_COLOR,
          [this] { compressorModeButtonClicked (CompressorOff); } },
        { "compressorModeButtons[CompressorLow]", "Low", LIGHT_BLUE_COLOUR, white, [this] { compressorModeButtonClicked (CompressorLow); } },
        { "compressorModeButtons[CompressorMedium]", "Med", LIGHT_BLUE_COLOUR, white, [this] { compressorModeButtonClicked (CompressorMedium); } },
        { "compressorModeButtons[CompressorHigh]", "High", LIGHT_BLUE_COLOUR, white, [this] { compressorModeButtonClicked (CompressorHigh); } },
    };
    // The mode value is used directly as the lit index, so mode values must run 0 to 3 in the same
    // order as the buttons. The literal 4 must match the size of modes.
    setUpToggleRow (compressorModeButtons, modes, 4, parameters.compressorMode.load(), true);

    // While the compressor is off its attack and release rows are disabled and neutral.
    const auto neutral = [] (const char* id, const char* text, std::function<void()> onClick)
    {
        return ToggleRow { id, text, TOGGLE_BUTTON_ON_BACKGROUND_COLOR, TOGGLE_BUTTON_ON_TEXT_COLOR, std::move (onClick) };
    };

    const ToggleRow attacks[] = {
        neutral ("compressorAttackButtons[AttackTight]", "Tight", [this] { compressorAttackButtonClicked (AttackTight); }),
        neutral ("compressorAttackButtons[AttackDefault]", "Default", [this] { compressorAttackButtonClicked (AttackDefault); }),
        neutral ("compressorAttackButtons[AttackTransparent]", "Transparent", [this] { compressorAttackButtonClicked (AttackTransparent); }),
    };
    const ToggleRow releases[] = {
        neutral ("compressorReleaseButtons[ReleaseFast]", "Fast", [this] { compressorReleaseButtonClicked (ReleaseFast); }),
        neutral ("compressorReleaseButtons[ReleaseDefault]", "Default", [this] { compressorReleaseButtonClicked (ReleaseDefault); }),
        neutral ("compressorReleaseButtons[ReleaseSlow]", "Slow", [this] { compressorReleaseButtonClicked (ReleaseSlow); }),
    };
    // Passing false disables every button in the attack and release rows. The lit button is still
    // chosen from parameters, so the stored choice shows while the rows are disabled.
    setUpToggleRow (compressorAttackButtons, attacks, 3, parameters.compressorAttack, false);
    setUpToggleRow (compressorReleaseButtons, releases, 3, parameters.compressorRelease, false);
}

void MainContentComponent::setUpLimiterControls()
{
    // Master volume is enabled and draws a red value arc. Its onValueChange is empty, so its
    // changes reach the window only through the slider listener.
    setUpKnob ({ masterVolumeSlider, "masterVolumeSlider", ParameterRanges::masterVolume, defaults.masterVolume, giantSliderLook, RED_COLOUR, true, true, {} });
    setUpCaption (masterVolumeLabel, "masterVolumeLabel", "Master Volume", arial (15.0f));

    const ToggleRow modes[] = {
        { "limiterModeButtons[LimiterOff]", "Off", TOGGLE_BUTTON_ON_BACKGROUND_COLOR, TOGGLE_BUTTON_ON_TEXT_COLOR,
          [this] { limiterModeButtonClicked (LimiterOff); } },
        { "limiterModeButtons[LimiterSoft]", "Soft", LIGHT_PURPLE_COLOUR, white, [this] { limiterModeButtonClicked (LimiterSoft); } },
        { "limiterModeButtons[LimiterHard]", "Hard", LIGHT_PURPLE_COLOUR, white, [this] { limiterModeButtonClicked (LimiterHard); } },
        { "limiterModeButtons[LimiterDual]", "Dual", LIGHT_PURPLE_COLOUR, white, [this] { limiterModeButtonClicked (LimiterDual); } },
    };
    // The limiter mode value is the lit index, so limiter modes must run 0 to 3 in button order.
    setUpToggleRow (limiterModeButtons, modes, 4, parameters.limiterMode, true);

    // The three limiter knobs start disabled: the limiter starts off.
    const auto onThreshold = [this] { limiterThresholdChanged(); };
    // Soft threshold and hard ceiling share one callback. Release gets none beyond the slider
    // listener.
    setUpKnob ({ softThresholdSlider, "softThresholdSlider", ParameterRanges::softThreshold, defaults.softThreshold, tinySliderLook, LIGHT_PURPLE_COLOUR, false, false, onThreshold });
    setUpCaption (softThresholdLabel, "softThresholdLabel", "Soft Threshold", arial (13.0f));
    setUpKnob ({ limiterReleaseSlider, "limiterReleaseSlider", ParameterRanges::limiterRelease, defaults.limiterRelease, tinySliderLook, LIGHT_PURPLE_COLOUR, false, false, {} });
    setUpCaption (limiterReleaseLabel, "limiterReleaseLabel", "Release", arial (13.0f));
    setUpKnob ({ hardCeilingSlider, "hardCeilingSlider", ParameterRanges::hardCeiling, defaults.hardCeiling, tinySliderLook, LIGHT_PURPLE_COLOUR, false, false, onThreshold });
    setUpCaption (hardCeilingLabel, "hardCeilingLabel", "Hard Limit", arial (13.0f));
}

void MainContentComponent::setUpToneControls()
{
    // Sub-bass and stereo width are the large knobs with value arcs, and each has its own change
    // callback.
    setUpKnob ({ subBassSlider, "subBassSlider", ParameterRanges::subBassGain, defaults.subBassGain, largeSliderLook, BLUE_COLOUR, true, true,
                 [this] { subBassSliderValueChanged(); } });
    setUpCaption (subBassLabel, "subBassLabel", "Sub-Bass", arial (15.0f));

    // The frequency fields blend into the window's background while edited.
    const auto frequencyLabel = [this] (juce::Label& label, const juce::String& id, std::function<void()> onTextChange)
    {
        // These fields use juce::Font (12.0f), the default typeface rather than Arial, and they
        // start enabled, unlike the filter labels.
        setUpValueLabel ({ label, id, juce::Font (12.0f), LABEL_COLOUR, APP_BACKGROUND_COLOUR, METER_PEAK_COLOUR, true,
                           std::move (onTextChange) });
    };

    frequencyLabel (subBassFrequencyLabel, "subBassFrequencyLabel", [this] { subBassFrequencyLabelTextChanged(); });
    // The sub-bass frequency text is written through its own helper, only after its label exists.
    setColourAndFeelFrequencyText (parameters.subBassFrequency);

    static constexpr const char* bandNames[] = { "Low", "Mid", "High", "Air" };

    // The four equalizer knobs, Low to Air, share one range, but each starts at its own default
    // gain. None draws a value arc and none has an onValueChange.
    for (int band = 0; band < 4; ++band)
    {
        const auto index = juce::String (band);
        setUpKnob ({ graphicEqualizerSliders[band], elementId ("graphicEqualizerSliders", index), ParameterRanges::graphicEqualizerGain,
                     defaults.graphicEqualizerGain[band],
                     mediumSliderLook, METER_PEAK_COLOUR, false, true, {} });
        setUpCaption (graphicEqualizerLabels[band], elementId ("graphicEqualizerLabels", index), bandNames[band], arial (15.0f));
    }

    for (int point = 0; point < 3; ++point)
    {
        // Each of the three crossover labels, indexed 0 to 2, gets its text right after it is
        // built.
        frequencyLabel (crossoverFrequencyLabels[point], elementId ("crossoverFrequencyLabels", juce::String (point)),
                        [this, point] { graphicEqualizerCrossoverFrequencyLabelTextChanged (point); });
        setGraphicEqualizerCrossoverFrequencyText (point, parameters.crossoverFrequency[point]);
    }

    setUpKnob ({ stereoWidthSlider, "stereoWidthSlider", ParameterRanges::stereoWidth, defaults.stereoWidth, largeSliderLook, PURPLE_COLOUR, true, true,
                 [this] { stereoWidthSliderValueChanged(); } });
    setUpCaption (stereoWidthLabel, "stereoWidthLabel", "Stereo Width", arial (15.0f));
}

void MainContentComponent::setUpReadoutsTitlesAndHelp()
{
    // The readouts show "---" until the timer's first tick writes the loudness meter's values.
    const struct { juce::Label& label; const char* id; float height; } readouts[] = {
        { shortTermLoudnessLabel, "shortTermLoudnessLabel", 30.0f },
        { truePeakLabel, "truePeakLabel", 18.0f },
    };

    for (const auto& r : readouts)
    {
        addControl (r.label, r.id, true);
        r.label.setText ("---", juce::dontSendNotification);
        r.label.setColour (juce::Label::textColourId, juce::Colours::white);
        r.label.setJustificationType (juce::Justification::centred);
        r.label.setFont (arial (r.height));
    }

    // The help label takes no mouse listener, so hovering the help text itself does not reach the
    // window. It is left-justified and starts hidden.
    addControl (helpLabel, "helpLabel", false);
    helpLabel.setColour (juce::Label::textColourId, colourOf (LABEL_COLOUR));
    helpLabel.setJustificationType (juce::Justification::left);
    helpLabel.setFont (juce::Font (14.0f));
    helpLabel.setVisible (false);

    // The titles are plain captions. Section titles use 15-point text, and sub-section titles use
    // 13.
    const struct { juce::Label& label; const char* id; const char* text; float height; } titles[] = {
        { limiterTitleLabel, "limiterTitleLabel", "Dual Mode / True Peak Limiter", 15.0f },
        { compressorTitleLabel, "compressorTitleLabel", "Multiband Dynamics / Compressor", 15.0f },
        { attackTitleLabel, "attackTitleLabel", "Attack Mode", 13.0f },
        { releaseTitleLabel, "releaseTitleLabel", "Release Mode", 13.0f },
        { highPassTitleLabel, "highPassTitleLabel", "Highpass Filter", 13.0f },
        { parametricTitleLabelA, "parametricTitleLabelA", "Parametric Equalizer A", 13.0f },
        { parametricTitleLabelB, "parametricTitleLabelB", "Parametric Equalizer B", 13.0f },
    };

    for (const auto& t : titles)
        setUpCaption (t.label, t.id, t.text, arial (t.height));
}

} // namespace tavrel
