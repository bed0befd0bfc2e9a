#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Tracks on disk for the tests of the offline jobs.

namespace tavrel::test
{

/** Writes the samples as a 32-bit float WAV file (so they survive exactly) into a new
    temporary file and returns it. */
juce::File writeFloatWav (const juce::AudioBuffer<float>& samples, double sampleRate);

/** Writes the samples into the file in the format its extension names (".wav" as 32-bit
    float unless bitsPerSample says otherwise, ".aiff" and ".flac" as 24-bit), replacing it;
    the folder is created when missing. Returns the file. */
juce::File writeTrack (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample = 0);

/** A stereo 16-bit WAV of silence this long, written in an instant however long it is: its
    samples are a hole the file system reads as zeros. For a job that must still be running
    whenever the test looks at it (a 20-minute track takes the jobs many seconds). */
juce::File writeLongSilence (const juce::File& file, double seconds, double sampleRate);

/** Stereo (or numChannels) white noise of the given length, the same for the same seed. */
juce::AudioBuffer<float> noiseTrack (int numChannels, int numSamples, unsigned seed = 1, float amplitude = 0.25f);

/** A float WAV track in the temporary folder, deleted with the object. */
class TemporaryTrack
{
public:
    TemporaryTrack (const juce::AudioBuffer<float>& samples, double sampleRate)
        : wav (writeFloatWav (samples, sampleRate)) {}
    ~TemporaryTrack() { wav.deleteFile(); }

    const juce::File& file() const noexcept { return wav; }

private:
    juce::File wav;

    JUCE_DECLARE_NON_COPYABLE (TemporaryTrack)
};

/** A stereo reader of a steady tone whose decoder gives up from a given sample on, as a
    damaged file or a vanished network volume can make a real one do. */
class FailingReader final : public juce::AudioFormatReader
{
public:
    FailingReader (double rate, juce::int64 length, juce::int64 failFrom);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    const juce::int64 failFrom;
};

} // namespace tavrel::test
