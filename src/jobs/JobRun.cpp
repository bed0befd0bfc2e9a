/*
 * Resets and publishes a job's shared state, and stops a job's thread only by asking it and
 * waiting.
 */
#include "jobs/JobRun.h"

namespace tavrel
{

void JobRun::resetForNewRun() noexcept
{
    ended.store (false, std::memory_order_relaxed);
    finished.store (false);
    cancelRequested.store (false);
    progressPercent.store (0.0);
}

void JobRun::publish (JobOutcome result)
{
    // The outcome is written before the release store below, so a reader that sees hasEnded true
    // also sees it.
    outcome = std::move (result);

    // A failed outcome leaves finished and cancelRequested as they were.
    if (outcome.kind == JobOutcome::Kind::completed)
        finished.store (true);
    else if (outcome.kind == JobOutcome::Kind::cancelled)
        cancelRequested.store (false);

    ended.store (true, std::memory_order_release);
}

std::optional<JobOutcome> JobRun::getOutcome() const
{
    if (! hasEnded())
        return std::nullopt;

    return outcome;
}

bool askToStopAndWait (juce::Thread& thread, std::atomic<bool>& cancelRequested, int timeoutMs)
{
    cancelRequested.store (true);
    thread.signalThreadShouldExit();

    // waitForThreadToExit only waits; stopThread would kill the thread when its time runs out.
    return thread.waitForThreadToExit (timeoutMs);
}

void waitUntilEnded (juce::Thread& thread)
{
    thread.waitForThreadToExit (-1);
}

void stopAndWaitUntilEnded (juce::Thread& thread, std::atomic<bool>& cancelRequested, int timeoutMs)
{
    if (! thread.isThreadRunning())
        return;

    // If the timed wait runs out, this waits without limit, so whatever the thread uses outlives
    // it.
    if (! askToStopAndWait (thread, cancelRequested, timeoutMs))
        waitUntilEnded (thread);
}

} // namespace tavrel
