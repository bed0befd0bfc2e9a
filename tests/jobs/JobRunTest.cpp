#include "jobs/JobRun.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tavrel
{
namespace
{

/** A stand-in job: blocks that each last until the test releases them (all of them at once),
    the cancel request polled after each. */
class HeldJob final : public juce::Thread
{
public:
    explicit HeldJob (int numBlocks, bool releasedFromTheStart = false)
        : juce::Thread ("Held Job"), numBlocks (numBlocks), released (releasedFromTheStart) {}

    ~HeldJob() override
    {
        released = true;
        waitUntilEnded (*this);
    }

    void run() override
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            blocksStarted.fetch_add (1);

            while (! released.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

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

    /** Until its first block has begun, however long the thread takes to start. */
    bool waitUntilInsideTheFirstBlock() const
    {
        return test::waitUntil ([this] { return blocksStarted.load() == 1; });
    }

    const int numBlocks;
    JobRun state;
    std::atomic<bool> released;
    std::atomic<int> blocksStarted { 0 }, blocksDone { 0 };
    int resultWrittenBeforePublishing = 0;
};

TEST (JobRun, OutcomeAppearsOnlyOnceTheRunHasPublishedIt)
{
    HeldJob job (5, true);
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
    HeldJob job (3);
    job.state.resetForNewRun();
    job.startThread();
    ASSERT_TRUE (job.waitUntilInsideTheFirstBlock());

    // The block is held: the wait runs out, and the thread goes on.
    EXPECT_FALSE (askToStopAndWait (job, job.state.cancelRequested, 100));
    EXPECT_TRUE (job.isThreadRunning());

    // The block in progress is finished, then the request is honoured.
    job.released = true;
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
    HeldJob idle (1);
    stopAndWaitUntilEnded (idle, idle.state.cancelRequested, 100);
    EXPECT_FALSE (idle.state.cancelRequested.load()) << "no thread, no request";

    HeldJob job (3);
    job.state.resetForNewRun();
    job.startThread();
    ASSERT_TRUE (job.waitUntilInsideTheFirstBlock());

    // The block goes on for a while after the request, longer than the 100 ms the owner gives
    // it; a killed thread would have published nothing.
    std::thread slowBlock ([&]
    {
        test::waitUntil ([&] { return job.state.cancelRequested.load(); });
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        job.released = true;
    });

    stopAndWaitUntilEnded (job, job.state.cancelRequested, 100);
    slowBlock.join();
    EXPECT_FALSE (job.isThreadRunning());
    EXPECT_EQ (job.blocksDone.load(), 1);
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
