#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

// What an offline job's thread and the message thread share, and how the message thread starts
// and stops that thread without ever killing it.
//
// A run ends in exactly one outcome, which the thread publishes last: every value it wrote
// before publishing (results, elapsed time) is visible to a message thread that has seen the
// outcome (release store, acquire load). `finished` keeps its narrower meaning: a run that
// completed. The thread only ever polls `cancelRequested` between blocks and never waits for
// the message thread, so the message thread may always wait for it to end.

namespace tavrel
{

struct JobOutcome
{
    enum class Kind
    {
        completed,
        cancelled,
        failed
    };

    Kind kind = Kind::completed;
    juce::String reason; // failed only: what went wrong, in words for the user

    static JobOutcome completed() { return { Kind::completed, {} }; }
    static JobOutcome cancelled() { return { Kind::cancelled, {} }; }
    static JobOutcome failed (const juce::String& why) { return { Kind::failed, why }; }
};

class JobRun
{
public:
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> finished { false };        // the last run completed
    std::atomic<double> progressPercent { 0.0 }; // written once per block by the run

    //==============================================================================
    // Message thread, while no run is active.

    /** Forgets the previous run: no outcome, not finished, no cancel request, progress 0. */
    void resetForNewRun() noexcept;

    //==============================================================================
    // Job thread, once, as the run's last act.

    /** Publishes the outcome; a completed run also sets `finished`, a cancelled one clears
        `cancelRequested` (the request has been honoured). */
    void publish (JobOutcome outcome);

    //==============================================================================
    // Message thread.

    /** The outcome of the last run once it has been published, else nothing. */
    std::optional<JobOutcome> getOutcome() const;

    bool hasEnded() const noexcept { return ended.load (std::memory_order_acquire); }

private:
    JobOutcome outcome;
    std::atomic<bool> ended { false };
};

/** Asks a job's thread to stop after its current block and waits up to timeoutMs for it to
    end. The thread is never killed: if it is still busy after the wait it ends by itself
    later. Returns whether it has ended. */
bool askToStopAndWait (juce::Thread& thread, std::atomic<bool>& cancelRequested, int timeoutMs = 100);

/** Waits, however long it takes, until the thread has ended: before a new run of the same job
    (juce::Thread::startThread does nothing while the old run is still finishing) and in an
    owner's destructor. */
void waitUntilEnded (juce::Thread& thread);

/** For an owner about to go: a running thread is asked to stop and given timeoutMs, then
    waited for however long it takes, so nothing it uses is destroyed under it. Does nothing
    when no thread runs. */
void stopAndWaitUntilEnded (juce::Thread& thread, std::atomic<bool>& cancelRequested, int timeoutMs = 100);

} // namespace tavrel
