#include "jobs/JobRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tavrel
{
namespace
{

/** A stand-in job: blocks of a given length, the cancel request polled after each. */
class SlowJob final : public juce::Thread
{
public:
    SlowJob (int blockMs, int numBlocks) : juce::Thread ("Slow Job"), blockMs (blockMs), numBlocks (numBlocks) {}
    ~SlowJob() override { waitUntilEnded (*this); }

    void run() override
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (blockMs));
            blocksDone.fetch_add (1);

            if (state.cancelRequested.load())
            {
                state.publish (JobOutcome::cancelled());
                return;
            }
        }

        resultWrittenBeforePublishing = 42;
        state.publish (JobOutcome::completed());
    }

    JobRun state;
    std::atomic<int> blocksDone { 0 };
    int resultWrittenBeforePublishing = 0;

private:
    const int blockMs, numBlocks;
};

TEST (JobRun, OutcomeAppearsOnlyOnceTheRunHasPublishedIt)
{
    SlowJob job (1, 5);
    job.state.resetForNewRun();
    EXPECT_FALSE (job.state.getOutcome().has_value());

    job.startThread();
    waitUntilEnded (job);

    const auto outcome = job.state.getOutcome();
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->kind, JobOutcome::Kind::completed);
    EXPECT_TRUE (job.state.finished.load());
    EXPECT_EQ (job.resultWrittenBeforePublishing, 42);

    job.state.resetForNewRun();
    EXPECT_FALSE (job.state.getOutcome().has_value());
    EXPECT_FALSE (job.state.finished.load());
}

TEST (JobRun, AStopRequestWaitsBrieflyAndNeverKillsABusyThread)
{
    SlowJob job (400, 3);
    job.state.resetForNewRun();
    job.startThread();
    std::this_thread::sleep_for (std::chrono::milliseconds (50)); // inside the first block

    EXPECT_FALSE (askToStopAndWait (job, job.state.cancelRequested, 100));
    EXPECT_TRUE (job.isThreadRunning());

    // The block in progress is finished, then the request is honoured.
    waitUntilEnded (job);
    EXPECT_EQ (job.blocksDone.load(), 1);
    const auto outcome = job.state.getOutcome();
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->kind, JobOutcome::Kind::cancelled);
    EXPECT_FALSE (job.state.finished.load());
    EXPECT_FALSE (job.state.cancelRequested.load());
}

TEST (JobRun, AnOwnersStopWaitsPastItsTimeoutUntilTheBlockEndsAndLeavesAnIdleJobAlone)
{
    SlowJob idle (1, 1);
    stopAndWaitUntilEnded (idle, idle.state.cancelRequested, 100);
    EXPECT_FALSE (idle.state.cancelRequested.load()) << "no thread, no request";

    SlowJob job (300, 3);
    job.state.resetForNewRun();
    job.startThread();
    std::this_thread::sleep_for (std::chrono::milliseconds (50)); // inside the first block

    // The block outlasts the 100 ms; a killed thread would have published nothing.
    stopAndWaitUntilEnded (job, job.state.cancelRequested, 100);
    EXPECT_FALSE (job.isThreadRunning());
    ASSERT_TRUE (job.state.getOutcome().has_value());
    EXPECT_EQ (job.state.getOutcome()->kind, JobOutcome::Kind::cancelled);
}

TEST (JobRun, FailureCarriesItsReason)
{
    JobRun state;
    state.publish (JobOutcome::failed ("The track could not be read."));
    const auto outcome = state.getOutcome();
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->kind, JobOutcome::Kind::failed);
    EXPECT_EQ (outcome->reason, "The track could not be read.");
    EXPECT_FALSE (state.finished.load());
}

} // namespace
} // namespace tavrel
