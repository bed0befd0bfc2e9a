#pragma once

#include <juce_core/juce_core.h>

namespace tavrel::test
{

/** A one-connection HTTP server on 127.0.0.1 for the fetch and the update check. It reads the
    whole request head before it replies, and closes so that everything it sent arrives: a
    socket closed with unread input would reset the connection and lose the reply's tail. */
class LocalServer final : public juce::Thread
{
public:
    enum class Delivery
    {
        whole,    // the head and the whole body, then a close
        never,    // takes the request and says nothing
        cutShort, // announces the whole body, sends half of it and closes
        reset,    // announces the whole body, sends half of it and resets the connection
        trickle   // the whole body at 300 bytes a second: fast enough that no stall is seen
    };

    explicit LocalServer (juce::String replyBody, Delivery delivery = Delivery::whole, int status = 200);
    ~LocalServer() override;

    /** The version page on this server. */
    juce::URL url() const;

    void run() override;

private:
    bool waitFor (int socket, short events);
    bool readRequestHead (int client);
    bool send (int client, const char* bytes, size_t size);
    void trickle (int client, const char* bytes, size_t size);
    void closeWhenDrained (int client);

    int listener = -1;
    int port = 0;
    const juce::String body;
    const Delivery delivery;
    const int status;
};

} // namespace tavrel::test
