// The overlays inside the live main component: their stacking, the screens construction shows
// and how a user gets past them, the agreement read at start, and the settings panel on the
// component's own device manager (device facts handed over, a rate chosen there reaching the
// real-time chain, a refused device). TAVREL_TEST_IMAGES keeps the window with each overlay.

#include "application/SettingsFile.h"
#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/ComponentSearch.h"
#include "support/FakePlatform.h"
#include "support/MainComponentHarness.h"

namespace tavrel
{
namespace
{

using test::MainComponentHarness;

// Passed to the harness so that the overlays construction shows stay visible. Without it they are
// hidden, as the stacking test's message says.
const auto shownAtStart = MainComponentHarness::StartOverlays::shown;

/** The overlay that a click at this point of the window reaches (nullptr: none). */
juce::Component* overlayAt (MainComponentHarness& h, juce::Point<int> point)
{
    // getComponentAt skips hidden components and returns the deepest visible child under the
    // point, so the loop below matches an overlay either as the hit itself or as one of its
    // ancestors.
    auto* hit = h.component().getComponentAt (point);

    // The first overlay that is the hit or an ancestor of it is returned. offlineAnalyzer and
    // exportTrack are not listed, so a click that lands on them yields nullptr.
    for (auto* id : { "bypassScreen", "settingsMenu", "newVersionMenu", "launchScreen", "fileDragScreen", "eulaScreen" })
    {
        auto* overlay = &h.find<juce::Component> (id);

        // isParentOf checks the whole parent chain, so a click on a button deep inside an overlay
        // still counts as reaching that overlay.
        if (hit == overlay || overlay->isParentOf (hit))
            return overlay;
    }

    // Returned when the point reaches the main component or a child outside every listed overlay,
    // as after all the start screens are dismissed.
    return nullptr;
}

TEST (MainWindowOverlays, StackFromTheBypassVeilUpToTheAgreementScreenOverTheWholeWindow)
{
    test::FakePlatform platform;
    MainComponentHarness h;
    auto& component = h.component();

    // From the bottom.
    const char* stack[] = { "bypassScreen", "offlineAnalyzer", "exportTrack", "settingsMenu", "newVersionMenu",
                            "launchScreen", "fileDragScreen", "eulaScreen" };
    // Starts at -1 so the first overlay's index, which is at least 0, passes the strictly-greater
    // check. Each later id must then sit above the one before it, so the list has to stay in
    // bottom-to-top order with no two overlays sharing a position.
    int below = -1;

    for (auto* id : stack)
    {
        SCOPED_TRACE (id);
        auto& overlay = h.find<juce::Component> (id);
        EXPECT_TRUE (overlay.isAlwaysOnTop());
        EXPECT_FALSE (overlay.isVisible()) << "the harness hides what construction showed";
        // Among siblings that are all always-on-top, a higher child index paints above a lower one
        // and receives the hit first.
        EXPECT_GT (component.getIndexOfChildComponent (&overlay), below);
        below = component.getIndexOfChildComponent (&overlay);

        // Every overlay except the bypass veil covers the whole 1000 x 767 window. The veil covers
        // only the processing panels, which the painting test probes.
        if (juce::String (id) != "bypassScreen")
            EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1000, 767));
    }
}

TEST (MainWindowOverlays, AtFirstStartTheAgreementCoversTheStartScreenWhichCoversTheNotice)
{
    test::FakePlatform platform;
    // The first fetch gets a canned reply. With it, the new-version notice is visible at start
    // along with the agreement and start screens.
    platform.fetchReplies = { test::okReply ("1.0.3") };
    MainComponentHarness h (MainComponentHarness::unpacedDevice(), shownAtStart);
    h.showInWindow();
    auto& eula = h.find<juce::Component> ("eulaScreen");
    auto& launch = h.find<juce::Component> ("launchScreen");
    auto& notice = h.find<juce::Component> ("newVersionMenu");
    // This point lies inside all three full-window screens, so overlayAt returns whichever visible
    // screen is topmost there.
    const juce::Point<int> middle (500, 300);

    ASSERT_TRUE (eula.isVisible() && launch.isVisible() && notice.isVisible());
    EXPECT_EQ (overlayAt (h, middle), &eula);
    h.snapshot ("live-agreement-screen");

    // "I Accept", clicked where the window shows it.
    test::clickAt (h.component(), test::buttonWithText (eula, "I Accept")->getBounds().getCentre());
    EXPECT_FALSE (eula.isVisible());
    // Accepting writes 1, a value that the parametrized cases below read back as accepted.
    EXPECT_EQ (SettingsFile::readInteger (SettingsFile::eulaElement, SettingsFile::userAcceptedAgreementAttribute), 1);
    EXPECT_EQ (overlayAt (h, middle), &launch);
    const auto startScreen = h.snapshot ("live-start-screen");
    // Without the start screen, this point would show the top band's panel colour.
    EXPECT_TRUE (test::pixelIs (startScreen, 300, 95, juce::Colour::fromString (APP_BACKGROUND_COLOUR))) << "the top band is covered";

    // A plain click at this point dismisses the start screen; no button is looked up.
    test::clickAt (h.component(), { 500, 100 });
    EXPECT_FALSE (launch.isVisible());
    EXPECT_EQ (overlayAt (h, middle), &notice);
    const auto noticeShown = h.snapshot ("live-new-version-notice");
    EXPECT_TRUE (test::pixelIs (noticeShown, 500, 300, juce::Colours::black)) << "the notice's panel";
    // The notice dims everything below it with half-opacity black, so the top band's panel colour
    // appears blended halfway to black.
    EXPECT_TRUE (test::pixelIs (noticeShown, 300, 95, test::blend (juce::Colour (0xff292c31), juce::Colours::black, 0.5f)))
        << "the window dimmed below it";

    test::clickAt (h.component(), test::buttonWithText (notice, "Later")->getBounds().getCentre());
    EXPECT_FALSE (notice.isVisible());
    // Once all three screens are gone, the middle of the window reaches none of the listed
    // overlays.
    EXPECT_EQ (overlayAt (h, middle), nullptr);
}

// One start-up case: the settings text written before construction, and whether the agreement
// screen is expected.
struct AgreementCase
{
    const char* name;
    const char* settings; // nullptr: no settings file before the start
    bool shown;
};

// gtest calls PrintTo when it describes a parameter in a failure message. Printing only the name
// keeps the XML text out of the output.
void PrintTo (const AgreementCase& c, std::ostream* os) { *os << c.name; }

class AgreementAtStart : public testing::TestWithParam<AgreementCase>
{
};

TEST_P (AgreementAtStart, IsShownWhileNotAcceptedAndTheStartScreenAlways)
{
    const auto& c = GetParam();
    test::FakePlatform platform;

    // With no settings text, neither the folder nor the file is created, which is what a first
    // start looks like.
    if (c.settings != nullptr)
    {
        ASSERT_TRUE (SettingsFile::settingsFolder().createDirectory());
        ASSERT_TRUE (SettingsFile::settingsFile().replaceWithText (c.settings));
    }

    // The settings file is written before this line, so construction reads whatever the case
    // supplied.
    MainComponentHarness h (MainComponentHarness::unpacedDevice(), shownAtStart);
    EXPECT_EQ (h.find<juce::Component> ("eulaScreen").isVisible(), c.shown);
    EXPECT_TRUE (h.find<juce::Component> ("launchScreen").isVisible());
    EXPECT_FALSE (h.find<juce::Component> ("settingsMenu").isVisible());
}

// The cases set the reading rule. Values 1 and 2 count as accepted, while 0, -1 and unparsable
// text do not. The element name matches in capitals too, but the attribute name must match
// exactly. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P (
    MainWindowOverlays, AgreementAtStart,
    testing::Values (
        AgreementCase { "FirstStart", nullptr, true },
        AgreementCase { "Accepted", R"(<tavrel_settings><eula user_accepted_agreement="1"/></tavrel_settings>)", false },
        AgreementCase { "AnyPositiveValue", R"(<tavrel_settings><eula user_accepted_agreement="2"/></tavrel_settings>)", false },
        AgreementCase { "TagInCapitals", R"(<tavrel_settings><EULA user_accepted_agreement="1"/></tavrel_settings>)", false },
        AgreementCase { "Zero", R"(<tavrel_settings><eula user_accepted_agreement="0"/></tavrel_settings>)", true },
        AgreementCase { "Negative", R"(<tavrel_settings><eula user_accepted_agreement="-1"/></tavrel_settings>)", true },
        AgreementCase { "AttributeInCapitals", R"(<tavrel_settings><eula USER_ACCEPTED_AGREEMENT="1"/></tavrel_settings>)", true },
        AgreementCase { "Unparsable", "<tavrel_settings><eula user_accepted_agreement=\"1\"", true }),
    [] (const testing::TestParamInfo<AgreementCase>& info) { return std::string (info.param.name); });

//==============================================================================
/** The live component with its settings panel shown through the "Settings" button. */
struct SettingsPanelInTheWindow : testing::Test
{
    // The default argument lets the derived fixture pass a device list that includes an unopenable
    // name. The harness is built without shownAtStart, so the click opens the panel with no start
    // screens in front of it.
    explicit SettingsPanelInTheWindow (VirtualAudioOptions device = MainComponentHarness::unpacedDevice()) : h (device)
    {
        h.click ("settingsButton");
    }

    // Both lists are picked by position among the panel's combo boxes: the first is the device
    // list, the second the rate list.
    juce::ComboBox& deviceList() { return *test::findChildren<juce::ComboBox> (panel).at (0); }
    juce::ComboBox& rateList() { return *test::findChildren<juce::ComboBox> (panel).at (1); }

    juce::String openDeviceName()
    {
        auto* device = h.component().deviceManager.getCurrentAudioDevice();
        // The "(none)" text keeps a failed comparison readable when no device is open.
        return device != nullptr ? device->getName() : juce::String ("(none)");
    }

    // Declared before h, so the fake platform is built before the harness builds the component,
    // and is destroyed after it.
    test::FakePlatform platform;
    MainComponentHarness h;
    // Initialised after h by member order, so the harness already exists when the panel is looked
    // up.
    SettingsMenu& panel = h.find<SettingsMenu> ("settingsMenu");
};

TEST_F (SettingsPanelInTheWindow, TheSettingsButtonShowsItWithTheOpenDeviceHandedOver)
{
    EXPECT_TRUE (panel.isVisible());
    // The panel is given the main component's own device manager, not a manager of its own.
    EXPECT_EQ (panel.deviceManager, &h.component().deviceManager);
    EXPECT_EQ (panel.currentDeviceName, VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (panel.currentSampleRate, 44100.0);
    EXPECT_NE (test::labelWithText (panel, "Tavrel 1.0.2"), nullptr);

    // The panel's lists are filled only when the harness runs the panel's device work, so they are
    // read after this call.
    h.runSettingsMenuDeviceWork();
    EXPECT_EQ (deviceList().getText(), VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (rateList().getText(), "44.1 kHz");
    EXPECT_EQ (openDeviceName(), VirtualAudioDeviceType::deviceName) << "the platform's own device types close nothing";
    h.snapshot ("live-settings-panel");

    test::pressButton (panel, "Close");
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (SettingsPanelInTheWindow, ARateChosenThereSwitchesTheDeviceAndTheMainTimerAdoptsIt)
{
    auto& component = h.component();
    h.tick(); // the first tick's device check: nothing to adopt
    h.runSettingsMenuDeviceWork();
    ASSERT_TRUE (h.choose (rateList(), "96 kHz"));
    ASSERT_NE (h.device(), nullptr);
    EXPECT_EQ (h.device()->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (component.getDeviceSampleRate(), 44100.0) << "until the next device check";

    // This device check adopts the new rate: it re-prepares the chain runner at 96000 Hz and
    // relabels the device line.
    h.tickThroughDeviceCheck();
    EXPECT_EQ (component.getDeviceSampleRate(), 96000.0);
    ASSERT_TRUE (component.getChainRunner().isPrepared());
    EXPECT_EQ (component.getChainRunner().getChain().getSampleRate(), 96000.0);
    EXPECT_EQ (h.find<juce::Label> ("deviceLabel").getText(), "Audio Device: Virtual Output, 96 kHz");

    // The panel's stored rate and its list catch up only after another round of device work.
    h.runSettingsMenuDeviceWork();
    EXPECT_EQ (panel.currentSampleRate, 96000.0);
    EXPECT_EQ (rateList().getText(), "96 kHz");
    EXPECT_TRUE (platform.alerts.empty());
}

/** The virtual type lists, after its own output, one that refuses to open. */
struct SettingsPanelInTheWindowWithAnUnopenableDevice : SettingsPanelInTheWindow
{
    SettingsPanelInTheWindowWithAnUnopenableDevice() : SettingsPanelInTheWindow (withAnUnopenableDevice()) {}

    static VirtualAudioOptions withAnUnopenableDevice()
    {
        auto options = MainComponentHarness::unpacedDevice();
        // Names added here are listed by the virtual type after its own output, and they fail to
        // open.
        options.unopenableDeviceNames.add ("Unopenable Output");
        return options;
    }
};

TEST_F (SettingsPanelInTheWindowWithAnUnopenableDevice, ChoosingItAlertsAndThePanelStaysUsable)
{
    auto& component = h.component();
    h.tick();
    h.runSettingsMenuDeviceWork();
    ASSERT_EQ (deviceList().getText(), VirtualAudioDeviceType::deviceName);

    ASSERT_TRUE (h.choose (deviceList(), "Unopenable Output"));
    // Exactly one alert is raised for the refused device.
    EXPECT_EQ (platform.alerts, std::vector<juce::String> { "Pomerix Alert: Error: Unable to set audio device." });
    EXPECT_EQ (openDeviceName(), VirtualAudioDeviceType::deviceName) << "the previous device is open again";
    EXPECT_EQ (panel.currentDeviceName, VirtualAudioDeviceType::deviceName);
    EXPECT_TRUE (panel.isVisible());

    h.tickThroughDeviceCheck();
    EXPECT_EQ (component.getDeviceName(), VirtualAudioDeviceType::deviceName);
    // The failed switch leaves the device and rate unchanged, so the device check does not prepare
    // the chain runner; two blocks then render with the runner unprepared.
    EXPECT_FALSE (component.getChainRunner().isPrepared()) << "the same device and rate: nothing to adopt";
    h.renderBlocks (2);

    // Usable: the open device chosen again, then another rate, which the window adopts.
    ASSERT_TRUE (h.choose (deviceList(), VirtualAudioDeviceType::deviceName));
    ASSERT_TRUE (h.choose (rateList(), "48 kHz"));
    h.tickThroughDeviceCheck();
    EXPECT_EQ (component.getDeviceSampleRate(), 48000.0);
    // The count stays at one, so none of the later choices raised an alert.
    EXPECT_EQ (platform.alerts.size(), 1u);

    test::pressButton (panel, "Close");
    EXPECT_FALSE (panel.isVisible());
}

TEST (MainWindowOverlays, WithoutADeviceTheSettingsPanelGetsTheWindowsFallbacks)
{
    test::FakePlatform platform;
    auto failing = MainComponentHarness::unpacedDevice();
    // With failToOpen set, the virtual device does not open.
    failing.failToOpen = true;
    MainComponentHarness h (failing);

    // The manager may fall back to a real output on the machine running the test, and the checks
    // below hold only when nothing opened.
    if (h.component().deviceManager.getCurrentAudioDevice() != nullptr)
        GTEST_SKIP() << "this machine has a sound card";

    auto& panel = h.find<SettingsMenu> ("settingsMenu");
    EXPECT_EQ (panel.deviceManager, &h.component().deviceManager);
    // With no open device, the window hands over an empty name and 44100 Hz.
    EXPECT_EQ (panel.currentDeviceName, "");
    EXPECT_EQ (panel.currentSampleRate, 44100.0);

    h.click ("settingsButton");
    h.runSettingsMenuDeviceWork();
    EXPECT_TRUE (panel.isVisible());
    // The second combo box is the rate list, and it has no items when there is no device.
    EXPECT_EQ (test::findChildren<juce::ComboBox> (panel).at (1)->getNumItems(), 0) << "no rates without a device";
}

} // namespace
} // namespace tavrel
