// The update check as start-up runs it: through the live main component's constructor, with
// the platform layer's fetch answered by a fake or by a local server.

#include "application/SettingsFile.h"
#include "application/UpdateCheck.h"
#include "application/overlays/NewVersionMenu.h"
#include "support/FakePlatform.h"
#include "support/LocalServer.h"
#include "support/MainComponentHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavrel
{
namespace
{

// The full addresses the fake platform records for the update host and the store host; the build
// supplies each endpoint as a string literal joined to the page path.
const juce::String mainPage = TAVREL_MAIN_UPDATE_ENDPOINT "/tavrel-version.php";
const juce::String storePage = TAVREL_STORE_UPDATE_ENDPOINT "/tavrel-version.php";

TEST (UpdateCheck, VersionNumbersLoseTheirDotsAndSaturate)
{
    // Dots are dropped and reading stops at the first other character, so 1.0.10 reads 1010, which
    // is larger than 1.1 at 11. Leading spaces are skipped, text with no digits gives 0, and
    // numbers beyond int's range clamp to its maximum or, when negative, its minimum.
    const struct { const char* text; int number; } cases[] = {
        { "1.0.2", 102 }, { "1.0.10", 1010 }, { "1.1", 11 }, { "1.0.3\n", 103 }, { "  2.0", 20 },
        { "", 0 }, { "Oops!", 0 }, { "<html>", 0 }, { "1.0.3-beta", 103 },
        { "99999999999999999999999", std::numeric_limits<int>::max() },
        { "-9.9.9.9.9.9.9.9.9.9.9.9", std::numeric_limits<int>::min() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::versionNumber (c.text), c.number) << c.text;
}

// How prepareSettings leaves the settings file before the main component is built.
enum class Settings { defaultFile, dismissedToday, remindersStopped, unparsable };

struct UpdateCheckCase
{
    const char* name;
    Settings settings;
    std::vector<HttpReply> replies;
    std::vector<juce::String> expectedRequests;
    bool shown;
    const char* latestInMessage; // nullptr: the message stays empty
    // Whether the notice was switched to the store host, which the cases expect once the update
    // host's reply was passed over.
    bool useStoreHost;
};

void PrintTo (const UpdateCheckCase& c, std::ostream* os) { *os << c.name; }

// Starts from a default file. A dismissal dated today, or 100000 past today's code to stop
// reminders, both end the check before any fetch. The unparsable case cuts the XML off inside an
// attribute, so no dismissal date can be read and the check goes ahead.
void prepareSettings (Settings settings, const test::FakePlatform& platform)
{
    const auto today = SettingsFile::dayCode (platform.date);
    SettingsFile::createDefaultIfMissing();

    if (settings == Settings::dismissedToday || settings == Settings::remindersStopped)
        SettingsFile::writeInteger (SettingsFile::upgradeStatusElement, SettingsFile::lastDismissedAttribute,
                                    today + (settings == Settings::remindersStopped ? 100000 : 0));
    else if (settings == Settings::unparsable)
        SettingsFile::settingsFile().replaceWithText ("<tavrel_settings><upgrade_status last_dismissed=");
}

using test::MainComponentHarness;

class UpdateCheckTable : public testing::TestWithParam<UpdateCheckCase>
{
};

TEST_P (UpdateCheckTable, AsksAndPreparesTheNoticeDuringConstruction)
{
    const auto& c = GetParam();
    test::FakePlatform platform;
    // In the cases below, replies are handed out in request order: the first answers the update
    // host and the second the store host when it is asked.
    platform.fetchReplies = c.replies;
    prepareSettings (c.settings, platform);

    // The whole check runs inside this constructor, so every request and the notice's state are
    // settled by the time it returns.
    MainComponentHarness h (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::shown);
    const auto& notice = h.find<NewVersionMenu> ("newVersionMenu");

    EXPECT_EQ (platform.fetchedUrls, c.expectedRequests);
    EXPECT_EQ (notice.isVisible(), c.shown);
    EXPECT_EQ (notice.useStoreHost, c.useStoreHost);

    // The message quotes the reply text as received, so a trailing line break stays in it, as in
    // NewerWithLineBreak.
    const auto expectedMessage = c.latestInMessage == nullptr
        ? juce::String()
        : "Your version is: 1.0.2\nThe latest version is: " + juce::String (c.latestInMessage)
              + "\n\n\nWould you like to download the latest version now?";
    EXPECT_EQ (notice.getMessage(), expectedMessage);
}

// A larger number shows the notice; an equal or smaller one, including text read as 0, still fills
// the message but leaves the notice hidden. A reply holding Oops! sends the check on to the store
// host, even under an error status. Other error statuses and empty or missing replies end the
// check with an empty message.
INSTANTIATE_TEST_SUITE_P (
    UpdateCheck, UpdateCheckTable,
    testing::Values (
        UpdateCheckCase { "DismissedToday", Settings::dismissedToday, { test::okReply ("1.0.3") }, {}, false, nullptr, false },
        UpdateCheckCase { "RemindersStopped", Settings::remindersStopped, { test::okReply ("1.0.3") }, {}, false, nullptr, false },
        UpdateCheckCase { "DismissedYesterday", Settings::defaultFile, { test::okReply ("1.0.3") }, { mainPage }, true, "1.0.3", false },
        UpdateCheckCase { "UnparsableSettings", Settings::unparsable, { test::okReply ("1.0.3") }, { mainPage }, true, "1.0.3", false },
        UpdateCheckCase { "SameVersion", Settings::defaultFile, { test::okReply ("1.0.2") }, { mainPage }, false, "1.0.2", false },
        UpdateCheckCase { "NewerWithLineBreak", Settings::defaultFile, { test::okReply ("1.0.3\n") }, { mainPage }, true, "1.0.3\n", false },
        UpdateCheckCase { "ShortVersionReadsSmaller", Settings::defaultFile, { test::okReply ("1.1") }, { mainPage }, false, "1.1", false },
        UpdateCheckCase { "TwoDigitPatch", Settings::defaultFile, { test::okReply ("1.0.10") }, { mainPage }, true, "1.0.10", false },
        UpdateCheckCase { "OverlongNumber", Settings::defaultFile, { test::okReply ("123456789012345678901234567890") }, { mainPage }, true, "123456789012345678901234567890", false },
        UpdateCheckCase { "NotAVersion", Settings::defaultFile, { test::okReply ("<html>error</html>") }, { mainPage }, false, "<html>error</html>", false },
        UpdateCheckCase { "StoreAnswers", Settings::defaultFile, { test::okReply ("Oops! moved"), test::okReply ("1.0.3") }, { mainPage, storePage }, true, "1.0.3", true },
        UpdateCheckCase { "StoreSilent", Settings::defaultFile, { test::okReply ("Oops!"), HttpReply() }, { mainPage, storePage }, false, nullptr, true },
        UpdateCheckCase { "NoReply", Settings::defaultFile, { HttpReply() }, { mainPage }, false, nullptr, false },
        UpdateCheckCase { "EmptyReply", Settings::defaultFile, { test::okReply ("") }, { mainPage }, false, nullptr, false },
        UpdateCheckCase { "ErrorStatusIsNoVersion", Settings::defaultFile, { { 500, "500 Internal Server Error" } }, { mainPage }, false, nullptr, false },
        UpdateCheckCase { "ErrorPageWithMarker", Settings::defaultFile, { { 503, "Oops! down" }, test::okReply ("1.0.3") }, { mainPage, storePage }, true, "1.0.3", true },
        UpdateCheckCase { "StoreErrorStatus", Settings::defaultFile, { test::okReply ("Oops!"), { 404, "9.9.9" } }, { mainPage, storePage }, false, nullptr, true }),
    [] (const testing::TestParamInfo<UpdateCheckCase>& info) { return std::string (info.param.name); });

TEST (UpdateCheckAtStart, AServerThatAcceptsAndNeverAnswersDelaysTheWindowOnlyByTheTimeOut)
{
    // The real fetch with its default time-out, aimed at a local server that takes the request
    // and then says nothing. Without a read time-out the constructor would wait for minutes.
    test::LocalServer server ({}, test::LocalServer::Delivery::never);
    SystemPlatform system;
    test::FakePlatform platform;
    // The fake records the request and then passes it to the real fetch aimed at the silent
    // server, so the real time-out is what ends the wait.
    platform.fetchHandler = [&] (const juce::URL&) { return system.fetchText (server.url()); };

    const auto start = juce::Time::getMillisecondCounter();
    MainComponentHarness h (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::shown);
    // The constructor must return within 60 seconds, the bound for a wait ended by the time-out.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 60000u);

    EXPECT_EQ (platform.fetchedUrls.size(), 1u);
    const auto& notice = h.find<NewVersionMenu> ("newVersionMenu");
    EXPECT_FALSE (notice.isVisible());
    EXPECT_TRUE (notice.getMessage().isEmpty());
    EXPECT_TRUE (h.find<juce::Component> ("launchScreen").isVisible()) << "start-up went on after the silence";
}

// The real fetch on local servers: the update host answers as each row says, the store host
// has the version.
struct ServedCase
{
    const char* name;
    juce::String page;
    test::LocalServer::Delivery delivery;
    int status;
    std::vector<juce::String> expectedRequests;
    bool shown;
    bool useStoreHost;
};

void PrintTo (const ServedCase& c, std::ostream* os) { *os << c.name; }

class UpdateCheckServed : public testing::TestWithParam<ServedCase> {};

TEST_P (UpdateCheckServed, TakesOnlyAWholeSuccessfulReplyAsTheVersion)
{
    const auto& c = GetParam();
    // The store host always serves 1.0.3, so any case that reaches it shows the notice with that
    // version.
    test::LocalServer updateHost (c.page, c.delivery, c.status), storeHost ("1.0.3");
    SystemPlatform system;
    test::FakePlatform platform;
    platform.fetchHandler = [&] (const juce::URL& url)
    {
        // Requests for the update page go to this case's server and any other request goes to the
        // store server, while the recorded URLs stay the public ones.
        return system.fetchText (url.toString (false) == mainPage ? updateHost.url() : storeHost.url());
    };

    MainComponentHarness h (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::shown);
    const auto& notice = h.find<NewVersionMenu> ("newVersionMenu");

    EXPECT_EQ (platform.fetchedUrls, c.expectedRequests);
    EXPECT_EQ (notice.useStoreHost, c.useStoreHost);
    EXPECT_EQ (notice.isVisible(), c.shown);
    EXPECT_EQ (notice.getMessage(), c.shown ? "Your version is: 1.0.2\nThe latest version is: 1.0.3"
                                              "\n\n\nWould you like to download the latest version now?"
                                            : "");
}

// An error page that names its failure only after its head and styles.
juce::String errorPage()
{
    // 20000 characters of repeated markup with Oops! written over positions 10000 to 10004, so the
    // marker sits halfway into the body.
    const auto page = juce::String::repeatedString ("<p>page</p>", 2000).substring (0, 20000);
    return page.substring (0, 10000) + "Oops!" + page.substring (10005);
}

using Delivery = test::LocalServer::Delivery;

// The marker counts wherever it sits in a whole page and under any status. A version-like body
// under an error status does not count. A reply that is cut short or reset counts for nothing, so
// the check stops at the update host.
INSTANTIATE_TEST_SUITE_P (
    UpdateCheckAtStart, UpdateCheckServed,
    testing::Values (
        ServedCase { "MarkerFarInsideAPage", errorPage(), Delivery::whole, 200, { mainPage, storePage }, true, true },
        ServedCase { "MarkerInAnErrorStatusPage", errorPage(), Delivery::whole, 404, { mainPage, storePage }, true, true },
        ServedCase { "ErrorStatusWithAVersionLikeBody", "500 Internal Server Error", Delivery::whole, 500, { mainPage }, false, false },
        // Half of it would read as version 1.0.3.
        ServedCase { "VersionCutShort", "1.0.3" + juce::String::repeatedString (" ", 100), Delivery::cutShort, 200, { mainPage }, false, false },
        // Half of it carries the marker, but what never arrived whole is no answer.
        ServedCase { "MarkerInAReplyCutShort", "Oops!" + juce::String::repeatedString (" ", 100), Delivery::reset, 200, { mainPage }, false, false }),
    [] (const testing::TestParamInfo<ServedCase>& info) { return std::string (info.param.name); });

} // namespace
} // namespace tavrel
