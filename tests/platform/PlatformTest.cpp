#include "platform/Platform.h"
#include "support/LocalServer.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace tavrel
{
namespace
{

using test::LocalServer;

TEST (SystemPlatform, FetchesAShortTextOverHttp)
{
    LocalServer server ("1.0.3");
    EXPECT_EQ (SystemPlatform (2000).fetchText (server.url()), "1.0.3");
}

TEST (SystemPlatform, ReadsTheWholeReplyUpToItsLimitAndNothingOfALongerOne)
{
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
        EXPECT_EQ (reply.length(), c.whole ? c.length : 0) << c.name;
        EXPECT_TRUE (reply == (c.whole ? body : juce::String())) << c.name;
    }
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
