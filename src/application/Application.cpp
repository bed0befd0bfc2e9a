#include "application/Application.h"

#include "application/MainContentComponent.h"
#include "lookandfeel/Colours.h"

namespace tavrel
{

void installFontFallback()
{
    juce::Font::setFallbackFontName ("DejaVu Sans");
}

const juce::String Application::getApplicationName()
{
    return "Tavrel";
}

const juce::String Application::getApplicationVersion()
{
    return APP_VERSION;
}

void Application::initialise (const juce::String&)
{
    installFontFallback();

    // The main component is complete (device open, settings file, update check) before the
    // window that shows it exists.
    auto* content = new MainContentComponent();
    mainWindow = std::make_unique<MainWindow> (*this, content);
}

void Application::shutdown()
{
    mainWindow = nullptr;
}

Application::MainWindow::MainWindow (Application& owner, juce::Component* ownedContent)
    : juce::DocumentWindow (owner.getApplicationName(),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons),
      application (owner)
{
    setUsingNativeTitleBar (true);
    setContentOwned (ownedContent, true);

    // A window that wants the focus itself takes it whenever it is activated, and the keys
    // would never reach the main component's key handler; without it the focus goes to the
    // content.
    setWantsKeyboardFocus (false);
    setResizable (false, false);
    setResizeLimits (400, 120, 10000, 10000);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void Application::MainWindow::closeButtonPressed()
{
    application.systemRequestedQuit();
}

} // namespace tavrel
