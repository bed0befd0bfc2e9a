/*
 * Writes test tracks to disk, builds seeded noise, and provides a reader that fails on purpose.
 * writeFloatWav, and so TemporaryTrack, go through writeTrack, which picks the encoder from the
 * file's extension. writeLongSilence writes a WAV header by hand and then grows the file so that
 * its data is a hole. FailingReader serves a tone until a chosen sample.
 */
#include "support/TrackFiles.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace tavrel::test
{

juce::File writeFloatWav (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    auto file = juce::File::createTempFile (".wav");
    writeTrack (file, samples, sampleRate, 32);
    return file;
}

juce::File writeTrack (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension ("aiff;aif"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // Zero means the default: 32 bits for WAV, 24 for AIFF and FLAC.
    if (bitsPerSample == 0)
        bitsPerSample = dynamic_cast<juce::WavAudioFormat*> (format.get()) != nullptr ? 32 : 24;

    file.getParentDirectory().createDirectory();
    // Deleted first because a juce::FileOutputStream on an existing file writes at its end instead
    // of truncating it.
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        new juce::FileOutputStream (file), sampleRate, (unsigned) samples.getNumChannels(), bitsPerSample, {}, 0));
    jassert (writer != nullptr);
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    return file;
}

juce::File writeLongSilence (const juce::File& file, double seconds, double sampleRate)
{
    constexpr int numChannels = 2, bytesPerSample = 2;
    // For 60 s at 44 100 Hz: 2 646 000 frames × 2 channels × 2 bytes = 10 584 000 bytes.
    const auto dataBytes = (juce::int64) std::llround (seconds * sampleRate) * numChannels * bytesPerSample;
    // The RIFF size field stores 36 + dataBytes as a 32-bit int, so the data must leave room for
    // those 36 bytes.
    jassert (dataBytes < std::numeric_limits<juce::int32>::max() - 36);

    juce::MemoryOutputStream header; // the canonical 44-byte PCM header, little-endian
    header.write ("RIFF", 4);
    // Counts everything after this field: the 36 remaining header bytes plus the data.
    header.writeInt ((int) (36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1); // PCM
    header.writeShort ((short) numChannels);
    header.writeInt ((int) sampleRate);
    header.writeInt ((int) sampleRate * numChannels * bytesPerSample);
    header.writeShort ((short) (numChannels * bytesPerSample));
    header.writeShort ((short) (8 * bytesPerSample));
    header.write ("data", 4);
    header.writeInt ((int) dataBytes);

    file.getParentDirectory().createDirectory();
    file.replaceWithData (header.getData(), header.getDataSize());
    // Extending the file past the header writes nothing, and the unwritten bytes read back as
    // zeros, so a track of any length takes the same time.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) ((juce::int64) header.getDataSize() + dataBytes));
    return file;
}

juce::AudioBuffer<float> noiseTrack (int numChannels, int numSamples, unsigned seed, float amplitude)
{
    // Seeded on each call, so the same seed gives the same samples.
    juce::Random random ((juce::int64) seed);
    juce::AudioBuffer<float> samples (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            samples.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return samples;
}

FailingReader::FailingReader (double rate, juce::int64 length, juce::int64 failFromSample)
    : juce::AudioFormatReader (nullptr, "Failing"), failFrom (failFromSample)
{
    sampleRate = rate;
    lengthInSamples = length;
    numChannels = 2;
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

bool FailingReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // A read that reaches failFrom fails as a whole. With failFrom 1000, samples 0–511 succeed,
    // but 512 samples from 512 reach 1024 and return false.
    if (startSampleInFile + numSamples > failFrom)
        return false;

    for (int c = 0; c < numDestChannels; ++c)
    {
        // Null destination channels are skipped. The tone depends only on the position in the
        // file, so reads split at any point join without a seam.
        if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
            for (int i = 0; i < numSamples; ++i)
                dest[startOffsetInDestBuffer + i] = 0.25f * (float) std::sin (0.05 * (double) (startSampleInFile + i));
    }

    return true;
}

} // namespace tavrel::test
