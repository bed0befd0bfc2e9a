#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// WAV and AIFF tracks whose headers claim more than their files hold, as a recorder that
// stopped without closing its file or a download cut short leaves them: written by JUCE's own
// writers, then the header's size fields rewritten and a partial frame left at the end. A row
// whose header claims what it holds is the writer's file untouched.

namespace tavrel::test
{

struct DamagedTrack
{
    const char* name;
    const char* fileName;      // its extension picks the format: ".wav" or ".aiff"
    int numChannels;
    int bitsPerSample;
    juce::int64 claimedFrames; // what the header says
    int heldFrames;            // whole frames in the file
    int strayBytes;            // then part of one more frame
};

/** The cases every test of a track's length runs: several times what they hold, gigabytes
    in a small file, and whole files. 44.1 kHz; a second and a half held. */
const std::vector<DamagedTrack>& damagedTracks();

void PrintTo (const DamagedTrack& track, std::ostream* os);

/** Noise written into folder/track.fileName as described (replacing it); returns the file. */
juce::File writeDamagedTrack (const juce::File& folder, const DamagedTrack& track, double sampleRate = 44100.0);

/** The first numFrames frames as the format's own reader decodes them, straight from the file. */
juce::AudioBuffer<float> decodedByTheFormat (const juce::File& file, int numFrames);

/** Rewrites the channel count in a WAV file's header, as a damaged header reads. */
void claimChannels (const juce::File& wav, int numChannels);

/** A WAV or AIFF track whose header gives a sample size its format's reader does not decode,
    as a file written by hand or by another program can: written by JUCE's writer in the
    containers it does write, then the header's sample size (and sample type) rewritten. */
struct UndecodableTrack
{
    const char* name;
    const char* fileName; // its extension picks the format: ".wav" or ".aiff"
    int numChannels;
    int writtenBits;      // the containers JUCE wrote
    int claimedBits;      // what the header then says
    bool floatingPoint;   // the header then says floating point (WAV only)
    const char* refusal;  // what the window says of it
};

/** Half a second each at 44.1 kHz: 12 bits in 16-bit containers, 20 bits in 24-bit ones,
    half-precision floating point, and a frame larger than the reader's buffer. */
const std::vector<UndecodableTrack>& undecodableTracks();

void PrintTo (const UndecodableTrack& track, std::ostream* os);

/** Noise written into folder/track.fileName as described (replacing it); returns the file. */
juce::File writeUndecodableTrack (const juce::File& folder, const UndecodableTrack& track);

} // namespace tavrel::test
