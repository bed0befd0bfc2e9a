/*
 * Tests the settings panel's audio section and the static read and save of its export folder. A
 * fixture opens only the virtual output device on a fresh device manager, stops the panel's timer
 * and hands the panel the open device's name and rate. Each test then calls runDeviceWork to fill
 * the device and rate lists and drain the message loop, picks entries with choose, and checks the
 * manager, the panel's recorded fields and the alerts the fake platform collected. A parameterised
 * suite writes one settings file per case and checks what reading and saving the export path give
 * back.
 */
#include "application/SettingsFile.h"
#include "application/overlays/SettingsMenu.h"
#include "lookandfeel/Colours.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "platform/VirtualAudioDevice.h"
#include "support/ComponentSearch.h"
#include "support/FakePlatform.h"
#include "support/ListOnlyDeviceType.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

using test::findChildren;
using test::ListOnlyDeviceType;

// The one alert text expected whenever opening a chosen device fails; both failing-open tests
// compare the collected alerts against a vector holding just this text.
const juce::String deviceAlert = "Pomerix Alert: Error: Unable to set audio device.";

// Options with paced set to false; passing true for failToOpen makes the fixture start with no
// open device, which SettingsPanelWithoutADevice relies on.
VirtualAudioOptions unpaced (bool failToOpen = false)
{
    VirtualAudioOptions options;
    options.paced = false;
    options.failToOpen = failToOpen;
    return options;
}

// Collects a combo box's item texts in index order, so a whole list can be compared in one
// expectation and choose can map a text to its index.
juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}

/** The panel on a device manager that knows only the virtual device type, handed the open
    device's facts as the main component hands them. The panel's timer is stopped: each test
    runs the timer's device work itself and lets the message loop deliver the notifications. */
class SettingsPanel : public testing::Test
{
protected:
    explicit SettingsPanel (VirtualAudioOptions options = unpaced())
    {
        openVirtualOutputDeviceOnly (manager, options);
        // Stopped so the timer never does the device work on its own; each test decides when that
        // work runs.
        panel.stopTimer();
        panel.setSize (1000, 767);
        panel.deviceManager = &manager;

        if (auto* device = manager.getCurrentAudioDevice())
        {
            panel.currentDeviceName = device->getName();
            panel.currentSampleRate = device->getCurrentSampleRate();
        }
        else
        {
            // With no device to read, 44100 is recorded; the no-device tests expect this value to
            // stay unchanged after device work.
            panel.currentSampleRate = 44100.0;
        }
    }

    // The first combo box found in the panel is taken as the device list and the second as the
    // rate list; at throws if fewer are found.
    juce::ComboBox& deviceList() { return *findChildren<juce::ComboBox> (panel).at (0); }
    juce::ComboBox& rateList() { return *findChildren<juce::ComboBox> (panel).at (1); }

    /** One run of the timer's device work, then the asynchronous notifications it caused. */
    void runDeviceWork()
    {
        panel.updateFromDeviceManager();
        // The device work posts notifications that must be delivered before the lists are checked;
        // the expectation checks that delivering them succeeded.
        EXPECT_TRUE (test::deliverPendingMessages());
    }

    void choose (juce::ComboBox& list, const juce::String& text)
    {
        // Item ids here are index plus one, so a text at index 3 is chosen with id 4; a text not
        // in the list fails the test before anything is selected.
        const auto index = itemTexts (list).indexOf (text);
        ASSERT_GE (index, 0) << text;
        // The synchronous notification makes the panel act on the choice before choose returns, so
        // the next expectation already sees the switch.
        list.setSelectedId (index + 1, juce::sendNotificationSync);
    }

    juce::String openDeviceName()
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String ("(none)");
    }

    // Members are built in this order and destroyed in reverse, so the fake platform outlives the
    // manager and the panel, and the panel is destroyed before the manager it points at.
    test::FakePlatform platform;
    juce::AudioDeviceManager manager;
    SettingsMenu panel;
};

// Before any device work the panel is hidden, both lists are empty, and a selected id of 0 means
// nothing is selected.
TEST_F (SettingsPanel, IsHiddenWithEmptyListsUntilTheFirstDeviceWork)
{
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (deviceList().getNumItems(), 0);
    EXPECT_EQ (rateList().getNumItems(), 0);
    EXPECT_EQ (deviceList().getSelectedId(), 0);
}

TEST_F (SettingsPanel, ListsTheDevicesWithTheOpenOneSelectedAndItsRates)
{
    runDeviceWork();

    EXPECT_EQ (itemTexts (deviceList()), juce::StringArray (VirtualAudioDeviceType::deviceName));
    EXPECT_EQ (deviceList().getText(), VirtualAudioDeviceType::deviceName);
    // The six rates the virtual device offers, shown in kHz; the open rate of 44100 is the first
    // item, so its id is 1.
    EXPECT_EQ (itemTexts (rateList()),
               juce::StringArray ({ "44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz" }));
    EXPECT_EQ (rateList().getText(), "44.1 kHz");
    EXPECT_EQ (rateList().getSelectedId(), 1);

    EXPECT_EQ (openDeviceName(), VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (panel.currentDeviceName, VirtualAudioDeviceType::deviceName);
    EXPECT_TRUE (platform.alerts.empty());
}

TEST_F (SettingsPanel, ChoosingARateSwitchesTheDeviceAndTheNextDeviceWorkRecordsIt)
{
    runDeviceWork();
    choose (rateList(), "96 kHz");

    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);
    // The choice applies the rate to the device at once, but the panel's own record lags behind
    // until the next device work reads it back.
    EXPECT_EQ (panel.currentSampleRate, 44100.0) << "recorded by the timer's next run, not by the choice";

    runDeviceWork();
    EXPECT_EQ (panel.currentSampleRate, 96000.0);
    EXPECT_EQ (rateList().getText(), "96 kHz");
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);
    EXPECT_TRUE (platform.alerts.empty());
}

TEST_F (SettingsPanel, ARateChangedOutsideThePanelIsPickedUp)
{
    runDeviceWork();
    auto setup = manager.getAudioDeviceSetup();
    setup.sampleRate = 48000.0;
    // An empty error string from the manager means the change to 48000 took effect; the panel can
    // learn of it only through its device work.
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

    runDeviceWork();
    EXPECT_EQ (panel.currentSampleRate, 48000.0);
    EXPECT_EQ (rateList().getText(), "48 kHz");
}

TEST_F (SettingsPanel, OtherDeviceTypesLeaveTheOpenDeviceListedAndSelected)
{
    // The manager opens a chosen name with its current type: other types' names are not listed,
    // and an empty type neither empties the list nor closes the device.
    manager.addAudioDeviceType (std::make_unique<ListOnlyDeviceType> (juce::StringArray ("Other Output")));
    manager.addAudioDeviceType (std::make_unique<ListOnlyDeviceType> (juce::StringArray()));

    // Several runs, so a listing or selection change that shows up only after repeated device work
    // would also be caught.
    for (int run = 0; run < 3; ++run)
        runDeviceWork();

    EXPECT_EQ (itemTexts (deviceList()), juce::StringArray (VirtualAudioDeviceType::deviceName));
    EXPECT_EQ (deviceList().getText(), VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (openDeviceName(), VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (panel.currentDeviceName, VirtualAudioDeviceType::deviceName);
    EXPECT_TRUE (platform.alerts.empty());
}

/** The virtual type listing, after its own output, one that refuses to open. */
VirtualAudioOptions withAnUnopenableDevice()
{
    auto options = unpaced();
    options.unopenableDeviceNames.add ("Unopenable Output");
    return options;
}

class SettingsPanelWithAnUnopenableDevice : public SettingsPanel
{
protected:
    // Passes the options to the base constructor, which opens the virtual device while the
    // unopenable name is listed after it.
    SettingsPanelWithAnUnopenableDevice() : SettingsPanel (withAnUnopenableDevice()) {}
};

TEST_F (SettingsPanelWithAnUnopenableDevice, ChoosingItAlertsAndThePreviousDeviceIsReopened)
{
    runDeviceWork();
    ASSERT_EQ (itemTexts (deviceList()), juce::StringArray ({ VirtualAudioDeviceType::deviceName, "Unopenable Output" }));
    ASSERT_EQ (deviceList().getText(), VirtualAudioDeviceType::deviceName);

    choose (deviceList(), "Unopenable Output");

    EXPECT_EQ (platform.alerts, std::vector<juce::String> { deviceAlert });
    EXPECT_EQ (openDeviceName(), VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (panel.currentDeviceName, VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (panel.currentSampleRate, 44100.0);
    EXPECT_EQ (deviceList().getText(), "Unopenable Output") << "the refused entry stays selected";

    // Still usable: the timer's work runs on, Close hides the panel.
    runDeviceWork();
    // Shown by hand because the panel starts hidden; pressing Close must hide it again without
    // closing the reopened device.
    panel.setVisible (true);
    test::pressButton (panel, "Close");
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (openDeviceName(), VirtualAudioDeviceType::deviceName);
}

class SettingsPanelWithoutADevice : public SettingsPanel
{
protected:
    // With failToOpen set, the virtual device is listed but never opens, so the fixture starts
    // with no device and the 44100 fallback.
    SettingsPanelWithoutADevice() : SettingsPanel (unpaced (true)) {}
};

TEST_F (SettingsPanelWithoutADevice, ListsTheDevicesWithoutASelection)
{
    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);
    runDeviceWork();

    EXPECT_EQ (itemTexts (deviceList()), juce::StringArray (VirtualAudioDeviceType::deviceName));
    // With nothing open, no entry is selected (id 0) and no rates are offered.
    EXPECT_EQ (deviceList().getSelectedId(), 0);
    EXPECT_EQ (rateList().getNumItems(), 0);
    EXPECT_TRUE (platform.alerts.empty());
    EXPECT_EQ (panel.currentSampleRate, 44100.0) << "nothing to read without a device";
}

TEST_F (SettingsPanelWithoutADevice, AFailedSwitchLeavesNoRatesAndReportsNothingOpen)
{
    runDeviceWork();
    choose (deviceList(), VirtualAudioDeviceType::deviceName);

    EXPECT_EQ (platform.alerts, std::vector<juce::String> { deviceAlert });
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (rateList().getNumItems(), 0);
    // After a failed switch the panel records an empty name and a rate of 0, unlike the 44100
    // fallback the fixture set.
    EXPECT_EQ (panel.currentDeviceName, "");
    EXPECT_EQ (panel.currentSampleRate, 0.0);

    runDeviceWork();
    // Only the choice itself raises an alert; a later run of device work adds none.
    EXPECT_EQ (platform.alerts.size(), 1u);
}

TEST_F (SettingsPanel, TheTimerDoesTheDeviceWorkOnItsFirstTick)
{
    // test::tick drives the timer callback directly even though the timer was stopped, showing
    // that a single tick does the same work as runDeviceWork.
    test::tick (panel);
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_GT (rateList().getNumItems(), 0);
    EXPECT_EQ (deviceList().getText(), VirtualAudioDeviceType::deviceName);
}

TEST_F (SettingsPanel, ShowsTheVersionOnceShownAndCloseHidesIt)
{
    runDeviceWork();
    const auto version = "Tavrel " + APP_VERSION;
    // While the panel is hidden no label with the version text is found; once it is shown, one is.
    EXPECT_EQ (test::labelWithText (panel, version), nullptr);

    panel.setVisible (true);
    EXPECT_NE (test::labelWithText (panel, version), nullptr);

    // Drawn over white so the pixel at 20,20 can be compared with the background colour blended
    // over white at 0.9.
    auto image = test::drawOffscreen (panel, juce::Colours::white);
    test::saveImageIfRequested (image, "settings-panel");
    // The panel lets a tenth of what lies below show through.
    EXPECT_TRUE (test::pixelIs (image, 20, 20, test::blend (juce::Colours::white, juce::Colour::fromString (APP_BACKGROUND_COLOUR), 0.9f)));

    test::pressButton (panel, "Close");
    EXPECT_FALSE (panel.isVisible());
    // Closing leaves both lists' selections as they were.
    EXPECT_EQ (deviceList().getText(), VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (rateList().getText(), "44.1 kHz");
}

//==============================================================================
struct ExportFolderCase
{
    const char* name;
    const char* settings;   // nullptr: no settings file at all
    const char* expectedRead; // "<documents>" for the Documents folder
    // When true, the saved path must read back; when false, the file's text must be exactly what
    // it was before the save.
    bool saveWrites;
};

// Makes gtest name a case in its output instead of printing the struct's bytes.
void PrintTo (const ExportFolderCase& c, std::ostream* os) { *os << c.name; }

class ExportFolder : public testing::TestWithParam<ExportFolderCase>
{
};

TEST_P (ExportFolder, ReadsAndSavesByTheSettingsFileRules)
{
    const auto& c = GetParam();
    const auto file = SettingsFile::settingsFile();

    if (c.settings != nullptr)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (c.settings));
    }

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The marker <documents> stands for the user's Documents folder; any other text is taken as
    // the path itself.
    const juce::File expected = juce::String (c.expectedRead) == "<documents>" ? documents : juce::File (c.expectedRead);
    EXPECT_EQ (SettingsMenu::readExportPathFromSettingsFile(), expected);

    const auto before = file.loadFileAsString();
    // The save is attempted in every case; saveWrites says whether it should have changed
    // anything.
    SettingsMenu::saveExportPathToSettingsFile ("/mnt/exports");

    if (c.saveWrites)
        EXPECT_EQ (SettingsMenu::readExportPathFromSettingsFile(), juce::File ("/mnt/exports"));
    else
        EXPECT_EQ (file.loadFileAsString(), before);

    // Saving never creates a missing file: the file exists afterwards only when the case wrote
    // one.
    EXPECT_EQ (file.existsAsFile(), c.settings != nullptr);
}

// The element tag matches in any letter case, but the attribute name does not. An empty or
// relative path, a missing element, unparsable text and a missing file all read as Documents.
// Saving writes into a parsable file that already holds the element, and leaves the last three
// cases untouched.
INSTANTIATE_TEST_SUITE_P (
    SettingsMenu, ExportFolder,
    testing::Values (
        ExportFolderCase { "Stored", R"(<tavrel_settings><file_settings last_file_export_directory="/music/out"/></tavrel_settings>)", "/music/out", true },
        ExportFolderCase { "TagInOtherCase", R"(<tavrel_settings><FILE_SETTINGS last_file_export_directory="/music/out"/></tavrel_settings>)", "/music/out", true },
        ExportFolderCase { "AttributeInOtherCase", R"(<tavrel_settings><file_settings LAST_FILE_EXPORT_DIRECTORY="/music/out"/></tavrel_settings>)", "<documents>", true },
        ExportFolderCase { "MissingElement", R"(<tavrel_settings><eula user_accepted_agreement="1"/></tavrel_settings>)", "<documents>", false },
        ExportFolderCase { "Empty", R"(<tavrel_settings><file_settings last_file_export_directory=""/></tavrel_settings>)", "<documents>", true },
        ExportFolderCase { "Relative", R"(<tavrel_settings><file_settings last_file_export_directory="music/out"/></tavrel_settings>)", "<documents>", true },
        ExportFolderCase { "Unparsable", "this is not XML <", "<documents>", false },
        ExportFolderCase { "MissingFile", nullptr, "<documents>", false }),
    [] (const testing::TestParamInfo<ExportFolderCase>& info) { return std::string (info.param.name); });

} // namespace
} // namespace tavrel
