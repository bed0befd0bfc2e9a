#include "support/TrackFiles.h"

#include <cmath>

namespace tavrel::test
{

juce::File writeFloatWav (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    auto file = juce::File::createTempFile (".wav");
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), sampleRate, (unsigned) samples.getNumChannels(), 32, {}, 0));
    jassert (writer != nullptr);
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    return file;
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
    if (startSampleInFile + numSamples > failFrom)
        return false;

    for (int c = 0; c < numDestChannels; ++c)
    {
        if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
            for (int i = 0; i < numSamples; ++i)
                dest[startOffsetInDestBuffer + i] = 0.25f * (float) std::sin (0.05 * (double) (startSampleInFile + i));
    }

    return true;
}

} // namespace tavrel::test
