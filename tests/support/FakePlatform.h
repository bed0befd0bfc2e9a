#pragma once

#include "platform/Platform.h"

#include <functional>
#include <vector>

namespace tavrel::test
{

/** A reply with status 200 OK. */
inline HttpReply okReply (juce::String body)
{
    return { 200, std::move (body) };
}

/** Stands in for the operating system while it exists: records what the application asked
    for and answers from its fields. Installed on construction, removed on destruction. */
class FakePlatform final : public Platform
{
public:
    FakePlatform() { Platform::setCurrent (this); }
    ~FakePlatform() override { Platform::setCurrent (nullptr); }

    HttpReply fetchText (const juce::URL& url) override
    {
        fetchedUrls.push_back (url.toString (true));

        if (fetchHandler != nullptr)
            return fetchHandler (url);

        return fetchReplies.empty() ? HttpReply() : fetchReplies[juce::jmin (fetchedUrls.size(), fetchReplies.size()) - 1];
    }

    juce::File browseForFileToOpen (const juce::String& title, const juce::File& folder, const juce::String& patterns) override
    {
        lastDialogTitle = title;
        lastDialogFolder = folder;
        lastDialogPatterns = patterns;
        ++openDialogs;
        return fileToOpen;
    }

    juce::File browseForDirectory (const juce::String&, const juce::File& folder) override
    {
        lastDialogFolder = folder;
        return directoryToChoose;
    }

    juce::File browseForFileToSave (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                    bool warnAboutOverwriting) override
    {
        lastDialogTitle = title;
        lastDialogFolder = initial;
        lastDialogPatterns = patterns;
        lastDialogWarnsAboutOverwriting = warnAboutOverwriting;
        return fileToSave;
    }

    void showAlertAsync (const juce::String& title, const juce::String& message) override { alerts.push_back (title + ": " + message); }
    void openWebPage (const juce::URL& url) override { openedPages.push_back (url.toString (true)); }
    void revealFile (const juce::File& file) override { revealedFiles.push_back (file); }
    void quit() override { ++quitRequests; }
    LocalDate today() override { return date; }

    LocalDate date { 2026, 347 };
    std::vector<HttpReply> fetchReplies; // the n-th fetch gets the n-th reply (the last one repeats)
    std::function<HttpReply (const juce::URL&)> fetchHandler; // when set, answers in place of fetchReplies
    juce::File fileToOpen, directoryToChoose, fileToSave, lastDialogFolder;
    juce::String lastDialogTitle, lastDialogPatterns; // of the last open or save dialog
    bool lastDialogWarnsAboutOverwriting = false;     // of the last save dialog
    int openDialogs = 0;

    std::vector<juce::String> fetchedUrls, alerts, openedPages;
    std::vector<juce::File> revealedFiles;
    int quitRequests = 0;
};

} // namespace tavrel::test
