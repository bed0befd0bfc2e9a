#pragma once

#include "jobs/JobRun.h"
#include "jobs/TrackAnalysis.h"
#include "lookandfeel/ButtonLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The offline analysis: an overlay of the main window (translucent screen, progress arc, four
// text lines and one button) and the job that measures the whole processed track on its own
// thread, "Offline Analyzer Thread".
//
// Life of a run. start() (message thread) waits for a previous run to end, prepares the job's
// copy of the chain, shows the overlay and starts the thread. The thread streams the track
// through the copy into the loudness meter and publishes one outcome: completed, cancelled or
// failed with a reason. The 16 ms timer follows the progress and shows the outcome, and
// repaints only when the shown percent or screen changes; it does nothing while the overlay is
// hidden. "Cancel" (or "Close") asks the thread to stop, waits
// for it briefly and hides the overlay; the thread ends after its current block.
//
// The thread is never killed: every wait for it ends through its own end or cancel path, and
// the destructor waits until it has ended.
//
// The children's component IDs are their member names: "titleLabel", "messageLabel",
// "progressLabel", "speedLabel", "cancelButton" (also when it reads "Close").

namespace tavrel
{

class OfflineAnalyzer final : public juce::Component,
                              public juce::Thread,
                              public juce::Timer
{
public:
    static constexpr int stopWaitMs = 100;
    static constexpr int timerIntervalMs = 16;

    OfflineAnalyzer();
    ~OfflineAnalyzer() override;

    /** Message thread: the launch. Stops a previous run (it ends after its current block) and
        waits until it has ended, prepares the copy at the track's own rate, shows the overlay
        in its running state and starts the thread. */
    void start (const ProcessingParameters& parameters, const juce::File& track, double trackSampleRate,
                AudioProcessingMemory activeMemory, CompressorMode compressorMode);

    /** The button and Escape: asks a running analysis to stop, waits up to stopWaitMs for it,
        and hides the overlay (also when the thread is still finishing its block). */
    void cancelAndHide();

    /** For the owner's destructor: asks a running analysis to stop, gives it stopWaitMs, then
        waits until it has ended. */
    void stopAndWait();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void run() override;

    /** The texts the overlay shows besides the progress (progressText). */
    static juce::String resultText (const TrackAnalysis::Results& results);
    static juce::String speedText (double speedFactor, double elapsedSeconds);

    static const juce::String introductionText;

    /** Shared with the thread: cancel request, progress and the published outcome. */
    JobRun job;

private:
    enum class Display
    {
        running,
        completed,
        failed
    };

    void showRunning();
    void showCompleted();
    void showFailure (const juce::String& reason);

    TrackAnalysis analysis;
    Display display = Display::running;

    MainButtonLookAndFeel mainButtonLookAndFeel;
    juce::Label titleLabel, messageLabel, progressLabel, speedLabel;
    juce::TextButton cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineAnalyzer)
};

} // namespace tavrel
