#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application object: builds the main component, then the main window around it, and
// deletes the window (and with it the main component) when the message loop has ended.

namespace tavrel
{

class Application final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    class MainWindow final : public juce::DocumentWindow
    {
    public:
        MainWindow (Application& owner, juce::Component* ownedContent);
        void closeButtonPressed() override;

    private:
        Application& application;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

/** Makes text drawn in "Arial" (absent on Linux) fall back to a predictable face. */
void installFontFallback();

} // namespace tavrel
