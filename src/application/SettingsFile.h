#pragma once

#include "platform/Platform.h"

#include <optional>

// settings.xml under Documents/Olvenic/Tavrel. There is no settings object: every read and
// every write opens and parses the whole file anew. A file that is missing or does not parse
// gives readers nothing and makes writers change nothing; so does one the parser could not
// take safely (far larger or nested far deeper than any settings file, or declaring a
// document type), which is never parsed, and anything other than a regular file (a pipe, a
// device, a folder), which is never opened. Message thread only.

namespace tavrel::SettingsFile
{

inline constexpr const char* fileSettingsElement = "file_settings";
inline constexpr const char* importDirectoryAttribute = "last_file_import_directory";
inline constexpr const char* exportDirectoryAttribute = "last_file_export_directory";
inline constexpr const char* upgradeStatusElement = "upgrade_status";
inline constexpr const char* lastDismissedAttribute = "last_dismissed";
inline constexpr const char* eulaElement = "eula";
inline constexpr const char* userAcceptedAgreementAttribute = "user_accepted_agreement";

/** Documents/Olvenic/Tavrel */
juce::File settingsFolder();

/** Documents/Olvenic/Tavrel/settings.xml */
juce::File settingsFile();

/** Year times 1000 plus the zero-based day of the year. */
int dayCode (const LocalDate& date) noexcept;

/** Today's dayCode, from the platform's local date. */
int todayDayCode();

/** Creates the folder when missing and writes the default file when no file exists. An existing
    file is never replaced, even one that does not parse. Failures are silent. */
void createDefaultIfMissing();

/** The attribute's text: empty when the element or attribute is missing; nothing at all when
    the file is missing or does not parse. Elements match ignoring case, attributes exactly. */
std::optional<juce::String> readText (const juce::String& element, const juce::String& attribute);

/** As readText, the text read the way atoi reads it (0 when missing). */
std::optional<int> readInteger (const juce::String& element, const juce::String& attribute);

/** Sets one attribute and rewrites the whole file. Changes nothing when the file is missing or
    does not parse, or the element is missing. Returns whether the file was written. */
bool writeText (const juce::String& element, const juce::String& attribute, const juce::String& value);
bool writeInteger (const juce::String& element, const juce::String& attribute, int value);

/** The file or folder a path names, stored here or handed over by the window: only an absolute
    path names one. Anything else (an empty or a hand-edited relative entry) gives juce::File(),
    never the file system's root or whatever the working folder happens to be. */
juce::File fileAtAbsolutePath (const juce::String& path);

/** Reads like the C library's atoi: leading white space, an optional sign, decimal digits;
    0 when there are none. Saturates instead of overflowing. */
int parseLeadingInteger (const juce::String& text) noexcept;

} // namespace tavrel::SettingsFile
