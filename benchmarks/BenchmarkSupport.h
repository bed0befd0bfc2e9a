#pragma once

#include "support/ParameterSets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// Material shared by the benchmarks: a programme signal in memory or in a temporary file. The
// parameter set with every stage of the chain working is the tests' (test::everyStageOn).

namespace tavrel::bench
{

inline void fillProgramme (juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, (float) (0.8 * std::sin (0.0571 * i + c) * std::sin (0.00031 * i)));
}

/** A temporary stereo WAV file holding the programme; the caller deletes it. */
inline juce::File writeProgrammeFile (double rate, int seconds, int bits)
{
    const auto file = juce::File::createTempFile (".wav");
    juce::AudioBuffer<float> audio (2, (int) rate * seconds);
    fillProgramme (audio);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), rate, 2, bits, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

} // namespace tavrel::bench
