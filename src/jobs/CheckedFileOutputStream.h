#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// A buffered file stream that notices every failed write, the last ones included.
//
// juce::FileOutputStream keeps its own buffer and drops the result of the flush it makes when
// it seeks or closes, and a short write there sets no error at all; an audio writer also makes
// its last writes (header sizes, encoder flush) in its destructor, where nobody can look. This
// stream does its own buffering over an unbuffered juce::FileOutputStream, so each write
// reaches the file through a call whose result it sees, and it reports any failure, also one
// made after its owner has deleted it, through a status record that outlives it. A file that is
// to take another's place is forced to the disk as it closes; one that will be thrown away is
// just closed, since a sync of a large file can take a quarter of a second.

namespace tavrel
{

/** What the caller learns of the stream's writes; kept by the caller. */
struct WriteStatus
{
    bool failed = false;
    juce::String error; // the system's words for the first failure, when it gave any
};

class CheckedFileOutputStream final : public juce::OutputStream
{
public:
    /** Opens the file for writing from its start, dropping what it held. The status records
        the first failure, a failure to open included, and is never cleared. */
    CheckedFileOutputStream (const juce::File& file, int bufferSize, WriteStatus& status);
    ~CheckedFileOutputStream() override;

    bool openedOk() const noexcept { return file.openedOk(); }

    /** Closing will force the file's data to the disk (it is about to replace another). */
    void syncWhenClosed() noexcept { syncOnClose = true; }

    /** How many files this process has forced to the disk so far. */
    static int getNumSyncs() noexcept { return numSyncs.load(); }

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool flushBuffer();
    bool writeThrough (const void* data, size_t numBytes);
    bool check (bool ok) noexcept;

    juce::FileOutputStream file;
    juce::HeapBlock<char> buffer;
    const size_t bufferSize;
    size_t bytesInBuffer = 0;
    WriteStatus& status;
    bool syncOnClose = false;

    static inline std::atomic<int> numSyncs { 0 };

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutputStream)
};

} // namespace tavrel
