/*
 * Tests the new-version notice. It starts hidden, with no message and the main endpoint selected.
 * Each button pressed here hides it, and then either stores a dismissal day in the settings file
 * or opens the product page on the chosen endpoint. A settings file that cannot be parsed is left
 * alone. When painted, the backdrop is half dimmed under an opaque black panel. The button cases
 * run on a FakePlatform, which supplies today's date and records every page it is asked to open.
 */
#include "application/SettingsFile.h"
#include "application/overlays/NewVersionMenu.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/ComponentSearch.h"
#include "support/FakePlatform.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

TEST (NewVersionNotice, StartsHiddenEmptyAndOnTheMainEndpoint)
{
    NewVersionMenu notice;
    EXPECT_FALSE (notice.isVisible());
    EXPECT_EQ (notice.getMessage(), "");
    EXPECT_FALSE (notice.useStoreHost);
}

// One button press and what it must leave behind. storedDaysFromToday is added to the day code of
// the fake platform's date, so 0 expects today and 100000 expects a day far ahead. A negative
// value expects the setting to keep the default written by createDefaultIfMissing.
struct NoticeButtonCase
{
    const char* name;
    const char* button;
    bool useStoreHost;
    int storedDaysFromToday; // -1: nothing stored
    const char* openedPage;  // nullptr: none
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo (const NoticeButtonCase& c, std::ostream* os) { *os << c.name; }

class NoticeButtons : public testing::TestWithParam<NoticeButtonCase>
{
};

TEST_P (NoticeButtons, StoreTheDismissalOpenTheProductPageAndHide)
{
    const auto& c = GetParam();
    test::FakePlatform platform;
    SettingsFile::createDefaultIfMissing();
    // Read before the press, so the Download cases can check that the dismissal was not touched.
    const auto defaultDismissal = SettingsFile::readInteger (SettingsFile::upgradeStatusElement, SettingsFile::lastDismissedAttribute);

    NewVersionMenu notice;
    notice.useStoreHost = c.useStoreHost;
    notice.setVisible (true);
    test::pressButton (notice, c.button);

    EXPECT_FALSE (notice.isVisible());
    const auto stored = SettingsFile::readInteger (SettingsFile::upgradeStatusElement, SettingsFile::lastDismissedAttribute);
    EXPECT_EQ (stored, c.storedDaysFromToday < 0 ? defaultDismissal : SettingsFile::dayCode (platform.date) + c.storedDaysFromToday);

    if (c.openedPage == nullptr)
        EXPECT_TRUE (platform.openedPages.empty());
    else
        EXPECT_EQ (platform.openedPages, std::vector<juce::String> { c.openedPage });
}

INSTANTIATE_TEST_SUITE_P (
    NewVersionNotice, NoticeButtons,
    testing::Values (
        NoticeButtonCase { "Later", "Later", false, 0, nullptr },
        NoticeButtonCase { "StopReminders", "Click here to stop all upgrade reminders", false, 100000, nullptr },
        NoticeButtonCase { "DownloadFromTheMainEndpoint", "Download", false, -1, TAVREL_MAIN_UPDATE_ENDPOINT "/product/tavrel/" },
        NoticeButtonCase { "DownloadFromTheStore", "Download", true, -1, TAVREL_STORE_UPDATE_ENDPOINT "/product/tavrel/" }),
    [] (const testing::TestParamInfo<NoticeButtonCase>& info) { return std::string (info.param.name); });

TEST (NewVersionNotice, LaterWithAnUnparsableSettingsFileOnlyHides)
{
    test::FakePlatform platform;
    const auto settings = SettingsFile::settingsFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    // The unclosed tag makes the file unparsable. The check at the end shows that the notice left
    // its text exactly as written.
    ASSERT_TRUE (settings.replaceWithText ("<tavrel_settings"));

    NewVersionMenu notice;
    notice.setVisible (true);
    // Drives the close handler directly rather than through a button press.
    notice.closeButtonClicked();

    EXPECT_FALSE (notice.isVisible());
    EXPECT_EQ (settings.loadFileAsString(), "<tavrel_settings");
}

TEST (NewVersionNotice, DimsTheWindowUnderAnOpaquePanel)
{
    NewVersionMenu notice;
    notice.setSize (1000, 767);
    notice.setMessage ("Your version is: 1.0.2\nThe latest version is: 1.0.3\n\n\n\nWould you like to download the latest version now?");

    const auto below = juce::Colour (0xff808080);
    auto image = test::drawOffscreen (notice, below);
    test::saveImageIfRequested (image, "new-version-notice");

    // (100, 100) lies outside the panel, so it must show the grey backdrop blended halfway towards
    // black.
    EXPECT_TRUE (test::pixelIs (image, 100, 100, test::blend (below, juce::Colours::black, 0.5f)));
    // The panel spans x 250 to 750 and y 170 to 464, so (255, 175) and (745, 460) sit just inside
    // opposite corners.
    EXPECT_EQ (image.getPixelAt (255, 175), juce::Colours::black) << "inside the panel (250, 170, 500, 294)";
    EXPECT_EQ (image.getPixelAt (745, 460), juce::Colours::black);
    // Comparing with (100, 100) rather than a fixed colour checks that the dimmed backdrop resumes
    // just past the right edge (750) and the bottom edge (464).
    EXPECT_EQ (image.getPixelAt (752, 300), image.getPixelAt (100, 100)) << "right of the panel";
    EXPECT_EQ (image.getPixelAt (500, 466), image.getPixelAt (100, 100)) << "below the panel";
}

} // namespace
} // namespace tavrel
