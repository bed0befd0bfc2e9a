/*
 * Reads what is at a path with one stat call, which follows symbolic links, and compares two such
 * readings.
 */
#include "jobs/FileState.h"

#include <sys/stat.h>

namespace tavrel
{

FileState FileState::of (const juce::File& file)
{
    struct stat info {};

    if (file == juce::File() || stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    // Folders, pipes, sockets and devices report only their kind; their size and time stay zero.
    if (! S_ISREG (info.st_mode))
        return { Kind::other };

   #if JUCE_MAC
    const auto& modified = info.st_mtimespec;
   #else
    const auto& modified = info.st_mtim;
   #endif

    // Seconds and nanoseconds fold into one count: 5 s and 250 ns give 5000000250.
    return { Kind::regularFile, (juce::int64) info.st_size,
             (juce::int64) modified.tv_sec * 1000000000 + (juce::int64) modified.tv_nsec };
}

bool FileState::isSameRegularFileAs (const FileState& other) const noexcept
{
    return isRegularFile() && other.isRegularFile()
        && size == other.size && modifiedNanoseconds == other.modifiedNanoseconds;
}

} // namespace tavrel
