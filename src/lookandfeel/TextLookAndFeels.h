#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Text editors and combo-box pop-up menus of the overlays and the export dialog.

namespace tavrel
{

/** The agreement text area: framework drawing, with the scroll-bar thumb in the meter grey.
    The scroll bars are the editor's children, so they find the colour through this
    look-and-feel without any colour set on them. */
class MyTextEditorLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    MyTextEditorLookAndFeel();
};

/** The export file-name field: a rounded background in the editor's own backgroundColourId
    and no outline at all, focused or not. */
class MainTextEditorLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
};

/** Combo boxes open their pop-up menus with their own look-and-feel, so attaching this to a
    combo box gives its menu a flat background without a border. Items, their highlight and
    the closed box keep the framework's drawing. */
class MainComboBoxLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
};

} // namespace tavrel
