#include "application/MainContentComponent.h"

#include "application/Colours.h"
#include "application/SettingsFile.h"
#include "platform/VirtualAudioDevice.h"

namespace tavrel
{

MainContentComponent::MainContentComponent()
{
    setSize (windowWidth, windowHeight);
    openAudioDevice();
    SettingsFile::createDefaultIfMissing();
    setWantsKeyboardFocus (true);
}

MainContentComponent::~MainContentComponent()
{
    shutdownAudio();
}

void MainContentComponent::openAudioDevice()
{
    // Opens a real device when there is one, else the virtual output; then attaches this
    // component as the audio source the usual way.
    openDefaultOutputDevice (deviceManager, 0, 2);
    setAudioChannels (0, 2);

    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        deviceName = device->getName();
        deviceSampleRate = device->getCurrentSampleRate();
    }
}

void MainContentComponent::prepareToPlay (int, double) {}

void MainContentComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& block)
{
    block.clearActiveBufferRegion();
}

void MainContentComponent::releaseResources() {}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::fromString (APP_BACKGROUND_COLOUR));
}

} // namespace tavrel
