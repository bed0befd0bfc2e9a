/*
 * Serves one HTTP connection on the loopback address from its own thread, in one of several ways
 * of delivering a reply. The constructor binds a listening socket to a system-chosen port and
 * starts the thread; run accepts a single client, reads the request head, sends a status line and
 * headers announcing the full body length, then the body whole, halved, trickled or not at all.
 * Every wait polls in 20-ms steps and checks threadShouldExit, so the destructor's signal ends any
 * wait promptly.
 */
#include "support/LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace tavrel::test
{

namespace
{
    // Gives only the phrase after the status number; a status not listed still gets a well-formed
    // line.
    const char* reasonPhrase (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            case 503: return "Service Unavailable";
            default:  return "Status";
        }
    }
}

LocalServer::LocalServer (juce::String replyBody, Delivery deliveryToUse, int statusToSend)
    : juce::Thread ("Local test server"), body (std::move (replyBody)), delivery (deliveryToUse), status (statusToSend)
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // Port 0: the system chooses a free one.
    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && ::listen (listener, 4) == 0
        && ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);

    // If binding or listening failed, port stays 0 and run returns at once.
    startThread();
}

LocalServer::~LocalServer()
{
    // Asks the thread to stop and wakes its wait calls, then waits without limit; the listener is
    // closed only once the thread no longer uses it.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
    ::close (listener);
}

juce::URL LocalServer::url() const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/tavrel-version.php");
}

void LocalServer::run()
{
    // At most one client is served: after it the thread ends.
    if (port == 0 || ! waitFor (listener, POLLIN))
        return;

    const int client = ::accept (listener, nullptr, nullptr);

    if (client < 0)
        return;

    // For never, and for a client that closed or never finished its head, the connection is held
    // open until the destructor, so the client sees silence rather than a close.
    if (! readRequestHead (client) || delivery == Delivery::never)
    {
        while (! threadShouldExit())
            wait (20);

        ::close (client);
        return;
    }

    // Content-Length counts UTF-8 bytes, not characters: a body of "é" announces 2.
    const std::string content (body.toRawUTF8(), body.getNumBytesAsUTF8());
    const std::string head = "HTTP/1.1 " + std::to_string (status) + " " + reasonPhrase (status)
                             + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string (content.size())
                             + "\r\nConnection: close\r\n\r\n";

    if (! send (client, head.data(), head.size()))
    {
        ::close (client);
        return;
    }

    switch (delivery)
    {
        case Delivery::trickle:
            trickle (client, content.data(), content.size());
            break;

        case Delivery::cutShort:
        case Delivery::reset:
            // Half the bytes, rounded down: a 10-byte body sends 5 of the 10 announced.
            send (client, content.data(), content.size() / 2);
            break;

        case Delivery::whole:
        case Delivery::never:
            send (client, content.data(), content.size());
            break;
    }

    if (delivery == Delivery::reset)
    {
        // A close that discards what is unsent and tells the client so: a reset.
        const linger abort { 1, 0 };
        ::setsockopt (client, SOL_SOCKET, SO_LINGER, &abort, sizeof (abort));
        ::close (client);
        return;
    }

    closeWhenDrained (client);
}

bool LocalServer::waitFor (int socket, short events)
{
    pollfd entry { socket, events, 0 };

    while (! threadShouldExit())
    {
        // The 20-ms timeout bounds how long a stop request goes unnoticed.
        const auto ready = ::poll (&entry, 1, 20);

        if (ready > 0)
            return true;

        // An interrupted poll is retried; any other error ends the wait as a failure.
        if (ready < 0 && errno != EINTR)
            return false;
    }

    return false;
}

bool LocalServer::readRequestHead (int client)
{
    std::string request;
    char buffer[1024];

    // The head is not parsed: only the blank line that ends it is looked for.
    while (request.find ("\r\n\r\n") == std::string::npos)
    {
        if (! waitFor (client, POLLIN))
            return false;

        const auto received = ::recv (client, buffer, sizeof (buffer), 0);

        // Zero means the client closed before the head ended.
        if (received <= 0)
            return false;

        request.append (buffer, (size_t) received);
    }

    return true;
}

bool LocalServer::send (int client, const char* bytes, size_t size)
{
    // A long reply leaves in pieces, as the socket's buffer empties.
    while (size > 0)
    {
        if (! waitFor (client, POLLOUT))
            return false;

        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        const auto sent = ::send (client, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);

        // EAGAIN means the socket's buffer filled between poll and send; the loop polls again.
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;

        if (sent > 0)
        {
            bytes += sent;
            size -= (size_t) sent;
        }
    }

    return true;
}

void LocalServer::trickle (int client, const char* bytes, size_t size)
{
    // 30 bytes per 100 ms is 300 bytes a second: a 90-byte body leaves in three pieces over about
    // 300 ms.
    constexpr size_t piece = 30; // every 100 ms

    while (size > 0 && ! threadShouldExit())
    {
        const auto length = std::min (piece, size);

        if (! send (client, bytes, length))
            return;

        bytes += length;
        size -= length;
        wait (100);
    }
}

void LocalServer::closeWhenDrained (int client)
{
    // Says that nothing more comes, then waits for the client to close its side: everything
    // sent has then arrived, and the close cannot reset the connection.
    ::shutdown (client, SHUT_WR);
    char buffer[1024];

    // Input is read and discarded until the client closes, recv fails, or the thread is told to
    // exit.
    while (waitFor (client, POLLIN) && ::recv (client, buffer, sizeof (buffer), 0) > 0)
    {
    }

    ::close (client);
}

} // namespace tavrel::test
