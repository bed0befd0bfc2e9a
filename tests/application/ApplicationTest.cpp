/*
 * Tests the application shell on a fake platform. They check the name and version strings, and the
 * main window's native title bar, fixed 1000 by 634 content and centring. Further tests check that
 * keyboard focus ends up on the main component, and that building that component opens an output
 * and writes default settings. A Documents folder that cannot be created must not stop the
 * component from being built.
 */
#include "application/Application.h"
#include "application/MainContentComponent.h"
#include "application/SettingsFile.h"
#include "support/FakePlatform.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

TEST (Application, NameAndVersion)
{
    Application application;
    EXPECT_EQ (application.getApplicationName(), "Tavrel");
    EXPECT_EQ (application.getApplicationVersion(), "1.0.2");
}

TEST (Application, MainWindowIsAFixedCentredWindowAroundTheMainComponent)
{
    // The fake platform is declared first, so it exists before the application and window and is
    // destroyed after them.
    test::FakePlatform platform;
    Application application;
    Application::MainWindow window (application, new MainContentComponent());

    EXPECT_EQ (window.getName(), "Tavrel");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_FALSE (window.isResizable());
    EXPECT_TRUE (window.isVisible());
    ASSERT_NE (window.getContentComponent(), nullptr);
    EXPECT_EQ (window.getContentComponent()->getWidth(), 1000);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 634);

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // A tolerance of one pixel allows for rounding when an odd size difference is halved to centre
    // the window.
    EXPECT_NEAR (window.getBounds().getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR (window.getBounds().getCentreY(), screen.getCentreY(), 1);
}

TEST (Application, TheActiveWindowGivesTheKeyboardFocusToTheMainComponent)
{
    test::FakePlatform platform;
    Application application;
    Application::MainWindow window (application, new MainContentComponent());
    auto& content = *window.getContentComponent();

    // Whatever order the window system activates the window in, the keys end up at the main
    // component, not at the window around it.
    window.toFront (true);
    // Focus arrives through posted messages, so the loop runs until it lands; delivering the
    // remaining messages then checks that nothing moves it away again.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return content.hasKeyboardFocus (false); }));
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_TRUE (content.hasKeyboardFocus (false));

    ASSERT_NE (window.getPeer(), nullptr);
    // A loss followed by a gain imitates the window system deactivating and reactivating the
    // window.
    window.getPeer()->handleFocusLoss();
    window.getPeer()->handleFocusGain();
    EXPECT_TRUE (content.hasKeyboardFocus (false));
}

TEST (MainContentComponent, ConstructionOpensAnOutputAndWritesTheDefaultSettings)
{
    test::FakePlatform platform;
    MainContentComponent content;

    EXPECT_TRUE (SettingsFile::settingsFile().existsAsFile());
    EXPECT_FALSE (content.getDeviceName().isEmpty()) << "no sound card here: the virtual output opens";
    EXPECT_GT (content.getDeviceSampleRate(), 0.0);
    EXPECT_TRUE (content.getWantsKeyboardFocus());
}

TEST (MainContentComponent, ADocumentsFolderThatCannotBeCreatedLeavesItRunning)
{
    test::FakePlatform platform;
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // A plain file at the Documents path makes creating that folder impossible.
    ASSERT_TRUE (documents.replaceWithText ("a file where the folder should be"));

    MainContentComponent content;
    EXPECT_FALSE (SettingsFile::settingsFile().exists());
    // The component still gets its full width even though no settings file could be written.
    EXPECT_EQ (content.getWidth(), 1000);
}

} // namespace
} // namespace tavrel
