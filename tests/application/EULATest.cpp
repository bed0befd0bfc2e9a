/*
 * Tests the licence-agreement overlay, which the fixture shows at 1000 by 767 on a fake platform.
 * One test checks that the full agreement text sits read-only in its single text editor from the
 * start, over the expected colours. Accepting records the acceptance in the settings, hides the
 * screen and rewrites the agreement copy with CR LF line ends, even when the settings cannot be
 * parsed. Declining asks the platform to quit and writes nothing, and Escape is ignored.
 */
#include "application/SettingsFile.h"
#include "application/overlays/EULA.h"
#include "lookandfeel/Colours.h"
#include "support/ComponentSearch.h"
#include "support/FakePlatform.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

class AgreementScreen : public testing::Test
{
protected:
    AgreementScreen()
    {
        screen.setSize (1000, 767);
        screen.setVisible (true);
    }

    // Assumes the screen has a text editor child and dereferences the search result directly.
    juce::TextEditor& editor() { return *test::findChild<juce::TextEditor> (screen); }

    // Declared before the screen, so the fake platform is built first and destroyed last.
    test::FakePlatform platform;
    EULA screen;
};

TEST_F (AgreementScreen, ShowsTheWholeAgreementReadOnlyFromItsTop)
{
    // A newly built EULA is hidden; the fixture's one is visible only because its constructor
    // shows it.
    EULA hidden;
    EXPECT_FALSE (hidden.isVisible());

    const auto text = EULA::agreementText();
    EXPECT_TRUE (text.contains ("Tavrel") && text.contains ("Olvenic"));
    EXPECT_EQ (editor().getText(), text);
    EXPECT_TRUE (editor().isReadOnly());
    EXPECT_TRUE (editor().isMultiLine());
    EXPECT_EQ (editor().getCaretPosition(), 0);

    auto image = test::drawOffscreen (screen);
    test::saveImageIfRequested (image, "agreement-screen");
    // The corner shows the application background, and the point lower right shows the main menu
    // colour.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour::fromString (APP_BACKGROUND_COLOUR));
    EXPECT_EQ (image.getPixelAt (975, 560), juce::Colour::fromString (MAIN_MENU_BACKGROUND_COLOUR));
}

TEST_F (AgreementScreen, AcceptRecordsItAndReplacesTheCopyWithCrLfLines)
{
    SettingsFile::createDefaultIfMissing();
    const auto copy = EULA::agreementCopyFile();
    // Filling the copy with the text twice means the equality check below fails unless accepting
    // truncates the file.
    ASSERT_TRUE (copy.replaceWithText (EULA::agreementText() + EULA::agreementText()));

    test::pressButton (screen, "I Accept");

    EXPECT_FALSE (screen.isVisible());
    EXPECT_EQ (SettingsFile::readText (SettingsFile::eulaElement, SettingsFile::userAcceptedAgreementAttribute), juce::String ("1"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (copy.loadFileAsData (bytes));
    const auto written = bytes.toString();
    EXPECT_FALSE (written.startsWith (juce::String::fromUTF8 ("\xef\xbb\xbf"))) << "no byte-order mark";
    EXPECT_EQ (written.removeCharacters ("\r"), EULA::agreementText()) << "replaced whole, not appended to";
    // The count of carriage returns must equal the count of line feeds; together with the absence
    // of doubled returns, this pairs each return with a line feed.
    EXPECT_EQ (written.length() - written.removeCharacters ("\r").length(),
               written.length() - written.removeCharacters ("\n").length()) << "every line feed after a carriage return";
    EXPECT_FALSE (written.contains ("\r\r"));
}

TEST_F (AgreementScreen, AcceptWithAnUnparsableSettingsFileStillWritesTheCopy)
{
    const auto settings = SettingsFile::settingsFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    // Creates the settings folder first, then writes content that is not XML at all.
    ASSERT_TRUE (settings.replaceWithText ("not XML at all"));

    test::pressButton (screen, "I Accept");

    EXPECT_FALSE (screen.isVisible());
    // The unreadable settings are left byte for byte as they were, yet the copy of the agreement
    // is still written.
    EXPECT_EQ (settings.loadFileAsString(), "not XML at all");
    EXPECT_TRUE (EULA::agreementCopyFile().existsAsFile());
}

TEST_F (AgreementScreen, DeclineQuitsThroughThePlatformAndWritesNothing)
{
    SettingsFile::createDefaultIfMissing();
    const auto before = SettingsFile::settingsFile().loadFileAsString();

    test::pressButton (screen, "I Decline");

    // The fake platform counts quit requests instead of quitting the test process.
    EXPECT_EQ (platform.quitRequests, 1);
    EXPECT_EQ (SettingsFile::settingsFile().loadFileAsString(), before);
    EXPECT_FALSE (EULA::agreementCopyFile().exists());
}

TEST_F (AgreementScreen, EscapeDoesNothing)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // Escape goes to both the screen and its editor, since either could hold focus; pending
    // messages are then delivered so any asynchronous reaction would show.
    screen.keyPressed (escape);
    editor().keyPressed (escape);
    EXPECT_TRUE (test::deliverPendingMessages());

    EXPECT_TRUE (screen.isVisible());
    EXPECT_EQ (platform.quitRequests, 0);
}

} // namespace
} // namespace tavrel
