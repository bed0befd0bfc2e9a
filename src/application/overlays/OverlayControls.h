#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The set-up every overlay gives its labels and buttons: added visible, text set without a
// change notification, and the component ID tests find them by where the overlay gives one.

namespace tavrel::overlay
{

inline void addLabel (juce::Component& parent, juce::Label& label, const juce::String& text,
                      juce::Justification justification, const juce::String& componentID = {})
{
    label.setComponentID (componentID);
    parent.addAndMakeVisible (label);
    label.setJustificationType (justification);
    label.setText (text, juce::dontSendNotification);
}

inline void addButton (juce::Component& parent, juce::TextButton& button, const juce::String& text,
                       juce::LookAndFeel& style, std::function<void()> onClick, const juce::String& componentID = {})
{
    button.setComponentID (componentID);
    parent.addAndMakeVisible (button);
    button.setButtonText (text);
    button.onClick = std::move (onClick);
    button.setLookAndFeel (&style);
}

} // namespace tavrel::overlay
