/*
 * Delivers a left-button click to a component on the desktop through its peer, as three
 * timestamped events one millisecond apart: a button-free move to the point, a press, and a
 * release.
 */
#include "support/ComponentSearch.h"

namespace tavrel::test
{

void clickAt (juce::Component& onDesktop, juce::Point<int> position)
{
    auto* peer = onDesktop.getPeer();

    // Without a peer the event cannot be delivered. The failure does not stop the test.
    if (peer == nullptr)
    {
        ADD_FAILURE() << "the component is not on the desktop";
        return;
    }

    const auto where = position.toFloat();
    const auto time = juce::Time::currentTimeMillis();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // The position is passed to the peer unchanged, so it must be in the peer's coordinates.
    peer->handleMouseEvent (source, where, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent (source, where, pressed, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time + 1);
    peer->handleMouseEvent (source, where, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time + 2);
}

} // namespace tavrel::test
