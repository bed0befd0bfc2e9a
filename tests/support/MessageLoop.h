#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavrel::test
{

/** Runs the message loop on the calling (message) thread for this long: timers fire and
    asynchronous notifications are delivered. */
void runMessageLoopFor (int milliseconds);

/** Runs the message loop until the condition holds or the time-out passes; returns the condition. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

/** Draws a component (and its children) off-screen into an opaque ARGB image of its size. */
juce::Image drawOffscreen (juce::Component& component, juce::Colour backdrop = juce::Colours::black);

/** Writes an image as PNG into $TAVREL_TEST_IMAGES (when set), for a person to look at. */
void saveImageIfRequested (const juce::Image& image, const juce::String& name);

} // namespace tavrel::test
