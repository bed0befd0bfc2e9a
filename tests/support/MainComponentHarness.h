#pragma once

#include "application/MainContentComponent.h"
#include "platform/VirtualAudioDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

// The real MainContentComponent in a test, on the virtual output device, with nothing running
// by itself: the device renders a block only when asked, the 16 ms timers of the component
// and of its settings panel are stopped so that a test counts ticks exactly, and the help
// line's fades run on a clock that moves only when the test moves it. Message thread
// only (the test's own thread). By default the overlays that construction shows (agreement
// screen, start screen, new-version notice) are hidden again, as a user past them sees the
// window; StartOverlays::shown keeps them as construction left them. Install a FakePlatform
// first: construction runs the update check through the platform layer.
//
//     test::MainComponentHarness h;                        // virtual device: 44.1 kHz, 512-sample blocks
//     test::MainComponentHarness h ({ false, false, 256, 48000.0 }); // other VirtualAudioOptions
//                                                          // (paced is off unless Pacing::realTime is
//                                                          // asked for; failToOpen: no device)
//     test::MainComponentHarness h (test::MainComponentHarness::unpacedDevice(),
//                                   test::MainComponentHarness::StartOverlays::shown)
//                                                          // the overlays as construction left them
//     h.component()                                        // the MainContentComponent
//     h.device()                                           // the open VirtualAudioDevice, or nullptr
//     h.renderBlocks (n)                                   // n device blocks through the audio callback,
//                                                          // on this thread
//     h.tick (n)                                           // n timer ticks (the first one of a component
//                                                          // does every duty, the device check included)
//     h.tickThroughDeviceCheck()                           // 60 ticks: exactly one audio-device check
//     h.pumpMessages()                                     // delivers what is queued: clicks, asynchronous
//                                                          // slider notifications, command messages
//     h.advanceFades (ms)                                  // moves the fades' clock on and steps the fades
//     h.find<juce::Slider> ("masterVolumeSlider")          // a control by component ID (its member name,
//                                                          // see MainContentComponent.h); throws when
//                                                          // missing or of another type
//     h.find<juce::Button> ("exportTrack/cancelButton")    // a path: each ID looked for inside the one
//                                                          // before (an overlay's own children)
//     h.has ("settingsMenu")                               // whether such a component exists
//     h.click ("memoryButtons[MemoryB]")                   // as a user's click, delivered: nothing happens
//                                                          // on a disabled button
//     h.setSliderValue ("subBassSlider", -3.0)             // with synchronous notification
//     h.typeIntoLabel ("crossoverFrequencyLabels[1]", "1.25k")
//                                                          // opens the editor as a click does, types,
//                                                          // presses return; false when no editor opens
//                                                          // (a disabled label)
//     h.openLabelEditor ("parametricGainLabel[1]")         // opens the editor and leaves it open
//     h.pressKey (juce::KeyPress ('b'))                    // a key as the focused window delivers it
//     h.setDeviceSetup (96000.0, 256)                      // changes the device as the settings panel
//                                                          // does (0 keeps the current value)
//     h.runSettingsMenuDeviceWork()                        // the settings panel's timer work once (it
//                                                          // refills its lists), then its notifications
//     h.choose (list, "96 kHz")                            // selects a combo box's item by its text with
//                                                          // synchronous notification, as a user's choice;
//                                                          // false when there is no such item
//     test::MainComponentHarness h ({}, StartOverlays::dismissed, Pacing::realTime, Devices::platform)
//                                                          // the device the component opened at its start
//                                                          // kept (a platform device where one opens;
//                                                          // setPlatformDeviceTypesSource puts a test's own
//                                                          // types in the platform's place)
//     h.snapshot ("name")                                  // the component drawn into an image; written as
//                                                          // name.png into $TAVREL_TEST_IMAGES when set
//     h.showInWindow()                                     // puts the component into a desktop window
//                                                          // (keyboard focus, mouse), for tests under Xvfb
//
// Tracks and the transport:
//     test::MainComponentHarness h (options, StartOverlays::dismissed, MainComponentHarness::Pacing::realTime)
//                                                          // the device paced by its own thread, as in the
//                                                          // application (renderBlocks is then refused)
//     h.whileDeviceRuns ([&] { h.click ("pauseButton"); }) // the action on this thread while a helper thread
//                                                          // renders blocks: the transport's stop() waits for
//                                                          // a rendered block and would otherwise time out
//     h.loadTrack (file)                                   // loadTrack, then what it queued is delivered
//     h.dragFilesIn ({ path }), h.dragFilesOut()           // a drag entering and leaving the window
//     h.dropFiles ({ path })                               // a drag entering and dropping, as the window's
//                                                          // peer delivers it
//     h.play()                                             // Play clicked and the transport's notification
//                                                          // delivered: Playing
//     h.seekTo (0.5)                                       // as a press on the seek bar: drag start, the value
//                                                          // (notified), drag end; nothing while disabled
//     h.lastBlock()                                        // the block the device rendered last

namespace tavrel::test
{

class MainComponentHarness
{
public:
    static VirtualAudioOptions unpacedDevice();

    enum class StartOverlays { dismissed, shown };

    enum class Pacing
    {
        byTest,  // the test renders every block
        realTime // the device's own thread renders them
    };

    enum class Devices
    {
        virtualOutput, // the virtual output, whatever the component opened first
        platform       // what the component opened at its start, as the application does
    };

    explicit MainComponentHarness (VirtualAudioOptions device = unpacedDevice(),
                                   StartOverlays startOverlays = StartOverlays::dismissed,
                                   Pacing pacing = Pacing::byTest,
                                   Devices devices = Devices::virtualOutput);
    ~MainComponentHarness();

    MainContentComponent& component() noexcept { return *mainComponent; }
    VirtualAudioDevice* device() const;

    void renderBlocks (int numBlocks);
    void tick (int numTicks = 1);
    void tickThroughDeviceCheck() { tick (60); }
    void pumpMessages();
    void advanceFades (int milliseconds);

    juce::Component* findComponent (const juce::String& componentId) const;
    bool has (const juce::String& componentId) const { return findComponent (componentId) != nullptr; }

    template <typename ComponentType>
    ComponentType& find (const juce::String& componentId) const
    {
        auto* typed = dynamic_cast<ComponentType*> (findComponent (componentId));

        if (typed == nullptr)
            throw std::runtime_error (("no component \"" + componentId + "\" of the wanted type").toStdString());

        return *typed;
    }

    void click (const juce::String& buttonId);
    void setSliderValue (const juce::String& sliderId, double value);
    bool openLabelEditor (const juce::String& labelId);
    bool typeIntoLabel (const juce::String& labelId, const juce::String& text);
    bool pressKey (const juce::KeyPress& key);
    juce::String setDeviceSetup (double sampleRate, int blockSize = 0);
    void runSettingsMenuDeviceWork();
    bool choose (juce::ComboBox& list, const juce::String& itemText);

    juce::Image snapshot (const juce::String& nameToSave = {});
    void showInWindow();

    void whileDeviceRuns (const std::function<void()>& action);
    void loadTrack (const juce::File& file);
    void dragFilesIn (const juce::StringArray& paths);
    void dragFilesOut();
    void dropFiles (const juce::StringArray& paths);
    void play();
    void seekTo (double position);
    const juce::AudioBuffer<float>& lastBlock() const;

private:
    VirtualAudioDevice& steppedDevice() const;

    Pacing pacing;
    double fadeClockMs = 0.0;
    juce::StringArray draggedPaths;
    std::unique_ptr<MainContentComponent> mainComponent;
    std::unique_ptr<juce::DocumentWindow> window;
};

} // namespace tavrel::test
