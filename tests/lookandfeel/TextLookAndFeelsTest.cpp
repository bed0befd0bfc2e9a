/*
 * Tests the text editor and combo box styles, some by calling their drawing methods directly and
 * some through real components that need a window on the desktop. countPixels counts exact colour
 * matches in an area. TestWindow puts a component on the desktop and waits for it to show, which
 * keyboard focus and pop-up menus require. Each test sets the colours the component's owner would
 * set, then checks chosen pixels or pixel counts against the backdrop and the expected face
 * colour.
 */
#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "lookandfeel/TextLookAndFeels.h"
#include "support/MessageLoop.h"

namespace tavrel
{
namespace
{

using test::backdrop;
using test::pixelIs;

// Counts exact matches only, so an anti-aliased pixel close to the colour is not counted.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;

    return count;
}

// Puts a component into a window of its own size, for the tests that need focus or pop-ups.
class TestWindow
{
public:
    // The content must outlive the TestWindow; the tests declare the window after the component,
    // so the window is destroyed first.
    explicit TestWindow (juce::Component& contentToShow) : content (contentToShow)
    {
        window.setSize (content.getWidth(), content.getHeight());
        window.addAndMakeVisible (content);
        window.addToDesktop (0);
        window.setVisible (true);
        // The check is non-fatal: if the window never shows, the test carries on and fails later
        // on whatever needed it.
        EXPECT_TRUE (test::runMessageLoopUntil ([this] { return window.isShowing(); }));
    }

    // Detaches the content before the window member is destroyed, so the component the test owns
    // is left without a parent.
    ~TestWindow() { window.removeChildComponent (&content); }

private:
    juce::Component& content;
    juce::Component window;
};

// The agreement screen's text view as the agreement screen sets it up, with more text than fits.
TEST (AgreementTextEditor, ScrollBarThumbTakesTheMeterGreyFromTheStyleAlone)
{
    MyTextEditorLookAndFeel style;
    // Checked on the style itself: the editor below never sets a thumb colour, so a thumb in this
    // colour can only come from the style.
    EXPECT_EQ (style.findColour (juce::ScrollBar::thumbColourId), juce::Colour::fromString (METER_BACKGROUND_COLOUR));

    juce::TextEditor editor;
    editor.setReadOnly (true);
    editor.setLookAndFeel (&style);
    const auto face = juce::Colour::fromString (MAIN_MENU_BACKGROUND_COLOUR);
    // Background and outline share the face colour, so neither can be mistaken for the thumb.
    editor.setColour (juce::TextEditor::backgroundColourId, face);
    editor.setColour (juce::TextEditor::outlineColourId, face);
    editor.setMultiLine (true, true);
    editor.setBounds (0, 0, 300, 120);

    juce::String text;
    // Sixty lines overflow the 120-pixel-high editor, so a vertical scroll bar with a thumb
    // appears.
    for (int line = 0; line < 60; ++line)
        text << "Line " << line << " of the agreement\n";
    editor.setText (text, false);

    const auto image = test::snapshotOverBackdrop (editor);
    test::saveImageIfRequested (image, "text-agreement-editor");

    // The thumb sits at the top of the vertical scroll bar along the right edge.
    const auto thumb = juce::Colour::fromString (METER_BACKGROUND_COLOUR);
    // More than 20 thumb-coloured pixels in the right 20 columns of the top 40 rows, and none in
    // the left 270 columns, tie the colour to the scroll bar alone.
    EXPECT_GT (countPixels (image, { 280, 0, 20, 40 }, thumb), 20);
    EXPECT_EQ (countPixels (image, { 0, 0, 270, 120 }, thumb), 0);
}

TEST (FileNameEditor, BackgroundIsRoundedInTheEditorsOwnColourWithNoOutline)
{
    MainTextEditorLookAndFeel style;
    const auto background = juce::Colour::fromString (TEXT_EDITOR_BACKGROUND_COLOUR);
    const auto outline = juce::Colour::fromString (TEXT_EDITOR_OUTLINE_COLOUR);

    struct Case
    {
        const char* name;
        juce::Colour background;
    };

    // In the transparent case the face equals the backdrop, so any fill or outline the style adds
    // on its own shows up as a mismatch.
    for (const auto& editorCase : { Case { "Opaque", background }, Case { "Transparent", juce::Colour (0x00000000) } })
    {
        SCOPED_TRACE (editorCase.name);
        juce::TextEditor editor;
        editor.setColour (juce::TextEditor::backgroundColourId, editorCase.background);
        editor.setColour (juce::TextEditor::outlineColourId, outline);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, outline);
        editor.setSize (200, 30);

        const auto image = test::drawDirect (200, 30, [&] (juce::Graphics& g) {
            style.fillTextEditorBackground (g, 200, 30, editor);
            style.drawTextEditorOutline (g, 200, 30, editor);
        });
        test::saveImageIfRequested (image, juce::String ("text-file-name-editor-") + editorCase.name);

        // The expected face is the editor's background laid over the backdrop.
        const auto face = backdrop.overlaidWith (editorCase.background);
        // Corner size 10: (2, 2) lies outside the rounded corner, the edges' middles inside.
        for (const auto [x, y] : { std::pair { 0, 0 }, std::pair { 2, 2 }, std::pair { 199, 29 }, std::pair { 197, 27 } })
            EXPECT_TRUE (pixelIs (image, x, y, backdrop)) << "corner";
        // The middle of each edge, the centre and (10, 0), where the straight top edge begins
        // after the corner, must show the face and not the outline colour.
        for (const auto [x, y] : { std::pair { 0, 15 }, std::pair { 100, 0 }, std::pair { 199, 15 }, std::pair { 100, 29 },
                                   std::pair { 10, 0 }, std::pair { 100, 15 } })
            EXPECT_TRUE (pixelIs (image, x, y, face)) << "face";
    }
}

// The export dialog's file-name field with the keyboard focus: still no outline or focus ring.
TEST (FileNameEditor, KeepsNoOutlineWhileFocused)
{
    MainTextEditorLookAndFeel style;
    juce::TextEditor editor;
    editor.setLookAndFeel (&style);
    const auto outline = juce::Colour::fromString (TEXT_EDITOR_OUTLINE_COLOUR);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour::fromString (TEXT_EDITOR_BACKGROUND_COLOUR));
    editor.setColour (juce::TextEditor::outlineColourId, outline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, outline);
    // Hides the caret so that it is not drawn into the snapshot.
    editor.setCaretVisible (false);
    editor.setBounds (0, 0, 200, 30);

    // Only a showing component can take keyboard focus, so the window comes before
    // grabKeyboardFocus, and the message loop then runs until the focus has arrived.
    TestWindow window (editor);
    editor.grabKeyboardFocus();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return editor.hasKeyboardFocus (true); }));

    const auto image = test::snapshotOverBackdrop (editor);
    test::saveImageIfRequested (image, "text-file-name-editor-focused");
    const auto face = juce::Colour::fromString (TEXT_EDITOR_BACKGROUND_COLOUR);
    // The rounded corner stays backdrop, and both the outermost and the next pixel in along each
    // edge show the face, so there is no one- or two-pixel focus ring.
    EXPECT_TRUE (pixelIs (image, 0, 0, backdrop));
    for (const auto [x, y] : { std::pair { 0, 15 }, std::pair { 1, 15 }, std::pair { 100, 0 }, std::pair { 100, 1 },
                               std::pair { 199, 15 }, std::pair { 100, 29 } })
        EXPECT_TRUE (pixelIs (image, x, y, face)) << "edge";
}

TEST (ComboBoxPopUp, BackgroundIsFlatWithNoBorder)
{
    MainComboBoxLookAndFeel style;
    const auto image = test::drawDirect (150, 80, [&] (juce::Graphics& g) { style.drawPopupMenuBackground (g, 150, 80); });

    // Exactly 150 x 80 = 12000 matching pixels means every pixel has the flat colour: no border,
    // shading or rounded corner.
    EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colour::fromString (PARAMETRIC_OFF_BACKGROUND_COLOUR)), 150 * 80);
}

// The settings panel's sample-rate list: its pop-up menu takes the combo box's style.
TEST (ComboBoxPopUp, MenuOfAComboBoxWithTheStyleIsFlat)
{
    MainComboBoxLookAndFeel style;
    juce::ComboBox rates;
    const auto face = juce::Colour::fromString (PARAMETRIC_OFF_BACKGROUND_COLOUR);
    rates.setColour (juce::ComboBox::backgroundColourId, face);
    rates.setColour (juce::ComboBox::outlineColourId, face);
    rates.setLookAndFeel (&style);
    rates.addItem ("44100", 1);
    rates.addItem ("48000", 2);
    rates.setSelectedId (1, juce::dontSendNotification);
    rates.setBounds (0, 0, 160, 24);

    TestWindow window (rates);
    rates.showPopup();

    // The pop-up is the last window of its own on the desktop.
    const auto popUp = [&]
    {
        juce::Component* found = nullptr;

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->getParentComponent() == nullptr
                                                                           && c != rates.getTopLevelComponent())
                found = c;

        return found;
    };

    // The pop-up does not show straight away, so the message loop runs until it is found and
    // showing.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return popUp() != nullptr && popUp()->isShowing(); }));
    const auto image = test::snapshotOverBackdrop (*popUp());
    test::saveImageIfRequested (image, "text-combo-box-pop-up");
    // The snapshot is taken first; the menu is then closed and awaited, so it is gone before rates
    // and its window are destroyed at the end of the test.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return popUp() == nullptr; })) << "the pop-up goes before its combo box";

    const int w = image.getWidth(), h = image.getHeight();
    // Fatal, so that w / 2 lies clear of the corners; face-coloured corners and edge midpoints
    // then show a square menu with no border.
    ASSERT_GT (w, 20);
    for (const auto [x, y] : { std::pair { 0, 0 }, std::pair { w - 1, 0 }, std::pair { 0, h - 1 }, std::pair { w - 1, h - 1 },
                               std::pair { w / 2, 0 }, std::pair { w / 2, h - 1 }, std::pair { 0, h / 2 }, std::pair { w - 1, h / 2 } })
        EXPECT_TRUE (pixelIs (image, x, y, face)) << "menu edge";
}

} // namespace
} // namespace tavrel
