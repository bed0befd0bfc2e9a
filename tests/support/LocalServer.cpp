#include "support/LocalServer.h"

namespace tavrel::test
{

LocalServer::LocalServer (juce::String replyBody, bool stall)
    : juce::Thread ("Local test server"), body (std::move (replyBody)), stalls (stall)
{
    listener.createListener (0, "127.0.0.1");
    startThread();
}

LocalServer::~LocalServer()
{
    signalThreadShouldExit();
    listener.close();
    waitForThreadToExit (-1);
}

juce::URL LocalServer::url() const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/tavrel-version.php");
}

void LocalServer::run()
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
    // A long reply leaves in pieces, as the socket's buffer empties.
    const auto* bytes = reply.toRawUTF8();
    auto remaining = (int) reply.getNumBytesAsUTF8();

    while (remaining > 0 && ! threadShouldExit())
    {
        const auto sent = client->write (bytes, remaining);

        if (sent > 0)
        {
            bytes += sent;
            remaining -= sent;
        }
        else if (client->waitUntilReady (false, 1000) < 0)
        {
            return;
        }
    }
}

} // namespace tavrel::test
