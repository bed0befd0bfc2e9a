// The main window's keys. The component wants the keyboard focus, so every key that the
// focused child does not use itself arrives here (characters typed into an open value label
// stay in that label). Every key is consumed, also when it does nothing.
//
// The memory, bypass, copy and paste keys act behind any overlay, the agreement screen
// included, and copy and paste act in bypass too, where their buttons are disabled. The
// transport keys need a track; export and analysis also need a window free of overlays (the
// bypass and drop veils do not count). Escape closes the topmost closable overlay.

#include "application/MainContentComponent.h"

#include <algorithm>

namespace tavrel
{

bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    const bool plain = ! key.getModifiers().isAnyModifierKeyDown();

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (plain)
            closeFirstShownOverlay();

        return true;
    }

    // Matched exactly: upper-case letters and shifted digits do nothing.
    const auto character = key.getTextCharacter();
    const bool hasTrack = state.load (std::memory_order_relaxed) != NoTrack;

    if (character >= '1' && character <= '6')
        audioProcessingMemoryButtonClicked (AudioProcessingMemory (MemoryA + (character - '1')));
    else if (character == 'b')
        audioProcessingMemoryBypassButtonClicked();
    else if (character == 'c')
        memoryCopyButtonClicked();
    else if (character == 'v')
        memoryPasteButtonClicked();
    else if (key.getKeyCode() == juce::KeyPress::spaceKey && plain)
    {
        if (hasTrack)
            playOrPauseRequested();
    }
    else if (character == 'a')
    {
        if (hasTrack && ! isOverlayShown())
            offlineAnalyzerButtonClicked();
    }
    else if (character == 'e')
    {
        if (hasTrack && ! isOverlayShown())
            exportTrackButtonClicked();
    }
    else if (character == 's')
    {
        if (hasTrack)
            stopButtonClicked();
    }

    return true;
}

bool MainContentComponent::isOverlayShown() const
{
    const juce::Component* const overlays[] = { &launchScreen, &exportTrack, &offlineAnalyzer, &settingsMenu, &newVersionMenu, &eulaScreen };
    return std::any_of (std::begin (overlays), std::end (overlays), [] (auto* overlay) { return overlay->isVisible(); });
}

void MainContentComponent::closeFirstShownOverlay()
{
    // The agreement screen is never closed here: only its own buttons end it. A running job is
    // asked to stop and given up to 100 ms; it is never killed, and ends by itself after its
    // current block if it needs longer.
    if (launchScreen.isVisible())
        launchScreen.setVisible (false);
    else if (exportTrack.isVisible())
        exportTrack.cancelAndHide();
    else if (offlineAnalyzer.isVisible())
        offlineAnalyzer.cancelAndHide();
    else if (settingsMenu.isVisible())
        settingsMenu.setVisible (false);
    else if (newVersionMenu.isVisible())
        newVersionMenu.closeButtonClicked(); // as "Later"
}

} // namespace tavrel
