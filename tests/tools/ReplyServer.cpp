// A plain HTTP server on 127.0.0.1 for the end-to-end test: answers every request with the
// same text body, until it is killed.
//   reply_server PORT BODY READY_FILE      READY_FILE is created once the port listens

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;

    const int listener = socket (AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) std::atoi (argv[1]));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || listen (listener, 8) != 0)
    {
        std::perror ("reply_server");
        return 1;
    }

    if (FILE* ready = std::fopen (argv[3], "w"))
        std::fclose (ready);

    const std::string body = argv[2];
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string (body.size())
                              + "\r\nConnection: close\r\n\r\n" + body;

    for (;;)
    {
        const int client = accept (listener, nullptr, nullptr);

        if (client < 0)
            continue;

        // The request is short; read until its blank line (or the client stops sending).
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos)
        {
            const auto received = recv (client, buffer, sizeof (buffer), 0);

            if (received <= 0)
                break;

            request.append (buffer, (size_t) received);
        }

        send (client, reply.data(), reply.size(), MSG_NOSIGNAL);
        close (client);
    }
}
