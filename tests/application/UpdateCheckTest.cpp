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

const juce::String mainPage = TAVREL_MAIN_UPDATE_ENDPOINT "/tavrel-version.php";
const juce::String storePage = TAVREL_STORE_UPDATE_ENDPOINT "/tavrel-version.php";

TEST (UpdateCheck, VersionNumbersLoseTheirDotsAndSaturate)
{
    const struct { const char* text; int number; } cases[] = {
        { "1.0.2", 102 }, { "1.0.10", 1010 }, { "1.1", 11 }, { "1.0.3\n", 103 }, { "  2.0", 20 },
        { "", 0 }, { "Oops!", 0 }, { "<html>", 0 }, { "1.0.3-beta", 103 },
        { "99999999999999999999999", std::numeric_limits<int>::max() },
        { "-9.9.9.9.9.9.9.9.9.9.9.9", std::numeric_limits<int>::min() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::versionNumber (c.text), c.number) << c.text;
}

enum class Settings { defaultFile, dismissedToday, remindersStopped, unparsable };

struct UpdateCheckCase
{
    const char* name;
    Settings settings;
    std::vector<juce::String> replies;
    std::vector<juce::String> expectedRequests;
    bool shown;
    const char* latestInMessage; // nullptr: the message stays empty
    bool useStoreHost;
};

void PrintTo (const UpdateCheckCase& c, std::ostream* os) { *os << c.name; }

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
    platform.fetchReplies = c.replies;
    prepareSettings (c.settings, platform);

    MainComponentHarness h (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::shown);
    const auto& notice = h.find<NewVersionMenu> ("newVersionMenu");

    EXPECT_EQ (platform.fetchedUrls, c.expectedRequests);
    EXPECT_EQ (notice.isVisible(), c.shown);
    EXPECT_EQ (notice.useStoreHost, c.useStoreHost);

    const auto expectedMessage = c.latestInMessage == nullptr
        ? juce::String()
        : "Your version is: 1.0.2\nThe latest version is: " + juce::String (c.latestInMessage)
              + "\n\n\nWould you like to download the latest version now?";
    EXPECT_EQ (notice.getMessage(), expectedMessage);
}

INSTANTIATE_TEST_SUITE_P (
    UpdateCheck, UpdateCheckTable,
    testing::Values (
        UpdateCheckCase { "DismissedToday", Settings::dismissedToday, { "1.0.3" }, {}, false, nullptr, false },
        UpdateCheckCase { "RemindersStopped", Settings::remindersStopped, { "1.0.3" }, {}, false, nullptr, false },
        UpdateCheckCase { "DismissedYesterday", Settings::defaultFile, { "1.0.3" }, { mainPage }, true, "1.0.3", false },
        UpdateCheckCase { "UnparsableSettings", Settings::unparsable, { "1.0.3" }, { mainPage }, true, "1.0.3", false },
        UpdateCheckCase { "SameVersion", Settings::defaultFile, { "1.0.2" }, { mainPage }, false, "1.0.2", false },
        UpdateCheckCase { "NewerWithLineBreak", Settings::defaultFile, { "1.0.3\n" }, { mainPage }, true, "1.0.3\n", false },
        UpdateCheckCase { "ShortVersionReadsSmaller", Settings::defaultFile, { "1.1" }, { mainPage }, false, "1.1", false },
        UpdateCheckCase { "TwoDigitPatch", Settings::defaultFile, { "1.0.10" }, { mainPage }, true, "1.0.10", false },
        UpdateCheckCase { "OverlongNumber", Settings::defaultFile, { "123456789012345678901234567890" }, { mainPage }, true, "123456789012345678901234567890", false },
        UpdateCheckCase { "NotAVersion", Settings::defaultFile, { "<html>error</html>" }, { mainPage }, false, "<html>error</html>", false },
        UpdateCheckCase { "StoreAnswers", Settings::defaultFile, { "Oops! moved", "1.0.3" }, { mainPage, storePage }, true, "1.0.3", true },
        UpdateCheckCase { "StoreSilent", Settings::defaultFile, { "Oops!", "" }, { mainPage, storePage }, false, nullptr, true },
        UpdateCheckCase { "NoReply", Settings::defaultFile, { "" }, { mainPage }, false, nullptr, false }),
    [] (const testing::TestParamInfo<UpdateCheckCase>& info) { return std::string (info.param.name); });

TEST (UpdateCheckAtStart, AServerThatAcceptsAndNeverAnswersDelaysTheWindowOnlyByTheTimeOut)
{
    // The real fetch with its default time-out, aimed at a local server that takes the request
    // and then says nothing. Without a read time-out the constructor would wait for minutes.
    test::LocalServer server ({}, true);
    SystemPlatform system;
    test::FakePlatform platform;
    platform.fetchHandler = [&] (const juce::URL&) { return system.fetchText (server.url()); };

    const auto start = juce::Time::getMillisecondCounter();
    MainComponentHarness h (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::shown);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 60000u);

    EXPECT_EQ (platform.fetchedUrls.size(), 1u);
    const auto& notice = h.find<NewVersionMenu> ("newVersionMenu");
    EXPECT_FALSE (notice.isVisible());
    EXPECT_TRUE (notice.getMessage().isEmpty());
    EXPECT_TRUE (h.find<juce::Component> ("launchScreen").isVisible()) << "start-up went on after the silence";
}

TEST (UpdateCheckAtStart, AnErrorPageWithItsMarkerFarInsideSendsTheCheckToTheStore)
{
    // The real fetch on local servers: the update host's error page names its failure only
    // after its head and styles, the store host has the version.
    auto page = juce::String::repeatedString ("<p>page</p>", 2000).substring (0, 20000);
    page = page.substring (0, 10000) + "Oops!" + page.substring (10005);
    test::LocalServer updateHost (page), storeHost ("1.0.3");
    SystemPlatform system;
    test::FakePlatform platform;
    platform.fetchHandler = [&] (const juce::URL& url)
    {
        return system.fetchText (url.toString (false) == mainPage ? updateHost.url() : storeHost.url());
    };

    MainComponentHarness h (MainComponentHarness::unpacedDevice(), MainComponentHarness::StartOverlays::shown);
    const auto& notice = h.find<NewVersionMenu> ("newVersionMenu");

    EXPECT_EQ (platform.fetchedUrls, (std::vector<juce::String> { mainPage, storePage }));
    EXPECT_TRUE (notice.useStoreHost);
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getMessage(), "Your version is: 1.0.2\nThe latest version is: 1.0.3"
                                    "\n\n\nWould you like to download the latest version now?");
}

} // namespace
} // namespace tavrel
