/*
 * Implements the waits and test helpers declared in MessageLoop.h. runMessageLoopUntil turns the
 * message loop in 5 ms slices between checks of its condition. deliverPendingMessages builds on it
 * by posting markers behind whatever is already queued. waitUntil only sleeps and polls, for
 * conditions another thread makes true. tick, drawOffscreen and saveImageIfRequested need no
 * waiting at all.
 */
#include "support/MessageLoop.h"

#include <chrono>
#include <memory>
#include <thread>

namespace tavrel::test
{

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

bool deliverPendingMessages()
{
    // Each round's marker is posted after what the previous round's deliveries queued, which is
    // how nested messages get reached.
    for (int round = 0; round < 3; ++round)
    {
        // Shared ownership keeps the flag alive if the marker is delivered only after this
        // function has returned on a time-out.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });

        if (! runMessageLoopUntil ([delivered] { return *delivered; }))
            return false;
    }

    return true;
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMilliseconds);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return condition();

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

void tick (juce::Timer& timer, int numTicks)
{
    for (int i = 0; i < numTicks; ++i)
        timer.timerCallback();
}

juce::Image drawOffscreen (juce::Component& component, juce::Colour backdrop)
{
    // jmax keeps the image at least 1 by 1 for a component not laid out yet.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    component.paintEntireComponent (g, true);
    return image;
}

void saveImageIfRequested (const juce::Image& image, const juce::String& name)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("TAVREL_TEST_IMAGES", {});

    if (folderName.isEmpty())
        return;

    const juce::File folder (folderName);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    // A JUCE file output stream appends to an existing file, so an earlier image of that name is
    // removed first.
    file.deleteFile();

    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *stream);
}

} // namespace tavrel::test
