#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Named pipes for tests of code that must never open one: opening a pipe to read waits until
// some program opens it to write, so code that does would hang its test for good. While a
// PipeWatchdog is armed, a thread of its own stands by as that program: once the watchdog's
// patience has run out, it opens its pipe whenever a reader waits on it and closes it again,
// which hands the reader an empty pipe, and notes that it had to. The test then fails after a
// bounded time instead of hanging the suite, and whether the watchdog stepped in depends only
// on whether something opened a pipe, never on how fast the test ran.

namespace tavrel::test
{

/** A named pipe at the path (whose folder must exist); removed when it goes. */
class NamedPipe
{
public:
    explicit NamedPipe (const juce::File& path);
    ~NamedPipe();

    const juce::File& file() const noexcept { return path; }

private:
    juce::File path;
};

class PipeWatchdog
{
public:
    explicit PipeWatchdog (const juce::File& pipe, std::chrono::seconds patience = std::chrono::seconds (60));
    ~PipeWatchdog();

    /** Whether a reader opened the pipe (so far). */
    bool releasedAReader() const;

private:
    void watch();

    const juce::File pipe;
    const std::chrono::steady_clock::time_point deadline;
    mutable std::mutex mutex;
    std::condition_variable stopRequested;
    bool stopping = false;
    bool released = false;
    std::thread thread;
};

} // namespace tavrel::test
