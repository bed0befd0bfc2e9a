// Painting the main window: the background, the top band and the panels, the bracket lines
// under the tone knobs, the coloured backgrounds of the filter value labels, and the meters.
// paint() always issues the whole drawing and the framework clips it to the repainted area;
// colours are read from their texts at every paint.

#include "application/MainContentComponent.h"
#include "lookandfeel/Colours.h"

namespace tavrel
{

namespace
{
    // Written where they are drawn, not taken from the palette: the window's own three greys.
    const juce::String backgroundColour = "FF202328";
    const juce::String panelColour = "FF292C31";
    const juce::String bracketColour = "FF808080";

    /** A value label's background shape: a rectangle, or one rounded on its right end (the last
        label of a section, so switch and labels read as one pill). */
    juce::Path labelShape (juce::Rectangle<int> bounds, bool roundRightEnd)
    {
        juce::Path shape;
        const float radius = roundRightEnd ? 7.0f : 0.0f;
        shape.addRoundedRectangle ((float) bounds.getX(), (float) bounds.getY(), (float) bounds.getWidth(),
                                   (float) bounds.getHeight(), radius, radius, false, roundRightEnd, false, roundRightEnd);
        return shape;
    }
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.setColour (colourOf (backgroundColour));
    g.fillRect (getLocalBounds());

    paintPanels (g);
    paintBrackets (g);
    paintValueLabelBackgrounds (g);
    paintMeters (g);

    hasPainted = true;
}

void MainContentComponent::paintPanels (juce::Graphics& g) const
{
    g.setColour (colourOf (panelColour));
    g.fillRect (0, 0, 1000, 104); // the top band: status, transport, menu and memory row

    const juce::Rectangle<float> panels[] = {
        { 9, 131, 818, 62 },    // high-pass filter and parametric bands
        { 9, 201, 818, 217 },   // compressor, master volume, limiter
        { 9, 426, 162, 180 },   // sub-bass
        { 179, 426, 478, 180 }, // graphic equaliser and crossovers
        { 665, 426, 162, 180 }, // stereo width
        { 835, 131, 156, 475 }, // readouts and meters
    };

    for (const auto& panel : panels)
        g.fillRoundedRectangle (panel, 4.0f);
}

void MainContentComponent::paintBrackets (juce::Graphics& g) const
{
    // Thin lines under the tone knobs, running into their frequency labels and turning upward
    // at the outer ends. Half-pixel positions put the 1-pixel lines exactly on pixel rows.
    const std::vector<std::vector<juce::Point<float>>> polylines = {
        { { 31.5f, 572.5f }, { 31.5f, 586.5f }, { 69.5f, 586.5f } },
        { { 113.5f, 586.5f }, { 151.5f, 586.5f }, { 151.5f, 572.5f } },
        { { 236.5f, 570.5f }, { 236.5f, 584.5f }, { 297.5f, 584.5f } },
        { { 392.5f, 584.5f }, { 349.5f, 584.5f } },
        { { 487.5f, 584.5f }, { 444.5f, 584.5f } },
        { { 537.5f, 584.5f }, { 598.5f, 584.5f }, { 598.5f, 570.5f } },
    };

    juce::Path path;

    for (const auto& line : polylines)
    {
        path.startNewSubPath (line.front());

        for (size_t i = 1; i < line.size(); ++i)
            path.lineTo (line[i]);
    }

    g.setColour (colourOf (bracketColour));
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void MainContentComponent::paintValueLabelBackgrounds (juce::Graphics& g) const
{
    // A switched-on section shows its colour behind its labels (a quarter of it behind a label
    // being edited, so the typed text stands out); a switched-off one shows the off grey.
    const struct
    {
        const juce::TextButton& onOffSwitch;
        juce::String accent;
        std::vector<const juce::Label*> labels; // the last one is rounded on its right end
    } sections[] = {
        { highPassEnableButton, YELLOW_COLOUR, { &highPassFrequencyLabel } },
        { parametricEnableButton[0], SEAFOAM_COLOUR, { &parametricGainLabel[0], &parametricFrequencyLabel[0], &parametricQLabel[0] } },
        { parametricEnableButton[1], PINK_COLOUR, { &parametricGainLabel[1], &parametricFrequencyLabel[1], &parametricQLabel[1] } },
    };

    for (const auto& section : sections)
    {
        const bool on = section.onOffSwitch.getToggleState();

        for (size_t i = 0; i < section.labels.size(); ++i)
        {
            const auto* label = section.labels[i];
            auto fill = on ? colourOf (section.accent) : colourOf (PARAMETRIC_OFF_BACKGROUND_COLOUR);

            if (on && label->isBeingEdited())
                fill = fill.withAlpha (0.25f);

            g.setColour (fill);
            g.fillPath (labelShape (label->getBounds(), i + 1 == section.labels.size()));
        }
    }
}

void MainContentComponent::paintMeters (juce::Graphics& g) const
{
    using namespace meters;
    const auto& p = meterPixels;
    const bool bypassed = parameters.activeMemory.load (std::memory_order_relaxed) == Bypass;

    for (int c = 0; c < 2; ++c)
    {
        const int x = levelColumnX[c];

        // Gain reduction beside the level column; in the dual mode the soft pair moves outward.
        if (! bypassed)
        {
            switch (parameters.limiterMode)
            {
                case LimiterSoft: paintGainReductionPair (g, innerGainReductionX[c], c, true); break;
                case LimiterHard: paintGainReductionPair (g, innerGainReductionX[c], c, false); break;
                case LimiterDual:
                    paintGainReductionPair (g, outerGainReductionX[c], c, true);
                    paintGainReductionPair (g, innerGainReductionX[c], c, false);
                    break;
                case LimiterOff:
                default: break;
            }
        }

        g.setColour (colourOf (METER_BACKGROUND_COLOUR));
        g.fillRect (x, zeroDbY, levelColumnWidth, p.peak[c]);

        const bool clipped = chainRunner.clipIndicator[c].load (std::memory_order_relaxed);
        g.setColour (colourOf (clipped ? CLIPPING_INDICATOR_COLOUR : panelColour));
        g.fillRect (clipArea (c));

        // The very first paint shows the columns without their bars (and so does any paint
        // before the timer has read the meters once).
        if (hasPainted && meterPixelsComputed)
        {
            g.setColour (colourOf (METER_PEAK_COLOUR));
            g.fillRect (x, zeroDbY + p.peak[c], levelColumnWidth, p.rms[c] - p.peak[c]);
            g.setColour (colourOf (METER_RMS_COLOUR));
            g.fillRect (x, zeroDbY + p.rms[c], levelColumnWidth, scalePixels - p.rms[c]);
            g.setColour (colourOf (METER_PEAK_HOLD_COLOUR));
            g.fillRect (x, zeroDbY + p.peakHold[c], levelColumnWidth, markerHeight);
        }
    }
}

void MainContentComponent::paintGainReductionPair (juce::Graphics& g, int x, int c, bool soft) const
{
    // The bar hangs from the threshold (or ceiling) with the last block's reduction, never
    // shorter than the marker, so at rest it marks the threshold; the line shows the held value.
    using namespace meters;
    const auto& p = meterPixels;
    const int top = zeroDbY + (soft ? p.softThreshold : p.hardCeiling);

    g.setColour ((soft ? colourOf (LIGHT_PURPLE_COLOUR) : juce::Colours::white).withAlpha (0.85f));
    g.fillRect (x, top, gainReductionWidth, soft ? p.softGainReduction[c] : p.hardGainReduction[c]);
    g.fillRect (x, top + (soft ? p.softGainReductionHold[c] : p.hardGainReductionHold[c]), gainReductionWidth, markerHeight);
}

} // namespace tavrel
