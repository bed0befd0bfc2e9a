#pragma once

#include <juce_core/juce_core.h>

// The one place where the application reaches the operating system beyond audio: the update
// check's text fetch, file dialogs, the asynchronous alert, the browser, the file manager,
// quitting and today's local date. Tests install their own implementation with
// Platform::setCurrent, so no test opens a dialog, a browser or the network.

namespace tavrel
{

/** What a GET brought back: the HTTP status and the whole body, or no reply at all (status 0,
    empty body) when none arrived whole in time. */
struct HttpReply
{
    int statusCode = 0;
    juce::String body;

    bool isSuccess() const noexcept { return statusCode >= 200 && statusCode < 300; }
};

/** A calendar date in local time; dayOfYear counts from 0 (1 January). */
struct LocalDate
{
    int year = 1900;
    int dayOfYear = 0;
};

class Platform
{
public:
    virtual ~Platform() = default;

    /** GET of a short text: its status and whole body, or no reply on any failure. Never
        blocks for longer than its time-out. */
    virtual HttpReply fetchText (const juce::URL& url) = 0;

    /** Modal dialogs; each returns a default-constructed File when the user cancels. */
    virtual juce::File browseForFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                            const juce::String& patterns) = 0;
    virtual juce::File browseForDirectory (const juce::String& title, const juce::File& initialFolder) = 0;
    virtual juce::File browseForFileToSave (const juce::String& title, const juce::File& initialFile,
                                            const juce::String& patterns, bool warnAboutOverwriting) = 0;

    virtual void showAlertAsync (const juce::String& title, const juce::String& message) = 0;
    virtual void openWebPage (const juce::URL& url) = 0;
    virtual void revealFile (const juce::File& file) = 0;
    virtual void quit() = 0;
    virtual LocalDate today() = 0;

    /** The implementation in use: the system's unless a test installed another. */
    static Platform& current();

    /** Installs an implementation (not owned); nullptr restores the system's. */
    static void setCurrent (Platform* replacement);
};

/** The real implementation, on JUCE. */
class SystemPlatform final : public Platform
{
public:
    /** timeoutMs is the one deadline of a whole fetch, connecting and reading together: a
        reply that has not arrived whole by then counts as none. */
    explicit SystemPlatform (int timeoutMs = 5000) : fetchTimeoutMs (timeoutMs) {}

    /** The whole reply is read: a server's error page carries its marker anywhere in it. No
        version reply comes near this size; a longer one counts as no answer. */
    static constexpr int maximumFetchBytes = 1 << 20;

    /** A transfer that ends early (reset, closed before its announced length, any error the
        stream reports) or is too long is no reply. */
    HttpReply fetchText (const juce::URL& url) override;
    juce::File browseForFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                    const juce::String& patterns) override;
    juce::File browseForDirectory (const juce::String& title, const juce::File& initialFolder) override;
    juce::File browseForFileToSave (const juce::String& title, const juce::File& initialFile,
                                    const juce::String& patterns, bool warnAboutOverwriting) override;
    void showAlertAsync (const juce::String& title, const juce::String& message) override;
    void openWebPage (const juce::URL& url) override;
    void revealFile (const juce::File& file) override;
    void quit() override;
    LocalDate today() override;

private:
    const int fetchTimeoutMs;
};

} // namespace tavrel
