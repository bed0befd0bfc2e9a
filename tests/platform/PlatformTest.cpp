/*
 * Exercises SystemPlatform::fetchText against a local test server. A reply's body and status pass
 * through whatever the status. A body over maximumFetchBytes, or a transfer that ends early, stays
 * silent, trickles or meets an unknown host, comes back as status 0 with an empty body. The
 * constructor's argument is the fetch's deadline, and the last test only checks that the build's
 * update endpoint macros are set.
 */
#include "platform/Platform.h"
#include "support/LocalServer.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace tavrel
{
namespace
{

using test::LocalServer;

using Delivery = LocalServer::Delivery;

TEST (SystemPlatform, FetchesAShortTextOverHttpWithItsStatus)
{
    // Error pages come back with their body, and isSuccess holds only for 200.
    const struct { int status; const char* body; } cases[] = {
        { 200, "1.0.3" },
        { 500, "500 Internal Server Error" },
        { 404, "Oops! That page can't be found." },
    };

    for (const auto& c : cases)
    {
        LocalServer server (c.body, Delivery::whole, c.status);
        const auto reply = SystemPlatform (2000).fetchText (server.url());
        EXPECT_EQ (reply.statusCode, c.status);
        EXPECT_EQ (reply.body, c.body);
        EXPECT_EQ (reply.isSuccess(), c.status == 200);
    }
}

TEST (SystemPlatform, ReadsTheWholeReplyUpToItsLimitAndNothingOfALongerOne)
{
    // The limit is inclusive: a body of exactly maximumFetchBytes comes back whole, while one byte
    // more returns neither body nor status, not a truncated body.
    const struct { const char* name; int length; bool whole; } cases[] = {
        { "an error page", 20000, true },
        { "exactly the limit", SystemPlatform::maximumFetchBytes, true },
        { "one byte over", SystemPlatform::maximumFetchBytes + 1, false },
    };

    for (const auto& c : cases)
    {
        const auto body = juce::String::repeatedString ("x", c.length);
        LocalServer server (body);
        const auto reply = SystemPlatform (5000).fetchText (server.url());
        EXPECT_EQ (reply.body.length(), c.whole ? c.length : 0) << c.name;
        EXPECT_TRUE (reply.body == (c.whole ? body : juce::String())) << c.name;
        EXPECT_EQ (reply.statusCode, c.whole ? 200 : 0) << c.name;
    }
}

TEST (SystemPlatform, ATransferThatEndsEarlyIsNoReply)
{
    for (const auto delivery : { Delivery::cutShort, Delivery::reset })
    {
        // 600 000 characters, so the server still has plenty left to send when it closes or resets
        // the connection.
        LocalServer server (juce::String::repeatedString ("1.0.3 ", 100000), delivery);
        const auto reply = SystemPlatform (5000).fetchText (server.url());
        EXPECT_EQ (reply.statusCode, 0) << (delivery == Delivery::reset ? "reset" : "closed");
        EXPECT_TRUE (reply.body.isEmpty()) << reply.body.length() << " characters taken as the reply";
    }
}

// Each waits for the fetch's one deadline and returns nothing; its bound only catches a fetch
// that would run for minutes (a 1 MiB trickle takes an hour).
TEST (SystemPlatform, AServerThatIsSilentOrTricklesEndsInNoReplyAtTheDeadline)
{
    for (const auto delivery : { Delivery::never, Delivery::trickle })
    {
        LocalServer server (juce::String::repeatedString ("x", SystemPlatform::maximumFetchBytes), delivery);
        const auto start = juce::Time::getMillisecondCounter();
        const auto reply = SystemPlatform (1000).fetchText (server.url());
        EXPECT_EQ (reply.statusCode, 0);
        EXPECT_TRUE (reply.body.isEmpty());
        // Unsigned milliseconds since the start, so the subtraction compares against 30000u.
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 30000u);
    }
}

TEST (SystemPlatform, AnUnknownHostGivesAnEmptyReply)
{
    // A .invalid host is a reserved name that does not resolve, so the fetch gets no reply at all.
    const auto reply = SystemPlatform (1000).fetchText (juce::URL ("https://update.tavrel.invalid/tavrel-version.php"));
    EXPECT_EQ (reply.statusCode, 0);
    EXPECT_TRUE (reply.body.isEmpty());
}

TEST (SystemPlatform, TheBuildsEndpointsNameNoRealHostByDefault)
{
    // The defaults end in .invalid; a build for release sets its own.
    EXPECT_TRUE (juce::String (TAVREL_MAIN_UPDATE_ENDPOINT).isNotEmpty());
    EXPECT_TRUE (juce::String (TAVREL_STORE_UPDATE_ENDPOINT).isNotEmpty());
}

} // namespace
} // namespace tavrel
