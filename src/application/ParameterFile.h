#pragma once

#include "processing/ProcessingParameters.h"

#include <juce_core/juce_core.h>

#include <optional>

// Parameter files (.mem): one complete parameter set in 196 bytes of fixed little-endian
// fields, no header or checksum. Files of the older 184-byte layout end before the limiter
// mode and the sub-bass frequency.
//
// Nothing here touches a control or a processor: the main window builds the active set
// (members and knob values) into a ProcessingParameters, hands it to save, and applies what
// load returns. A file from outside is never trusted: load either refuses it whole or returns
// a set whose every value lies in its control's range, so the set can go straight into the
// knobs, labels and filters. Saving goes through a temporary file beside the target, so the
// old file survives any failed write. Message thread (plain file I/O, no shared state).

namespace tavrel::ParameterFile
{

inline constexpr int fileSize = 196;
inline constexpr int olderFileSize = 184;
inline constexpr const char* filePatterns = "*.mem";

/** What load gives back: the set to make active, or why the file was refused. */
struct LoadResult
{
    std::optional<ProcessingParameters> parameters; // empty when refused
    juce::String refusal;                           // a short sentence for the user; empty when loaded

    bool wasLoaded() const noexcept { return parameters.has_value(); }
};

/** The 196 bytes of a set, every field stored bit for bit. */
juce::MemoryBlock encode (const ProcessingParameters& parameters);

/** Reads a set from the bytes of a file; bytes past 196 are ignored.
    Refuses the whole file when it is shorter than 184 bytes or holds a real that is not finite.
    Otherwise:
    - knob values are snapped to their knob's range and step exactly as the knob would;
    - frequencies, gains and Q values are limited to their label's range (a band frequency to
      20 Hz .. deviceSampleRate / 2); values already in range are kept bit for bit;
    - the high-pass and band switches read any value other than FilterOff as FilterOn;
    - a compressor mode, attack, release or limiter mode outside its range keeps the value it has
      in `current` (the set that is active now);
    - a file that ends before a field reads that field as 0: a 184-byte file gives the limiter
      mode Off and the lowest sub-bass frequency. */
LoadResult decode (const void* data, size_t numBytes, const ProcessingParameters& current, double deviceSampleRate);

/** Reads the first 196 bytes of a file and decodes them; a missing or unreadable file is refused,
    and so is anything other than a regular file (a pipe, a device), which is never opened. */
LoadResult load (const juce::File& source, const ProcessingParameters& current, double deviceSampleRate);

/** Writes the set through a temporary file beside the target, which replaces the target only
    when all 196 bytes were written and flushed. A target that is a folder or a read-only file
    is refused. On failure the target is left as it was and the result's error message is a
    short sentence for the user. */
juce::Result save (const juce::File& target, const ProcessingParameters& parameters);

/** The memory button's caption for a file: its name without the extension, cut to its first
    8 characters (Unicode code points). */
juce::String caption (const juce::File& file);

/** Documents/Olvenic/Tavrel/User, where the load and save choosers open. */
juce::File userFolder();

/** Creates the user folder with any missing parents when it is not a folder yet (failures are
    silent: the chooser then opens elsewhere) and returns it. */
juce::File createUserFolder();

} // namespace tavrel::ParameterFile
