// The hover help line in a real window: pointer moves delivered through the window's peer, the
// timer ticked by hand, the line read from the live help label. Which text a point gives
// (overlapping areas, edges measured from the controls and from the labels' texts), the focus
// rule and the fades.

#include "support/FakePlatform.h"
#include "support/MainComponentHarness.h"
#include "support/MessageLoop.h"
#include "support/TrackFiles.h"

#include <cmath>

namespace tavrel
{
namespace
{

const juce::String loadTrackText = "Load track or drag & drop anywhere: supported files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg";
const juce::String masterVolumeText = "Master volume (dB): adjusts the overall level of the track, scroll mousewheel when hovering to change";
const juce::String subBassText = "Sub-bass boost (dB): boost or tame ultra-low frequencies, scroll mousewheel when hovering to change";
const juce::String subBassFrequencyText = "Sub-bass frequency (Hz): enhancement center frequency, click or scroll mousewheel when enabled to change";
const juce::String deviceText = "Audio device information: during playback, track is resampled and processed at the audio device sample rate";
const juce::String timeText = "Track position (min:sec:ms)";
const juce::String memoriesText = "Parameter memories: switch between different parameter sets (keyboard shortcuts: 1 to 6)";
const juce::String bypassText = "Bypass mode: disable all processing [keyboard shortcut: b]";
const juce::String truePeakText = "Max true peak (dBTP): accounts for inter-sample peaks, automatically resets on any parameter change";
const juce::String shortTermText = "Short term loudness (LUFS): measures loudness of the past 3 seconds, useful while mastering";
const juce::String metersText = "Audio meters showing RMS, peak, peak (hold), soft threshold/hard limit and limiter gain reduction for left and right channels";
const juce::String exportText = "Export track: select a lossless format, sample rate and bit depth of your choosing [keyboard shortcut: e]";
const juce::String softThresholdText = "Limiter soft threshold (dBFS): displayed on meter, signals above this threshold receive soft limiting only";
const juce::String bandBGainText = "Parametric equalizer gain (dB): filter gain, click or scroll mousewheel when enabled to change";
const juce::String airText = "Equalizer air gain (dB): add or remove some presence/shine to the highest highs, scroll mousewheel when hovering to change";
const juce::String highAirCrossoverText = "Equalizer crossover frequency (Hz): separates high from air frequencies, click or scroll mousewheel when enabled to change";
const juce::String nothing; // no area: the line fades out

class HoverHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.showInWindow();
        h.tick(); // the first tick writes the device label, whose text the device entry measures
        focus();
    }

    void focus()
    {
        h.component().grabKeyboardFocus();
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return h.component().hasKeyboardFocus (true); }));
    }

    /** A plain move of the pointer, as the window system delivers it. */
    void moveTo (juce::Point<int> position)
    {
        auto* peer = h.component().getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    /** Six ticks: exactly one help update. */
    void update() { h.tick (6); }

    /** What the line shows: its text while visible, nothing while hidden. */
    juce::String shown() const { return label().isVisible() ? label().getText() : juce::String(); }

    juce::Label& label() const { return h.find<juce::Label> ("helpLabel"); }

    juce::String textAt (juce::Point<int> position)
    {
        moveTo (position);
        update();
        return shown();
    }

    int textWidth (const juce::String& labelId) const
    {
        auto& l = h.find<juce::Label> (labelId);
        return (int) std::ceil (l.getFont().getStringWidthFloat (l.getText()));
    }

    test::FakePlatform platform;
    test::MainComponentHarness h;
};

TEST_F (HoverHelp, EachPointShowsTheTextOfTheFirstAreaThatHoldsIt)
{
    const int statusEnd = 28 + textWidth ("statusLabel") + 11; // first column past the status text's area
    const int deviceEnd = 28 + textWidth ("deviceLabel") + 11;
    const int timeEnd = 912 + textWidth ("timeLabel") + 11;

    const struct { const char* where; juce::Point<int> point; juce::String text; } rows[] = {
        // Knob areas reach 25 px above and 5 px below the common area.
        { "master volume, top-left corner", { 350, 225 }, masterVolumeText },
        { "master volume, bottom-right corner", { 488, 400 }, masterVolumeText },
        { "left of master volume", { 349, 300 }, nothing },
        { "above master volume", { 400, 224 }, nothing },
        { "below master volume", { 400, 401 }, nothing },
        // The sub-bass knob's area covers the top rows of its frequency label's.
        { "sub-bass knob over its label", { 80, 580 }, subBassText },
        { "sub-bass label below the knob", { 80, 581 }, subBassFrequencyText },
        // Limiter knobs: 18 px above, 2 px below.
        { "soft threshold top", { 600, 258 }, softThresholdText },
        { "soft threshold bottom", { 600, 355 }, softThresholdText },
        // The status and device texts share rows; the earlier status entry wins there.
        { "status and device rows", { 30, 31 }, loadTrackText },
        { "device below the status", { 30, 32 }, deviceText },
        { "status, left edge", { 24, 10 }, loadTrackText },
        { "left of the status", { 23, 10 }, nothing },
        { "status, last column of its text", { statusEnd - 1, 10 }, loadTrackText },
        { "status, past its text", { statusEnd, 10 }, nothing },
        { "device, last column", { deviceEnd - 1, 40 }, deviceText },
        { "device, past its text", { deviceEnd, 40 }, nothing },
        { "time label, last column", { timeEnd - 1, 70 }, timeText },
        // The six memory buttons are one area, one column short of button F's right edge.
        { "memory area, left", { 247, 100 }, memoriesText },
        { "memory area, right", { 651, 134 }, memoriesText },
        { "button F's last column", { 652, 110 }, nothing },
        { "between bypass and the memories", { 245, 110 }, nothing },
        { "bypass", { 242, 110 }, bypassText },
        // The readouts and the meter panel.
        { "true peak over short term", { 900, 180 }, truePeakText },
        { "short term over the meters", { 900, 218 }, shortTermText },
        { "meters", { 900, 219 }, metersText },
        { "meters, bottom-right", { 977, 565 }, metersText },
        { "below the meters", { 977, 566 }, nothing },
        // Disabled and switched-off controls explain themselves too.
        { "disabled Export Track", { 700, 10 }, exportText },
        { "switched-off band B gain", { 600, 165 }, bandBGainText },
        { "air knob", { 560, 480 }, airText },
        { "high/air crossover", { 500, 590 }, highAirCrossoverText },
        { "window corner", { 995, 630 }, nothing },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.where);
        EXPECT_EQ (textAt (row.point), row.text);
    }

    EXPECT_EQ (label().getBounds(), juce::Rectangle<int> (10, 612, 850, 16));
}

TEST_F (HoverHelp, TheStatusAreaFollowsItsCurrentText)
{
    auto& status = h.find<juce::Label> ("statusLabel");
    const int shortEnd = 28 + textWidth ("statusLabel") + 11;
    status.setText ("Error: file must be mono or stereo only, and this text is longer", juce::dontSendNotification);
    const int longEnd = 28 + textWidth ("statusLabel") + 11;
    ASSERT_GT (longEnd, shortEnd + 10);

    EXPECT_EQ (textAt ({ shortEnd + 5, 12 }), loadTrackText);
    EXPECT_EQ (textAt ({ longEnd, 12 }), nothing);
}

TEST_F (HoverHelp, WithATrackTheStatusLabelNamesItsWholePathAndItsRate)
{
    const struct { const char* name; double rate; const char* kiloHertz; } tracks[] = {
        { "mix.wav", 44100.0, "44.1" },
        { "Mixes/take two.wav", 48000.0, "48" },
        { "low.wav", 22050.0, "22.05" },
    };

    int x = 30; // a new position for each update

    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        const auto file = test::writeTrack (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (track.name),
                                            test::noiseTrack (2, 4096), track.rate);
        h.component().loadTrack (file);
        ASSERT_NE (h.component().getTransportState(), MainContentComponent::NoTrack);

        EXPECT_EQ (textAt ({ x++, 10 }), file.getFullPathName() + " [original file sample rate: " + track.kiloHertz + " kHz]");
    }
}

TEST_F (HoverHelp, LosingTheFocusEmptiesTheLineWithoutAFade)
{
    ASSERT_EQ (textAt ({ 30, 40 }), deviceText);

    juce::Component::unfocusAllComponents();
    update();
    EXPECT_TRUE (label().isVisible()) << "no fade: the line stays, empty";
    EXPECT_EQ (label().getText(), "");

    // Back in focus with the pointer where it was: nothing to update, the line stays empty.
    focus();
    update();
    EXPECT_EQ (label().getText(), "");

    EXPECT_EQ (textAt ({ 31, 40 }), deviceText);
}

TEST_F (HoverHelp, WithoutFocusMovesAreNotTakenUp)
{
    juce::Component::unfocusAllComponents();
    moveTo ({ 400, 300 });
    update();
    EXPECT_FALSE (label().isVisible());

    // The move is seen once the focus returns.
    focus();
    update();
    EXPECT_EQ (shown(), masterVolumeText);
}

TEST_F (HoverHelp, APointerThatHasNotMovedLeavesTheLineAsItIs)
{
    ASSERT_EQ (textAt ({ 30, 10 }), loadTrackText);

    // The status text grows under the pointer: the status entry is looked at again only after a move.
    h.find<juce::Label> ("statusLabel").setText ("x", juce::dontSendNotification);
    update();
    EXPECT_EQ (shown(), loadTrackText);
    EXPECT_EQ (textAt ({ 29, 10 }), loadTrackText);
    EXPECT_EQ (textAt ({ 200, 10 }), nothing);
}

TEST_F (HoverHelp, FadesInFadesOutAndComesBackWithAWholeFadeIn)
{
    auto& l = label();
    const auto childCount = [this] { return h.component().getNumChildComponents(); };
    const int children = childCount();

    // Hidden to shown: the label appears transparent and fades to opaque over 500 ms.
    moveTo ({ 400, 300 });
    update();
    EXPECT_TRUE (l.isVisible());
    EXPECT_EQ (l.getAlpha(), 0.0f);
    h.advanceFades (200);
    EXPECT_FLOAT_EQ (l.getAlpha(), 0.4f);
    h.advanceFades (300);
    ASSERT_EQ (l.getAlpha(), 1.0f);

    // Shown to no hit: the label hides at once, keeps its text, and a snapshot fades in its place.
    moveTo ({ 995, 630 });
    update();
    EXPECT_FALSE (l.isVisible());
    EXPECT_EQ (l.getText(), masterVolumeText);
    EXPECT_EQ (childCount(), children + 1) << "the fading snapshot";

    // Back onto a control during the fade-out: it ends at once and a whole fade-in starts.
    moveTo ({ 30, 40 });
    update();
    EXPECT_EQ (childCount(), children);
    EXPECT_TRUE (l.isVisible());
    EXPECT_EQ (l.getAlpha(), 0.0f);
    EXPECT_EQ (l.getText(), deviceText);

    // Shown to another hit: the text changes at once and the running fade-in goes on.
    h.advanceFades (100);
    ASSERT_FLOAT_EQ (l.getAlpha(), 0.2f);
    moveTo ({ 400, 300 });
    update();
    EXPECT_EQ (l.getText(), masterVolumeText);
    EXPECT_FLOAT_EQ (l.getAlpha(), 0.2f);
    h.advanceFades (100);
    EXPECT_FLOAT_EQ (l.getAlpha(), 0.4f) << "the same fade, not a new one";
    h.advanceFades (300);
    ASSERT_EQ (l.getAlpha(), 1.0f);

    // Fully shown, another hit: only the text changes.
    moveTo ({ 30, 40 });
    update();
    EXPECT_EQ (l.getText(), deviceText);
    EXPECT_EQ (l.getAlpha(), 1.0f);
    EXPECT_TRUE (l.isVisible());
    h.snapshot ("hover-help-line");
}

TEST_F (HoverHelp, DragsAndPressesDoNotMoveTheLine)
{
    ASSERT_EQ (textAt ({ 400, 300 }), masterVolumeText);

    auto* peer = h.component().getPeer();
    const auto press = [&] (juce::Point<int> p, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    press ({ 400, 300 }, juce::ModifierKeys::leftButtonModifier);
    press ({ 30, 40 }, juce::ModifierKeys::leftButtonModifier); // a drag over to the device label
    update();
    EXPECT_EQ (shown(), masterVolumeText);
    press ({ 30, 40 }, {});                                      // released there
    update();
    EXPECT_EQ (shown(), masterVolumeText);
}

} // namespace
} // namespace tavrel
