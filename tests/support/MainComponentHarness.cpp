/*
 * Drives the application's main component in tests, without a user or a sound card. The
 * constructor builds the component with virtual-device options swapped in, switches to the virtual
 * device when a real one opened, stops the component's timers and gives the help animator a clock
 * the test advances. Methods then act as the user would, clicking, dragging files, seeking, typing
 * into labels and choosing list items, and pump the message queue where the action posts work.
 * Components are found by ID path, and an unpaced device renders audio blocks only when asked.
 */
#include "support/MainComponentHarness.h"

#include "support/MessageLoop.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tavrel::test
{

namespace
{
    // Depth-first in child order: a child that matches wins over anything in its subtree, and the
    // first match found is returned.
    juce::Component* findDescendant (juce::Component& parent, const juce::String& componentId)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == componentId)
                return child;

            if (auto* found = findDescendant (*child, componentId))
                return found;
        }

        return nullptr;
    }
}

VirtualAudioOptions MainComponentHarness::unpacedDevice()
{
    VirtualAudioOptions options;
    options.paced = false;
    return options;
}

MainComponentHarness::MainComponentHarness (VirtualAudioOptions deviceOptions, StartOverlays startOverlays,
                                            Pacing pacingToUse, Devices devices)
    : pacing (pacingToUse)
{
    // The component creates the virtual device type itself, from the default options.
    deviceOptions.paced = pacing == Pacing::realTime;
    // The shared defaults hold the test's options only while the component is built, then are
    // restored, so a later harness starts from the usual ones.
    auto& defaults = VirtualAudioDeviceType::defaultOptions();
    const auto saved = defaults;
    defaults = deviceOptions;
    mainComponent = std::make_unique<MainContentComponent>();
    defaults = saved;

    // On a machine with a sound card the real device opened first: tests use the virtual one.
    auto& manager = mainComponent->deviceManager;

    // Only for virtualOutput; otherwise a real device that opened first stays, and device() then
    // returns null.
    if (auto* opened = manager.getCurrentAudioDevice();
        devices == Devices::virtualOutput && opened != nullptr && dynamic_cast<VirtualAudioDevice*> (opened) == nullptr)
        manager.setCurrentAudioDeviceType (VirtualAudioDeviceType::typeName, true);

    // With both timers stopped nothing runs by itself between test steps.
    mainComponent->stopTimer();
    find<SettingsMenu> ("settingsMenu").stopTimer();
    // The animator's clock is fadeClockMs, which only advanceFades moves.
    mainComponent->getHelpAnimator().setClock ([this] { return fadeClockMs; });

    if (startOverlays == StartOverlays::dismissed)
        for (auto* id : { "eulaScreen", "launchScreen", "newVersionMenu" })
            find<juce::Component> (id).setVisible (false);
}

MainComponentHarness::~MainComponentHarness()
{
    // The window shows the component without owning it: it is detached first, and the component is
    // destroyed last.
    if (window != nullptr)
        window->clearContentComponent();

    window.reset();
    mainComponent.reset();
}

VirtualAudioDevice* MainComponentHarness::device() const
{
    return dynamic_cast<VirtualAudioDevice*> (mainComponent->deviceManager.getCurrentAudioDevice());
}

VirtualAudioDevice& MainComponentHarness::steppedDevice() const
{
    auto* virtualDevice = device();

    if (virtualDevice == nullptr)
        throw std::runtime_error ("no virtual device is open");

    if (pacing == Pacing::realTime)
        throw std::runtime_error ("the device renders its blocks by itself");

    return *virtualDevice;
}

void MainComponentHarness::renderBlocks (int numBlocks)
{
    steppedDevice().renderBlocks (numBlocks);
}

const juce::AudioBuffer<float>& MainComponentHarness::lastBlock() const
{
    return steppedDevice().getLastBlock();
}

void MainComponentHarness::whileDeviceRuns (const std::function<void()>& action)
{
    auto& virtualDevice = steppedDevice();
    // action runs on this thread while a second one renders a block about every 200 µs; done is
    // atomic because both threads touch it, and the join ensures no block renders after this
    // returns.
    std::atomic<bool> done { false };
    std::thread renderer ([&]
    {
        while (! done.load())
        {
            virtualDevice.renderBlocks (1);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    action();
    done = true;
    renderer.join();
}

void MainComponentHarness::loadTrack (const juce::File& file)
{
    mainComponent->loadTrack (file);
    pumpMessages();
}

void MainComponentHarness::dragFilesIn (const juce::StringArray& paths)
{
    // Kept so that dragFilesOut reports the same paths on exit.
    draggedPaths = paths;

    // As a real drag: fileDragEnter only if the component accepts these paths.
    if (mainComponent->isInterestedInFileDrag (paths))
        mainComponent->fileDragEnter (paths, 500, 300);
}

void MainComponentHarness::dragFilesOut()
{
    mainComponent->fileDragExit (draggedPaths);
}

void MainComponentHarness::dropFiles (const juce::StringArray& paths)
{
    dragFilesIn (paths);
    // filesDropped is called even when the component refused the drag above.
    mainComponent->filesDropped (paths, 500, 300);
    pumpMessages();
}

void MainComponentHarness::play()
{
    click ("playButton");
}

void MainComponentHarness::seekTo (double position)
{
    auto& bar = find<juce::Slider> ("seekBar");

    // A disabled bar ignores the seek, as it would a user's drag.
    if (! bar.isEnabled())
        return;

    // Wrapped in the drag callbacks, so code watching drag start and end sees the same sequence as
    // for a user's drag.
    if (bar.onDragStart != nullptr)
        bar.onDragStart();

    bar.setValue (position, juce::sendNotificationSync);

    if (bar.onDragEnd != nullptr)
        bar.onDragEnd();
}

void MainComponentHarness::tick (int numTicks)
{
    test::tick (*mainComponent, numTicks);
}

void MainComponentHarness::pumpMessages()
{
    // A non-fatal failure: the test goes on.
    EXPECT_TRUE (deliverPendingMessages()) << "the message queue did not drain";
}

void MainComponentHarness::advanceFades (int milliseconds)
{
    // Two calls of 150 put the clock at 300 ms before update reads it.
    fadeClockMs += milliseconds;
    mainComponent->getHelpAnimator().update();
}

juce::Component* MainComponentHarness::findComponent (const juce::String& componentId) const
{
    // "exportTrack/cancelButton": each step is looked for among the descendants of the one
    // before, so an overlay's child is found even when the window has one of the same ID.
    juce::Component* found = mainComponent.get();

    // Once a step finds nothing, found stays null through the remaining steps and null is
    // returned.
    for (const auto& step : juce::StringArray::fromTokens (componentId, "/", {}))
        if (found != nullptr)
            found = findDescendant (*found, step);

    return found;
}

void MainComponentHarness::click (const juce::String& buttonId)
{
    find<juce::Button> (buttonId).triggerClick();
    pumpMessages();
}

void MainComponentHarness::setSliderValue (const juce::String& sliderId, double value)
{
    find<juce::Slider> (sliderId).setValue (value, juce::sendNotificationSync);
}

bool MainComponentHarness::openLabelEditor (const juce::String& labelId)
{
    // As a single click does: only an enabled label that edits on a single click opens.
    auto& label = find<juce::Label> (labelId);

    if (! label.isEnabled() || ! label.isEditableOnSingleClick())
        return false;

    label.showEditor();
    // True only if an editor actually appeared.
    return label.getCurrentTextEditor() != nullptr;
}

bool MainComponentHarness::typeIntoLabel (const juce::String& labelId, const juce::String& text)
{
    if (! openLabelEditor (labelId))
        return false;

    auto* editor = find<juce::Label> (labelId).getCurrentTextEditor();
    // The change is notified, then Return commits it as a user's Enter does.
    editor->setText (text, true);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
    return true;
}

bool MainComponentHarness::pressKey (const juce::KeyPress& key)
{
    // Returns whether the component handled the key.
    return mainComponent->keyPressed (key);
}

juce::String MainComponentHarness::setDeviceSetup (double sampleRate, int blockSize)
{
    auto& manager = mainComponent->deviceManager;
    auto setup = manager.getAudioDeviceSetup();

    // Zero or less keeps the current value, so setDeviceSetup (0, 256) changes only the block
    // size.
    if (sampleRate > 0.0)
        setup.sampleRate = sampleRate;

    if (blockSize > 0)
        setup.bufferSize = blockSize;

    // Returns the device manager's error text, empty on success.
    return manager.setAudioDeviceSetup (setup, true);
}

void MainComponentHarness::runSettingsMenuDeviceWork()
{
    // Runs the menu's device refresh on demand, its timer having been stopped in the constructor.
    find<SettingsMenu> ("settingsMenu").updateFromDeviceManager();
    pumpMessages();
}

bool MainComponentHarness::choose (juce::ComboBox& list, const juce::String& itemText)
{
    // The first item whose text matches exactly is selected, with a synchronous notification; with
    // no match nothing changes and false is returned.
    for (int i = 0; i < list.getNumItems(); ++i)
    {
        if (list.getItemText (i) == itemText)
        {
            list.setSelectedId (list.getItemId (i), juce::sendNotificationSync);
            return true;
        }
    }

    return false;
}

juce::Image MainComponentHarness::snapshot (const juce::String& nameToSave)
{
    auto image = mainComponent->createComponentSnapshot (mainComponent->getLocalBounds(), true, 1.0f);

    // With an empty name the image is only returned.
    if (nameToSave.isNotEmpty())
        saveImageIfRequested (image, nameToSave);

    return image;
}

void MainComponentHarness::showInWindow()
{
    window = std::make_unique<juce::DocumentWindow> ("Tavrel test", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    // The harness keeps ownership of the component; true makes the window follow the component's
    // size.
    window->setContentNonOwned (mainComponent.get(), true);
    window->setWantsKeyboardFocus (false); // as the application's window: the focus goes to the content
    window->setVisible (true);
    window->toFront (true);
}

} // namespace tavrel::test
