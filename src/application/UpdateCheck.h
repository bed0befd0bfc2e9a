#pragma once

#include <juce_core/juce_core.h>

// The update check at start-up: runs once, synchronously, inside the main component's
// constructor, before the window exists. Unless the settings file records a dismissal for
// today or later, it asks the main update endpoint for the latest version (the store endpoint
// when the main one answers with its "Oops!" marker, whatever its status) through the platform
// layer, whose fetch has one deadline, and prepares the new-version notice from a successful
// reply only.

namespace tavrel
{

class NewVersionMenu;

namespace UpdateCheck
{
    inline constexpr const char* versionPage = "/tavrel-version.php";

    /** A version text as a number: dots removed, the rest read like atoi, saturating at the
        limits of int ("1.0.2" is 102, "1.0.10" is 1010, "1.1" is 11, no digits is 0). */
    int versionNumber (const juce::String& version);

    /** Runs the check: may set the notice's useStoreHost and message. Returns whether the
        notice is to be shown (the latest version is newer than this one). */
    bool run (NewVersionMenu& notice);
}

} // namespace tavrel
