#include "jobs/CheckedFileOutputStream.h"

namespace tavrel
{

CheckedFileOutputStream::CheckedFileOutputStream (const juce::File& f, int size, WriteStatus& statusToUpdate)
    : file (f, 0), // unbuffered: every write goes straight to the system
      buffer ((size_t) juce::jmax (1, size)),
      bufferSize ((size_t) juce::jmax (1, size)),
      status (statusToUpdate)
{
    // An existing file is opened at its end; start it afresh. A new one is left alone: JUCE's
    // truncate syncs the file, and a file cut to nothing is written out to the disk when it
    // closes (ext4 does so for files replaced in place), which a cancel would wait for.
    check (file.openedOk() && (file.getPosition() == 0 || (file.setPosition (0) && file.truncate().wasOk())));
}

CheckedFileOutputStream::~CheckedFileOutputStream()
{
    flush();

    // juce::FileOutputStream::flush syncs; its destructor only writes and closes.
    if (syncOnClose && file.openedOk())
    {
        file.flush(); // to the disk, before anyone renames the file into place
        ++numSyncs;
        check (file.getStatus().wasOk());
    }
}

bool CheckedFileOutputStream::check (bool ok) noexcept
{
    if (! ok)
    {
        status.failed = true;

        if (status.error.isEmpty())
            status.error = file.getStatus().getErrorMessage();
    }

    return ok;
}

bool CheckedFileOutputStream::flushBuffer()
{
    if (bytesInBuffer == 0)
        return true;

    const auto count = bytesInBuffer;
    bytesInBuffer = 0;
    return writeThrough (buffer.get(), count);
}

bool CheckedFileOutputStream::writeThrough (const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);

    // A write may take only part of the data (the system said nothing about why); the rest is
    // tried again, which then either goes through or fails with the reason.
    while (numBytes > 0)
    {
        const auto before = file.getPosition();

        if (file.write (bytes, numBytes))
            return true;

        const auto taken = file.getPosition() - before;

        if (taken <= 0)
            return check (false);

        bytes += taken;
        numBytes -= (size_t) taken;
    }

    return true;
}

void CheckedFileOutputStream::flush()
{
    flushBuffer();
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    return flushBuffer() && check (file.setPosition (newPosition));
}

juce::int64 CheckedFileOutputStream::getPosition()
{
    return file.getPosition() + (juce::int64) bytesInBuffer;
}

bool CheckedFileOutputStream::write (const void* data, size_t numBytes)
{
    if (! file.openedOk())
        return check (false);

    if (bytesInBuffer + numBytes <= bufferSize)
    {
        std::memcpy (buffer.get() + bytesInBuffer, data, numBytes);
        bytesInBuffer += numBytes;
        return true;
    }

    if (! flushBuffer())
        return false;

    if (numBytes <= bufferSize)
    {
        std::memcpy (buffer.get(), data, numBytes);
        bytesInBuffer = numBytes;
        return true;
    }

    return writeThrough (data, numBytes);
}

} // namespace tavrel
