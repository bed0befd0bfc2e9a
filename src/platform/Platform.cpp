#include "platform/Platform.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <memory>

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

namespace
{
    /** One GET, read on a thread of its own so that its caller waits for one deadline whatever
        the server does: a server can hold a transfer open for hours by sending a few hundred
        bytes a second, and the framework's stream only gives up on one slower than 100 bytes a
        second. Past the deadline the caller cancels the stream and goes on; the thread shares
        the transfer and ends once its read notices the cancel, within about a second. */
    class Transfer
    {
    public:
        Transfer (const juce::URL& url, int timeoutMs) : stream (url, false)
        {
            // Without a time-out curl waits up to 300 s to connect; with one it also gives up on
            // a transfer that stalls below 100 bytes/s for as long.
            stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (5);
        }

        /** On the transfer's own thread. */
        void run()
        {
            reply = readWhole();
            arrived.signal();
        }

        HttpReply await (int timeoutMs)
        {
            if (arrived.wait (timeoutMs))
                return reply;

            stream.cancel();
            return {};
        }

    private:
        HttpReply readWhole()
        {
            if (! stream.connect (nullptr))
                return {};

            // One byte more than allowed tells a reply that is too long from one that just fits.
            juce::MemoryBlock data;
            stream.readIntoMemoryBlock (data, SystemPlatform::maximumFetchBytes + 1);
            const auto received = (juce::int64) data.getSize();
            const auto announced = stream.getTotalLength();

            if (stream.isError() || received > SystemPlatform::maximumFetchBytes || (announced >= 0 && received != announced))
                return {};

            return { stream.getStatusCode(), data.toString() };
        }

        juce::WebInputStream stream;
        juce::WaitableEvent arrived;
        HttpReply reply; // written by the thread before it signals arrived
    };
}

HttpReply SystemPlatform::fetchText (const juce::URL& url)
{
    auto transfer = std::make_shared<Transfer> (url, fetchTimeoutMs);

    if (! juce::Thread::launch ([transfer] { transfer->run(); }))
        return {};

    return transfer->await (fetchTimeoutMs);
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
