#pragma once

#include "jobs/FileState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The one way a track is opened: for playback in the main window and for both offline jobs,
// so that all three agree on what the track is and how long it is.
//
// Only a regular file is opened (FileState): a named pipe or a device is refused before any
// format looks at it, so nobody waits for a pipe's writer or reads a device without end.
//
// A track must have one or two channels, samples, and a rate to play them at. A WAV or AIFF
// file whose header claims more audio than the file holds (a recorder that stopped without
// closing its file, a copy or a download cut short) is taken at the whole frames it really
// holds after the start of its audio data: the format's memory-mapped reader knows where that
// data starts and clips to the file's size. The format's own reader still decodes every
// sample, so a file that holds all it claims reads exactly as that reader reads it.
//
// The WAV and AIFF readers decode 8-, 16-, 24- and 32-bit integer and 32-bit floating-point
// samples only. For any other size they report success and deliver no sample right (a frame
// larger than their read buffer even makes them loop forever), so such a file is refused.
//
// Compressed tracks (FLAC, MP3, Ogg Vorbis) are taken at the length their decoder reports:
// their real end could only be found by decoding them.
//
// Headless; any thread. Opening reads the file's header, never its audio.

namespace tavrel
{

struct OpenedTrack
{
    enum class Refusal
    {
        none,
        unreadable,      // no registered format reads the file
        notRegularFile,  // a folder, a pipe, a socket or a device: never opened
        notMonoOrStereo, // more than two channels
        undecodable,     // a WAV or AIFF sample size its reader does not decode
        noAudio          // no channel, no sample or no rate
    };

    std::unique_ptr<juce::AudioFormatReader> reader; // null unless refusal is none
    Refusal refusal = Refusal::unreadable;

    // The sample size the header gives (for the window's message on an undecodable one).
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;

    // The file as it was just before it was opened, for whoever wants to tell later whether
    // it has been rewritten since.
    FileState openedAs {};
};

/** Opens the file with the first registered format that reads it (as
    juce::AudioFormatManager::createReaderFor does) and applies the rules above. */
OpenedTrack openTrack (juce::AudioFormatManager& formats, const juce::File& file);

} // namespace tavrel
