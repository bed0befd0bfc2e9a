// The mouse wheel over a value label steps its value: up for a positive vertical movement,
// down for a negative one, whatever the platform's scroll direction. A step is the movement
// times the label's factor, but at least its smallest step; the value is then rounded to the
// label's grid, held inside its limits and committed exactly as a typed value is. The labels
// of a switched-off filter do not react; the crossover and sub-bass labels always do.
//
// For frequencies the factor, the smallest step and the grid all follow the value before the
// step: from 990 Hz one step up gives 1000 Hz, from 1000 Hz one step down gives 900 Hz.

#include "application/MainContentComponent.h"

#include <algorithm>

namespace tavrel
{

namespace
{
    /** How far one wheel event moves a value: the movement times the factor (formed in single
        precision), at least the smallest step in the wheel's direction; nothing for a purely
        sideways scroll. */
    double wheelStep (float deltaY, float factor, double smallest)
    {
        const double scaled = deltaY * factor;

        if (deltaY > 0.0f)
            return std::max (scaled, smallest);

        if (deltaY < 0.0f)
            return std::min (scaled, -smallest);

        return 0.0;
    }
}

void MainContentComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The component registered as mouse listener of every value label: a wheel over a label
    // arrives with the label as the event's component. A wheel over anything else changes
    // nothing (knobs turn by themselves).
    for (int index = 0; index < numValueFields; ++index)
    {
        const auto field = valueField (index);

        if (e.eventComponent != &field.label)
            continue;

        if (field.filterSwitch != nullptr && *field.filterSwitch != FilterOn)
            return;

        const double current = field.stored;
        const bool below1k = current < 1000.0;
        double step = 0.0;

        switch (field.grid)
        {
            case ValueField::Grid::wholeHertz: step = wheelStep (wheel.deltaY, 10.0f, 1.0); break;
            case ValueField::Grid::tenths:     step = wheelStep (wheel.deltaY, 1.0f, 0.1); break;
            case ValueField::Grid::frequency:  step = wheelStep (wheel.deltaY, below1k ? 100.0f : 1000.0f, below1k ? 10.0 : 100.0); break;
        }

        commitValue (field, field.roundToGrid (current + step, current));
        return;
    }
}

} // namespace tavrel
