#include "application/overlays/LaunchScreen.h"

#include "BinaryData.h"
#include "application/overlays/OverlayControls.h"
#include "lookandfeel/Colours.h"

namespace tavrel
{

LaunchScreen::LaunchScreen()
{
    overlay::addLabel (*this, titleLabel, "TAVREL", juce::Justification::centred);
    titleLabel.setFont (juce::Font ("Arial", 25.5f, juce::Font::plain).withExtraKerningFactor (1.1f));
    titleLabel.setColour (juce::Label::textColourId, colourOf (PRODUCT_BLUE));

    overlay::addLabel (*this, promptLabel, "Click here or drag & drop an audio file to begin", juce::Justification::centred);
    promptLabel.setFont (juce::Font (18.0f));
    promptLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    promptLabel.setVisible (false);

    overlay::addLabel (*this, versionLabel, "Version " + APP_VERSION, juce::Justification::centred);
    versionLabel.setColour (juce::Label::textColourId, juce::Colours::lightgrey);

    // A press on a label reaches mouseDown like a press on the background.
    for (auto* label : { &titleLabel, &promptLabel, &versionLabel })
        label->addMouseListener (this, true);

    startTimer (fadeTimeMs);
}

LaunchScreen::~LaunchScreen() = default;

void LaunchScreen::mouseDown (const juce::MouseEvent&)
{
    animator.cancelAllAnimations (true);
    setVisible (false);
}

void LaunchScreen::paint (juce::Graphics& g)
{
    g.fillAll (colourOf (APP_BACKGROUND_COLOUR));

    const auto image = logo();

    if (image.isValid())
    {
        g.setOpacity (0.9f);
        g.drawImageAt (image, logoX, logoY);
    }
}

void LaunchScreen::resized()
{
    const int m = getWidth() / 2;
    titleLabel.setBounds (m - 342, 325, 700, 30);
    promptLabel.setBounds (m - 250, 385, 500, 50);
    versionLabel.setBounds (m - 250, 590, 500, 22);
}

void LaunchScreen::timerCallback()
{
    fadedIn = ! fadedIn;

    // fadeOut hides the label at once and fades a snapshot of it when it is on screen; fadeIn
    // does nothing to a label already shown at full opacity.
    if (fadedIn)
        animator.fadeIn (promptLabel, fadeTimeMs);
    else
        animator.fadeOut (promptLabel, fadeTimeMs);
}

juce::Image LaunchScreen::logo()
{
    return juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);
}

} // namespace tavrel
