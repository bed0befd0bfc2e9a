#include "platform/Platform.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>

namespace tavrel
{

namespace
{
    Platform* installedPlatform = nullptr;
}

Platform& Platform::current()
{
    static SystemPlatform systemPlatform;
    return installedPlatform != nullptr ? *installedPlatform : systemPlatform;
}

void Platform::setCurrent (Platform* replacement)
{
    installedPlatform = replacement;
}

juce::String SystemPlatform::fetchText (const juce::URL& url)
{
    // JUCE's default sets no time-out (curl then waits up to 300 s); with one, curl also gives
    // up on a transfer that stalls below 100 bytes/s for as long.
    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                       .withConnectionTimeoutMs (fetchTimeoutMs)
                       .withNumRedirectsToFollow (5);

    auto stream = url.createInputStream (options);

    if (stream == nullptr)
        return {};

    // One byte more than allowed tells a reply that is too long from one that just fits.
    juce::MemoryBlock data;
    stream->readIntoMemoryBlock (data, maximumFetchBytes + 1);

    if (data.getSize() > (size_t) maximumFetchBytes)
        return {};

    return data.toString();
}

juce::File SystemPlatform::browseForFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                                const juce::String& patterns)
{
    juce::FileChooser chooser (title, initialFolder, patterns);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::File SystemPlatform::browseForDirectory (const juce::String& title, const juce::File& initialFolder)
{
    juce::FileChooser chooser (title, initialFolder);
    return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
}

juce::File SystemPlatform::browseForFileToSave (const juce::String& title, const juce::File& initialFile,
                                                const juce::String& patterns, bool warnAboutOverwriting)
{
    juce::FileChooser chooser (title, initialFile, patterns);
    return chooser.browseForFileToSave (warnAboutOverwriting) ? chooser.getResult() : juce::File();
}

void SystemPlatform::showAlertAsync (const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showAsync (juce::MessageBoxOptions()
                                           .withIconType (juce::MessageBoxIconType::InfoIcon)
                                           .withTitle (title)
                                           .withMessage (message)
                                           .withButton ("OK"),
                                       nullptr);
}

void SystemPlatform::openWebPage (const juce::URL& url)
{
    url.launchInDefaultBrowser();
}

void SystemPlatform::revealFile (const juce::File& file)
{
    file.revealToUser();
}

void SystemPlatform::quit()
{
    juce::JUCEApplicationBase::quit();
}

LocalDate SystemPlatform::today()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};

    if (localtime_r (&now, &local) == nullptr)
        return {}; // 1900, day 0

    return { local.tm_year + 1900, local.tm_yday };
}

} // namespace tavrel
