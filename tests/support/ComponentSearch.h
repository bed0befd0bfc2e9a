#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Finding a component's children the way a user sees them (by kind and text) and pressing
// the mouse on a component that is on the desktop, through its peer as a real click arrives.

namespace tavrel::test
{

/** Depth-first, in child order: the first child of type T that satisfies the condition. */
template <typename T>
T* findChild (juce::Component& parent, const std::function<bool (T&)>& condition = [] (T&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && condition (*typed))
            return typed;

        if (auto* found = findChild<T> (*child, condition))
            return found;
    }

    return nullptr;
}

/** Every child of type T, depth-first in child order. */
template <typename T>
std::vector<T*> findChildren (juce::Component& parent)
{
    std::vector<T*> found;

    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);

        const auto nested = findChildren<T> (*child);
        found.insert (found.end(), nested.begin(), nested.end());
    }

    return found;
}

/** The text button with this text, or nullptr. */
inline juce::TextButton* buttonWithText (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

/** Runs the click handler of the button with this text, as a click does; fails the test when
    there is no such button. */
inline void pressButton (juce::Component& parent, const juce::String& text)
{
    auto* button = buttonWithText (parent, text);

    if (button == nullptr || button->onClick == nullptr)
    {
        ADD_FAILURE() << "no button \"" << text << "\" with a click handler";
        return;
    }

    button->onClick();
}

/** The label with this text, or nullptr. */
inline juce::Label* labelWithText (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::Label> (parent, [&] (juce::Label& l) { return l.getText() == text; });
}

/** Presses and releases the left button at a point of a component that is on the desktop. */
void clickAt (juce::Component& onDesktop, juce::Point<int> position);

} // namespace tavrel::test
