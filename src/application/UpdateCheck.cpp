#include "application/UpdateCheck.h"

#include "application/SettingsFile.h"
#include "application/UpdateEndpoints.h"
#include "application/overlays/NewVersionMenu.h"
#include "lookandfeel/Colours.h"
#include "platform/Platform.h"

namespace tavrel::UpdateCheck
{

namespace
{
    HttpReply fetchVersionPage (const char* endpoint)
    {
        return Platform::current().fetchText (juce::URL (juce::String (endpoint) + versionPage));
    }

    bool dismissedForToday()
    {
        // A settings file that is missing or does not parse gives no value: the check runs.
        const auto lastDismissed = SettingsFile::readInteger (SettingsFile::upgradeStatusElement,
                                                             SettingsFile::lastDismissedAttribute);
        return lastDismissed.has_value() && SettingsFile::todayDayCode() <= *lastDismissed;
    }
}

int versionNumber (const juce::String& version)
{
    return SettingsFile::parseLeadingInteger (version.removeCharacters ("."));
}

bool run (NewVersionMenu& notice)
{
    if (dismissedForToday())
        return false;

    auto page = fetchVersionPage (mainUpdateEndpoint);

    // The update host's error page may well come with an error status: its marker counts
    // whatever the status.
    if (page.body.contains ("Oops!"))
    {
        notice.useStoreHost = true;
        page = fetchVersionPage (storeUpdateEndpoint);
    }

    // Only a successful reply is a version: an error page's "500" is not version 500.
    const auto reply = page.isSuccess() ? page.body : juce::String();

    if (reply.isEmpty())
        return false;

    // The reply stands as received, a trailing line break included.
    notice.setMessage ("Your version is: " + APP_VERSION + "\nThe latest version is: " + reply
                       + "\n\n\nWould you like to download the latest version now?");

    return versionNumber (reply) > versionNumber (APP_VERSION);
}

} // namespace tavrel::UpdateCheck
