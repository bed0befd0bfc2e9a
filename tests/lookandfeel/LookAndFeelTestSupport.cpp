/*
 * Renders look-and-feel drawing into images over the backdrop colour, then compares pixels.
 * drawDirect wraps a drawing callback in a throwaway Canvas component and passes it to
 * drawOffscreen. drawButtonDirect goes through drawDirect, and so does blockTextIs, which uses it
 * to render a reference block of text that the image under test must match pixel by pixel.
 * snapshotOverBackdrop lays a real component's own snapshot over the backdrop. pixelIs, blend and
 * inkBounds are the comparison pieces that the tests and blockTextIs build on.
 */
#include "lookandfeel/LookAndFeelTestSupport.h"

#include "support/MessageLoop.h"

#include <cmath>

namespace tavrel::test
{

namespace
{
    // Paints by calling back into the given function, so any drawing code can run as a component's
    // paint.
    class Canvas final : public juce::Component
    {
    public:
        explicit Canvas (const std::function<void (juce::Graphics&)>& drawToUse) : draw (drawToUse) {}
        void paint (juce::Graphics& g) override { draw (g); }

    private:
        // Held by reference, so the function must outlive the Canvas; that holds because
        // drawDirect's Canvas is a local that dies before draw does.
        const std::function<void (juce::Graphics&)>& draw;
    };
}

juce::Image drawDirect (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    Canvas canvas (draw);
    canvas.setSize (width, height);
    return drawOffscreen (canvas, backdrop);
}

juce::Image snapshotOverBackdrop (juce::Component& component)
{
    const auto snapshot = component.createComponentSnapshot (component.getLocalBounds());
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    // The backdrop goes down first, so any pixel the component leaves transparent reads as
    // backdrop green rather than as cleared zero.
    g.fillAll (backdrop);
    g.drawImageAt (snapshot, 0, 0);
    return image;
}

testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = image.getPixelAt (x, y);
    // Each channel difference is checked inclusively: with tolerance 3, an expected red of 200
    // accepts 197 to 203; tolerance 0 demands an exact match.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toString()
                                       << ", expected " << expected.toString();
}

juce::Colour blend (juce::Colour under, juce::Colour over, float opacity)
{
    // withAlpha replaces the over colour's own alpha, so the opacity argument alone decides how
    // much of it shows over the under colour.
    return under.overlaidWith (over.withAlpha (opacity));
}

juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Stays a default, empty rectangle when no pixel differs, which callers test with isEmpty. The
    // comparison is exact, so anti-aliased edge pixels count as ink; stray pixels at (10, 5) and
    // (12, 7) give a 3 x 3 rectangle at (10, 5).
    juce::Rectangle<int> bounds;
    bool found = false;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = found ? bounds.getUnion (pixel) : pixel;
                found = true;
            }

    return bounds;
}

juce::Point<int> polarPixel (float cx, float cy, float angle, float radius)
{
    // Screen y grows downwards, hence minus cosine: centre (50, 50) with radius 10 gives (50, 40)
    // at angle 0 and (60, 50) at angle pi / 2; floor rounds both axes the same way on either side
    // of the centre.
    return { (int) std::floor (cx + radius * std::sin (angle)), (int) std::floor (cy - radius * std::cos (angle)) };
}

juce::Image drawButtonDirect (juce::LookAndFeel& style, juce::TextButton& button, const ButtonState& state)
{
    // The style reads enabled and toggle state from the button itself, so both are set before
    // drawing; dontSendNotification keeps listeners out of it.
    button.setEnabled (state.enabled);
    button.setToggleState (state.on, juce::dontSendNotification);

    return drawDirect (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
        style.drawButtonBackground (g, button, juce::Colours::red, state.highlighted, state.down);
        style.drawButtonText (g, button, state.highlighted, state.down);
    });
}

testing::AssertionResult blockTextIs (const juce::Image& image, juce::Colour background, float fontHeight,
                                      juce::Colour colour, float opacity)
{
    const int width = image.getWidth(), height = image.getHeight();
    // Drawn at the image's own size through the same path, so reference and image line up pixel
    // for pixel.
    const auto reference = drawDirect (width, height, [&] (juce::Graphics& g) {
        g.fillAll (background);
        g.setColour (colour);
        g.setOpacity (opacity);
        g.setFont (juce::Font ("Arial", fontHeight, juce::Font::plain));
        g.drawText (blockText, 0, 0, width, height, juce::Justification::centred, true);
    });

    // Leaves out 8 pixels at each end, where the styles round their corners; an image 16 pixels
    // wide or less gives an empty area and so fails below.
    const juce::Rectangle<int> middle (8, 0, width - 16, height);
    const auto ink = inkBounds (reference, middle, background);

    // Empty ink means the reference drew nothing but background inside the middle area, so there
    // is nothing to compare against.
    if (ink.isEmpty())
        return testing::AssertionFailure() << "the reference text is not in the middle of the button";

    // The block's inside is solid text colour whatever the face.
    if (auto solid = pixelIs (image, ink.getCentreX(), ink.getCentreY(), blend (background, colour, opacity)); ! solid)
        return solid << " (text colour)";

    // Runs after the colour check, so a wrong text colour is reported as such rather than as the
    // first mismatching pixel; each pixel gets pixelIs's default tolerance of 3.
    for (int y = middle.getY(); y < middle.getBottom(); ++y)
        for (int x = middle.getX(); x < middle.getRight(); ++x)
            if (auto same = pixelIs (image, x, y, reference.getPixelAt (x, y)); ! same)
                return same << " (text at font height " << fontHeight << ", ink expected at " << ink.toString() << ")";

    return testing::AssertionSuccess();
}

} // namespace tavrel::test
