// The hover help line: every 96 ms, while the window has the keyboard focus and the pointer has
// moved, the text of the first hit area under the pointer fades in at the bottom left; off all
// areas the line fades out.
//
// The hit areas are computed afresh from the controls' current bounds on each update and tested
// in a fixed order, so where two areas overlap the earlier entry wins. Hidden and disabled
// controls are tested too: a disabled Export Track button still explains itself.

#include "application/MainContentComponent.h"

#include "application/NumberText.h"

#include <cmath>

namespace tavrel
{

namespace
{
    /** How a control's bounds become its hit area. */
    enum class HelpArea
    {
        common,    // the bounds grown by 4 px on every side
        knob,      // a large knob: also its caption above and its value box below
        smallKnob, // a limiter knob: its caption above and a little below
        text,      // a text label: as wide as its current text, not as the label
        memory,    // the six memory buttons A to F as one area, from button A
        meter      // the meter panel, a fixed rectangle
    };

    struct HelpEntry
    {
        const juce::Component* control; // nullptr for the meter panel
        HelpArea area;
        const char* text;               // nullptr for the status label, whose text depends on the track
    };

    constexpr int helpMargin = 4;
    const juce::Rectangle<int> meterHelpArea { 848, 217, 130, 349 };
    const juce::Rectangle<int> helpLabelBounds { 10, 612, 850, 16 };

    /** Grows a rectangle; a size that would become negative is 0. */
    juce::Rectangle<int> grown (juce::Rectangle<int> r, int left, int top, int right, int bottom)
    {
        return { r.getX() - left, r.getY() - top, juce::jmax (0, r.getWidth() + left + right),
                 juce::jmax (0, r.getHeight() + top + bottom) };
    }

    /** Grows by the margin, then adds extra height above and below (after the size floor). */
    juce::Rectangle<int> grownWithExtraHeight (juce::Rectangle<int> r, int extraAbove, int extraBelow)
    {
        const auto common = grown (r, helpMargin, helpMargin, helpMargin, helpMargin);
        return { common.getX(), common.getY() - extraAbove, common.getWidth(), common.getHeight() + extraAbove + extraBelow };
    }

    int textWidth (const juce::Label& label)
    {
        return (int) std::ceil (label.getFont().getStringWidthFloat (label.getText()));
    }

    juce::Rectangle<int> hitArea (const HelpEntry& entry)
    {
        if (entry.area == HelpArea::meter)
            return meterHelpArea;

        const auto bounds = entry.control->getBounds();

        switch (entry.area)
        {
            case HelpArea::knob:      return grownWithExtraHeight (bounds, 25, 5);
            case HelpArea::smallKnob: return grownWithExtraHeight (bounds, 18, 2);
            case HelpArea::memory:    return grown (bounds, helpMargin, helpMargin, 5 * bounds.getWidth() - 1, helpMargin);
            case HelpArea::text:
            {
                const int width = textWidth (*static_cast<const juce::Label*> (entry.control));
                return grown (bounds.withWidth (width), helpMargin, helpMargin, 11, helpMargin);
            }
            case HelpArea::common:
            case HelpArea::meter:     break;
        }

        return grown (bounds, helpMargin, helpMargin, helpMargin, helpMargin);
    }

    const char* const loadTrackHelp = "Load track or drag & drop anywhere: supported files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg";
    const char* const parametricEnableHelp = "Parametric equalizer enable/disable: allows for surgical control or enhancement";
    const char* const parametricGainHelp = "Parametric equalizer gain (dB): filter gain, click or scroll mousewheel when enabled to change";
    const char* const parametricFrequencyHelp = "Parametric equalizer frequency (Hz): filter center frequency, click or scroll mousewheel when enabled to change";
    const char* const parametricQHelp = "Parametric equalizer width (Q): smaller values widen the filter shape, click or scroll mousewheel when enabled to change";
}

juce::String MainContentComponent::helpTextAt (juce::Point<int> position) const
{
    using A = HelpArea;

    const HelpEntry entries[] = {
        { &masterVolumeSlider, A::knob, "Master volume (dB): adjusts the overall level of the track, scroll mousewheel when hovering to change" },
        { &subBassSlider, A::knob, "Sub-bass boost (dB): boost or tame ultra-low frequencies, scroll mousewheel when hovering to change" },
        { &subBassFrequencyLabel, A::common, "Sub-bass frequency (Hz): enhancement center frequency, click or scroll mousewheel when enabled to change" },
        { &stereoWidthSlider, A::knob, "Stereo width: make the stereo image wider or narrower, scroll mousewheel when hovering to change" },
        { &loadTrackButton, A::common, loadTrackHelp },
        { &statusLabel, A::text, nullptr },
        { &exportTrackButton, A::common, "Export track: select a lossless format, sample rate and bit depth of your choosing [keyboard shortcut: e]" },
        { &settingsButton, A::common, "Settings menu: select your playback audio device and sample rate" },
        { &analyzeButton, A::common, "Analyzer: calculate max true peak and integrated loudness of your entire mastered track [keyboard shortcut: a]" },
        { &deviceLabel, A::text, "Audio device information: during playback, track is resampled and processed at the audio device sample rate" },
        { &playButton, A::common, "Play [keyboard shortcut: spacebar]" },
        { &pauseButton, A::common, "Pause [keyboard shortcut: spacebar]" },
        { &stopButton, A::common, "Stop [keyboard shortcut: s]" },
        { &timeLabel, A::text, "Track position (min:sec:ms)" },
        { &seekBar, A::common, "Track seek bar: click anywhere to seek to another part of the track" },
        { &memoryLoadButton, A::common, "Load saved parameters from a file to the currently selected memory" },
        { &memorySaveButton, A::common, "Save parameters from the currently selected memory to a file" },
        { &memoryResetAllButton, A::common, "Reset parameters for all memories" },
        { &memoryButtons[Bypass], A::common, "Bypass mode: disable all processing [keyboard shortcut: b]" },
        { &memoryButtons[MemoryA], A::memory, "Parameter memories: switch between different parameter sets (keyboard shortcuts: 1 to 6)" },
        { &memoryCopyButton, A::common, "Copy parameters from the currently selected memory [keyboard shortcut: c]" },
        { &memoryPasteButton, A::common, "Paste parameters to the currently selected memory [keyboard shortcut: v]" },
        { &memoryResetButton, A::common, "Reset parameters for the currently selected memory" },
        { &truePeakLabel, A::common, "Max true peak (dBTP): accounts for inter-sample peaks, automatically resets on any parameter change" },
        { &shortTermLoudnessLabel, A::common, "Short term loudness (LUFS): measures loudness of the past 3 seconds, useful while mastering" },
        { nullptr, A::meter, "Audio meters showing RMS, peak, peak (hold), soft threshold/hard limit and limiter gain reduction for left and right channels" },
        { &highPassEnableButton, A::common, "Highpass filter enable/disable: filter out very low frequencies, useful for removing low frequency recording noise" },
        { &highPassFrequencyLabel, A::common, "Highpass filter cutoff frequency (Hz): click or scroll mousewheel when enabled to change" },
        { &parametricEnableButton[0], A::common, parametricEnableHelp },
        { &parametricGainLabel[0], A::common, parametricGainHelp },
        { &parametricFrequencyLabel[0], A::common, parametricFrequencyHelp },
        { &parametricQLabel[0], A::common, parametricQHelp },
        { &parametricEnableButton[1], A::common, parametricEnableHelp },
        { &parametricGainLabel[1], A::common, parametricGainHelp },
        { &parametricFrequencyLabel[1], A::common, parametricFrequencyHelp },
        { &parametricQLabel[1], A::common, parametricQHelp },
        { &compressorModeButtons[CompressorOff], A::common, "Disable the compressor completely" },
        { &compressorModeButtons[CompressorLow], A::common, "Compressor low: minimal processing, produces a slightly compressed + louder sound" },
        { &compressorModeButtons[CompressorMedium], A::common, "Compressor medium: moderate processing, produces a moderately compressed + louder sound" },
        { &compressorModeButtons[CompressorHigh], A::common, "Compressor high: maximum processing, produces a significantly compressed + louder sound" },
        { &compressorAttackButtons[AttackTight], A::common, "Compressor tight attack: maximize transient control, results in a more compressed + quieter sound" },
        { &compressorAttackButtons[AttackDefault], A::common, "Compressor default attack: forgiving for most material" },
        { &compressorAttackButtons[AttackTransparent], A::common, "Compressor transparent attack: minimize transient control, results in a less compressed + louder sound" },
        { &compressorReleaseButtons[ReleaseFast], A::common, "Compressor fast release: faster gain restoration for a more aggressive, louder sound" },
        { &compressorReleaseButtons[ReleaseDefault], A::common, "Compressor default release: forgiving for most material" },
        { &compressorReleaseButtons[ReleaseSlow], A::common, "Compressor slow release: slower gain restoration for a tamer, quieter sound" },
        { &softThresholdSlider, A::smallKnob, "Limiter soft threshold (dBFS): displayed on meter, signals above this threshold receive soft limiting only" },
        { &limiterReleaseSlider, A::smallKnob, "Limiter release: smaller values tend to produce a louder, more aggressive sound; larger values may cause audible pumping" },
        { &hardCeilingSlider, A::smallKnob, "Limiter hard ceiling (dBTP): displayed on meter, sets a target maximum true peak level" },
        { &limiterModeButtons[LimiterOff], A::common, "Disable the limiter completely" },
        { &limiterModeButtons[LimiterSoft], A::common, "Limiter soft mode: limiter uses the soft threshold + release controls only" },
        { &limiterModeButtons[LimiterHard], A::common, "Limiter hard mode: limiter uses the hard ceiling + release controls only" },
        { &limiterModeButtons[LimiterDual], A::common, "Limiter dual mode (soft/hard): limiter uses all of the soft threshold + hard ceiling + release controls" },
        { &graphicEqualizerSliders[0], A::knob, "Equalizer low gain (dB): enhance or tame the lows, scroll mousewheel when hovering to change" },
        { &graphicEqualizerSliders[1], A::knob, "Equalizer mid gain (dB): boost or scoop the mids, scroll mousewheel when hovering to change" },
        { &graphicEqualizerSliders[2], A::knob, "Equalizer treble gain (dB): raise or lower the highs, scroll mousewheel when hovering to change" },
        { &graphicEqualizerSliders[3], A::knob, "Equalizer air gain (dB): add or remove some presence/shine to the highest highs, scroll mousewheel when hovering to change" },
        { &crossoverFrequencyLabels[0], A::common, "Equalizer crossover frequency (Hz): separates low from mid frequencies, click or scroll mousewheel when enabled to change" },
        { &crossoverFrequencyLabels[1], A::common, "Equalizer crossover frequency (Hz): separates mid from high frequencies, click or scroll mousewheel when enabled to change" },
        { &crossoverFrequencyLabels[2], A::common, "Equalizer crossover frequency (Hz): separates high from air frequencies, click or scroll mousewheel when enabled to change" },
    };

    for (const auto& entry : entries)
    {
        if (! hitArea (entry).contains (position))
            continue;

        if (entry.text != nullptr)
            return entry.text;

        // The status label: before a track is loaded it invites a load; afterwards it names the
        // track's whole path and its own rate, which playback converts from.
        if (state.load (std::memory_order_relaxed) == NoTrack)
            return loadTrackHelp;

        return fileName.getFullPathName() + " [original file sample rate: " + shortestText (fileSampleRate / 1000.0) + " kHz]";
    }

    return {};
}

void MainContentComponent::updateHelpLabel()
{
    // Another application (or no window) has the focus: the line goes blank at once, without a
    // fade, and stays blank until the pointer moves again with the focus back.
    if (! hasKeyboardFocus (true))
    {
        helpLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    if (mousePosition == lastHelpMousePosition)
        return;

    const auto text = helpTextAt (mousePosition);
    helpLabel.setBounds (helpLabelBounds);

    if (text.isNotEmpty())
    {
        helpLabel.setText (text, juce::dontSendNotification);

        // Coming back during a fade-out: that fade ends at once and a whole fade-in follows.
        // Moving between controls while shown changes only the text.
        if (! helpLabelShown)
            helpAnimator.cancelAnimation (helpLabel, true);

        if (! helpAnimator.isAnimating (helpLabel))
            helpAnimator.fadeIn (helpLabel, helpFadeTimeMs);

        helpLabelShown = true;
    }
    else
    {
        // The label hides at once and a snapshot of it fades; its text stays in the hidden label.
        helpAnimator.fadeOut (helpLabel, helpFadeTimeMs);
        helpLabelShown = false;
    }

    lastHelpMousePosition = mousePosition;
}

} // namespace tavrel
