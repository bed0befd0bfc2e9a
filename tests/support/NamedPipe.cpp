#include "support/NamedPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace tavrel::test
{

NamedPipe::NamedPipe (const juce::File& p)
    : path (p)
{
    if (mkfifo (path.getFullPathName().toRawUTF8(), 0600) != 0)
        throw std::runtime_error (("cannot make a named pipe at " + path.getFullPathName()).toStdString());
}

NamedPipe::~NamedPipe()
{
    unlink (path.getFullPathName().toRawUTF8());
}

PipeWatchdog::PipeWatchdog (const juce::File& pipeToWatch, std::chrono::seconds patience)
    : pipe (pipeToWatch),
      deadline (std::chrono::steady_clock::now() + patience),
      thread ([this] { watch(); })
{
}

PipeWatchdog::~PipeWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    stopRequested.notify_all();
    thread.join();
}

bool PipeWatchdog::releasedAReader() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return released;
}

void PipeWatchdog::watch()
{
    std::unique_lock<std::mutex> lock (mutex);

    if (stopRequested.wait_until (lock, deadline, [this] { return stopping; }))
        return;

    // Past the deadline: whoever waits on a pipe gets it, now or whenever it comes to wait.
    while (! stopping)
    {
        // Without waiting: this open succeeds only while a reader has the pipe open.
        const int writer = open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

        if (writer >= 0)
        {
            close (writer);
            released = true;
        }

        stopRequested.wait_for (lock, std::chrono::milliseconds (10), [this] { return stopping; });
    }
}

} // namespace tavrel::test
