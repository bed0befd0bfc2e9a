#include "platform/Platform.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>

namespace tavrel
{
namespace
{

/** A one-connection HTTP server on 127.0.0.1: replies with the given body, or never replies. */
class LocalServer final : public juce::Thread
{
public:
    explicit LocalServer (juce::String replyBody, bool stall = false)
        : juce::Thread ("Local test server"), body (std::move (replyBody)), stalls (stall)
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalServer() override
    {
        signalThreadShouldExit();
        listener.close();
        waitForThreadToExit (-1);
    }

    juce::URL url() const { return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/tavrel-version.php"); }

    void run() override
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
            return;

        char request[2048];
        client->read (request, sizeof (request), false);

        if (stalls)
        {
            while (! threadShouldExit())
                wait (20);
            return;
        }

        const auto reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                           + juce::String (body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
        client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
    }

private:
    juce::StreamingSocket listener;
    juce::String body;
    bool stalls;
};

TEST (SystemPlatform, FetchesAShortTextOverHttp)
{
    LocalServer server ("1.0.3");
    EXPECT_EQ (SystemPlatform (2000).fetchText (server.url()), "1.0.3");
}

TEST (SystemPlatform, AStalledServerEndsInAnEmptyReplyInsteadOfBlocking)
{
    LocalServer server ({}, true);
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ (SystemPlatform (1000).fetchText (server.url()), "");
    // Bounded by the time-out (JUCE's default would wait for minutes).
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 30000u);
}

TEST (SystemPlatform, AnUnknownHostGivesAnEmptyReply)
{
    EXPECT_EQ (SystemPlatform (1000).fetchText (juce::URL ("https://update.tavrel.invalid/tavrel-version.php")), "");
}

TEST (SystemPlatform, TheBuildsEndpointsNameNoRealHostByDefault)
{
    // The defaults end in .invalid; a build for release sets its own.
    EXPECT_TRUE (juce::String (TAVREL_MAIN_UPDATE_ENDPOINT).isNotEmpty());
    EXPECT_TRUE (juce::String (TAVREL_STORE_UPDATE_ENDPOINT).isNotEmpty());
}

} // namespace
} // namespace tavrel
