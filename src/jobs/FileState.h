#pragma once

#include <juce_core/juce_core.h>

// What stands at a path, as the file system describes it without anything being opened: a
// regular file (a symbolic link counts as what it points to), something else, or nothing; and
// a regular file's size and last modification time.
//
// Nothing that is not a regular file is ever opened as one. Opening a named pipe waits until
// some program writes into it, and a device may deliver bytes without end, so whoever opens a
// file from outside looks first. The look and the open are two steps: a pipe put in the file's
// place between them would still be opened.
//
// Two looks that agree tell that nobody rewrote the file in between, as far as its size and
// the file system's clock tell: a rewrite that keeps the size within one tick of that clock
// goes unseen.
//
// Any thread; a look is one system call.

namespace tavrel
{

struct FileState
{
    enum class Kind
    {
        missing,     // nothing there, or nothing the caller may look at
        regularFile,
        other        // a folder, a pipe, a socket, a device
    };

    Kind kind = Kind::missing;
    juce::int64 size = 0;
    juce::int64 modifiedNanoseconds = 0;

    /** Looks at the path now. */
    static FileState of (const juce::File& file);

    bool isRegularFile() const noexcept { return kind == Kind::regularFile; }
    bool isOtherThanRegularFile() const noexcept { return kind == Kind::other; }

    /** Both are the same regular file, as far as size and time tell. */
    bool isSameRegularFileAs (const FileState& other) const noexcept;
};

} // namespace tavrel
