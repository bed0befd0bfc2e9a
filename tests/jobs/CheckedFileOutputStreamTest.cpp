/*
 * Checks that the stream truncates what the file held before, writes all of the text through a
 * buffer smaller than it, and reports no failure. It also checks that the stream syncs to disk
 * only after syncWhenClosed, using the shared sync counter read before and after each case.
 */
#include "jobs/CheckedFileOutputStream.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

juce::String written (const juce::File& file, const juce::String& text, bool sync)
{
    WriteStatus status;
    {
        // The inner scope destroys the stream before the status is checked and the file is read
        // back.
        CheckedFileOutputStream stream (file, 4, status); // smaller than the text: writes go through
        stream.writeText (text, false, false, nullptr);

        if (sync)
            stream.syncWhenClosed();
    }

    EXPECT_FALSE (status.failed) << status.error;
    return file.loadFileAsString();
}

TEST (CheckedFileOutputStream, StartsAFileAfreshAndSyncsItOnlyWhenAskedTo)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("stream", ".bin");
    // The second case's old text is longer than "new text", so any of it left past the new end
    // would show in the comparison.
    const struct { const char* name; const char* before; bool sync; } cases[] = {
        { "new file", nullptr, false },
        { "file that held more", "a longer text than the new one", false },
        { "file to be kept", "old", true },
    };

    for (const auto& c : cases)
    {
        file.deleteFile();

        if (c.before != nullptr)
            file.replaceWithText (c.before);

        // The counter is read on the class, so each case compares a difference, not an absolute
        // count.
        const auto syncsBefore = CheckedFileOutputStream::getNumSyncs();
        EXPECT_EQ (written (file, "new text", c.sync), "new text") << c.name;
        EXPECT_EQ (CheckedFileOutputStream::getNumSyncs() - syncsBefore, c.sync ? 1 : 0) << c.name;
    }

    file.deleteFile();
}

} // namespace
} // namespace tavrel
