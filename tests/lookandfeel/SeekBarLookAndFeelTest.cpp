/*
 * Checks how the seek bar style draws a horizontal slider: a two-pixel track that is white up to
 * the value times the width, truncated to whole pixels, and seek bar grey after that, with no
 * thumb. The parameterised cases call drawLinearSlider through drawDirect and check the result
 * with expectTrack, which demands exact colours and so allows no anti-aliased edge. The last test
 * drives a real slider with the style, which brings the framework's own layout and thumb inset
 * into play.
 */
#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "lookandfeel/SeekBarLookAndFeel.h"
#include "support/MessageLoop.h"

namespace tavrel
{
namespace
{

using test::backdrop;
using test::pixelIs;

struct SeekBarCase
{
    const char* name;
    // The track area handed to drawLinearSlider, in image pixels.
    int x, y, width, height;
    double value;
    int expectedTop;   // first of the two track rows, from the slider's top edge
    int expectedWhite; // pixels of the played part
};

void PrintTo (const SeekBarCase& seekCase, std::ostream* os)
{
    *os << seekCase.name;
}

// Checks every pixel of the track rows and the rows and columns around them.
void expectTrack (const juce::Image& image, int x, int width, int top, int white)
{
    const auto grey = juce::Colour::fromString (SEEK_BAR_BACKGROUND_COLOUR);

    // Scans every column of the image, so the backdrop columns left of x and right of the track
    // are checked as well.
    for (int column = 0; column < image.getWidth(); ++column)
    {
        const bool onTrack = column >= x && column < x + width;
        const auto expected = ! onTrack ? backdrop : (column < x + white ? juce::Colours::white : grey);
        // Tolerance 0: both track rows must be exactly white or grey and the rows just above and
        // below untouched backdrop; a failing ASSERT_TRUE returns from expectTrack only.
        ASSERT_TRUE (pixelIs (image, column, top, expected, 0)) << "column " << column;
        ASSERT_TRUE (pixelIs (image, column, top + 1, expected, 0)) << "column " << column;
        ASSERT_TRUE (pixelIs (image, column, top - 1, backdrop, 0)) << "column " << column;
        ASSERT_TRUE (pixelIs (image, column, top + 2, backdrop, 0)) << "column " << column;
    }
}

class SeekBarDrawing : public testing::TestWithParam<SeekBarCase>
{
};

TEST_P (SeekBarDrawing, DrawsATwoPixelTrackWhoseWhitePartIsTheTruncatedValue)
{
    const auto& seekCase = GetParam();
    SeekBarLookAndFeel style;
    juce::Slider slider;
    // Interval 0 keeps the value continuous, so 0.999 is not snapped to a step.
    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (seekCase.value, juce::dontSendNotification);

    // The two spare columns and rows leave backdrop for expectTrack to find to the right of the
    // track's end and below it.
    const auto image = test::drawDirect (seekCase.x + seekCase.width + 2, seekCase.y + seekCase.height + 2,
                                         [&] (juce::Graphics& g) {
                                             // The position arguments are deliberately unrelated to the value.
                                             style.drawLinearSlider (g, seekCase.x, seekCase.y, seekCase.width,
                                                                     seekCase.height, 3.0f, 1.0f, 5.0f,
                                                                     juce::Slider::LinearHorizontal, slider);
                                         });
    test::saveImageIfRequested (image, juce::String ("seekbar-") + seekCase.name);

    expectTrack (image, seekCase.x, seekCase.width, seekCase.expectedTop, seekCase.expectedWhite);
}

// White counts are width times value truncated: 301 x 0.5 = 150.5 gives 150, and 301 x 0.999 =
// 300.699 gives 300. Expected tops fit height / 2 - 1 in integer division, whatever y is: 20 and
// 21 give 9, 22 gives 10.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, SeekBarDrawing,
                          testing::Values (SeekBarCase { "Empty", 0, 0, 301, 20, 0.0, 9, 0 },
                                           SeekBarCase { "Full", 0, 0, 301, 20, 1.0, 9, 301 },
                                           SeekBarCase { "HalfIsTruncated", 0, 0, 301, 20, 0.5, 9, 150 },
                                           SeekBarCase { "NearlyFullIsTruncated", 0, 0, 301, 20, 0.999, 9, 300 },
                                           SeekBarCase { "OddHeightTruncates", 0, 0, 301, 21, 0.5, 9, 150 },
                                           SeekBarCase { "TrackAreaYIsIgnored", 0, 6, 301, 20, 0.5, 9, 150 },
                                           SeekBarCase { "StartsAtTheTrackAreaX", 11, 0, 100, 22, 0.25, 10, 25 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (SeekBar, DrawsNoThumb)
{
    SeekBarLookAndFeel style;
    juce::Slider slider;
    slider.setValue (0.5, juce::dontSendNotification);
    const auto image = test::drawDirect (100, 22, [&] (juce::Graphics& g) {
        style.drawLinearSliderThumb (g, 0, 0, 100, 22, 50.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
    });

    // An empty ink rectangle over the whole image means the thumb call left every pixel as
    // backdrop.
    EXPECT_TRUE (test::inkBounds (image, image.getBounds(), backdrop).isEmpty());
}

// The seek bar as the main window sets it up (773 x 22, no text box, disabled until a track is
// loaded). The framework insets the track by the thumb radius, min (12, height / 2) = 11.
TEST (SeekBarComponent, DrawsThroughItsStyleInsideTheFrameworksThumbInset)
{
    SeekBarLookAndFeel style;
    juce::Slider seekBar;
    seekBar.setRange (0.0, 1.0, 0.0);
    seekBar.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    seekBar.setLookAndFeel (&style);
    // The slider is disabled, yet expectTrack still wants exact white and grey, so the style must
    // not dim a disabled seek bar.
    seekBar.setEnabled (false);
    seekBar.setBounds (0, 0, 773, 22);
    seekBar.setValue (0.5, juce::dontSendNotification);

    const auto image = test::snapshotOverBackdrop (seekBar);
    test::saveImageIfRequested (image, "seekbar-component");

    // The track starts at x 11 and runs 773 - 2 x 11 = 751 pixels; half of 751 is 375.5, truncated
    // to 375 white pixels; a height of 22 puts the rows at 10 and 11.
    expectTrack (image, 11, 751, 10, 375);
}

} // namespace
} // namespace tavrel
