// A plain HTTP server on 127.0.0.1 for the end-to-end test: answers every request with the
// same text body, until it is killed. It listens on a port the system chooses, so two runs on
// one machine never collide.
//   reply_server BODY READY_FILE      READY_FILE is written with the port once it listens

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
    // The request is short; read until its blank line (or the client stops sending). A socket
    // closed with unread input resets the connection and loses the reply's tail.
    void readRequestHead (int client)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos)
        {
            const auto received = recv (client, buffer, sizeof (buffer), 0);

            if (received <= 0)
                return;

            request.append (buffer, (size_t) received);
        }
    }

    void sendAll (int client, const std::string& reply)
    {
        for (size_t sent = 0; sent < reply.size();)
        {
            const auto n = send (client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return;

            sent += (size_t) n;
        }
    }

    // Says that nothing more comes and waits for the client to close its side, so that
    // everything sent arrives.
    void closeWhenDrained (int client)
    {
        shutdown (client, SHUT_WR);
        char buffer[1024];

        while (recv (client, buffer, sizeof (buffer), 0) > 0)
        {
        }

        close (client);
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    const int listener = socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    if (bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || listen (listener, 8) != 0
        || getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        std::perror ("reply_server");
        return 1;
    }

    // Written whole under another name, then renamed: a reader never sees half a port.
    const std::string ready = argv[2], partial = ready + ".partial";

    if (FILE* file = std::fopen (partial.c_str(), "w"))
    {
        std::fprintf (file, "%d\n", ntohs (address.sin_port));
        std::fclose (file);
        std::rename (partial.c_str(), ready.c_str());
    }

    const std::string body = argv[1];
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string (body.size())
                              + "\r\nConnection: close\r\n\r\n" + body;

    for (;;)
    {
        const int client = accept (listener, nullptr, nullptr);

        if (client < 0)
            continue;

        // A client that stops sending or reading does not hold the server for long.
        const timeval patience { 10, 0 };
        setsockopt (client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof (patience));
        setsockopt (client, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof (patience));

        readRequestHead (client);
        sendAll (client, reply);
        closeWhenDrained (client);
    }
}
