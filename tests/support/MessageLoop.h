#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// How tests wait, so that none depends on how busy the machine is: a wait for another thread
// or for the window system polls for its condition and gives up only after patienceMs; timers
// are ticked by hand; "nothing happens later" is checked once what is already queued has been
// delivered, never after a fixed time.

namespace tavrel::test
{

/** How long a test waits for another thread, a timer or the window system before it gives up.
    Only a broken run takes this long, so it can be generous: a sanitizer build on a machine
    busy with other work runs a job many times slower than usual. */
constexpr int patienceMs = 60000;

/** Runs the message loop on the calling (message) thread until the condition holds or the
    time-out passes: timers fire and asynchronous notifications are delivered meanwhile.
    Returns the condition. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds = patienceMs);

/** Delivers what is queued on the message thread now (clicks, asynchronous notifications,
    command messages), then what those deliveries queued in turn, a few rounds deep. Messages
    are delivered in order, so once a marker posted after them arrives they have all been
    handled. False only when a marker did not arrive within patienceMs. */
bool deliverPendingMessages();

/** Polls the condition on the calling thread, without turning the message loop, until it holds
    or the time-out passes. Returns the condition. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds = patienceMs);

/** Calls a timer's callback as its ticks would, here and now. */
void tick (juce::Timer& timer, int numTicks = 1);

/** Draws a component (and its children) off-screen into an opaque ARGB image of its size. */
juce::Image drawOffscreen (juce::Component& component, juce::Colour backdrop = juce::Colours::black);

/** Writes an image as PNG into $TAVREL_TEST_IMAGES (when set), for a person to look at. */
void saveImageIfRequested (const juce::Image& image, const juce::String& name);

} // namespace tavrel::test
