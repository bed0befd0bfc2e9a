// Writes one export the way the export thread does, for checks by other programs (sox,
// ffprobe): a generated stereo or mono track (a tone over noise) runs through the chain with
// the limiter on and is exported with the given format, rate and bit depth.
//
//   export_tool <target> <format 1 WAV | 2 AIFF | 3 FLAC> <rate> <bits> <track rate> <channels> <track length>
//
// Exit status 0 when the export completed, 1 otherwise (the reason on stderr).

#include "jobs/ExportRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 8)
    {
        std::cerr << "usage: export_tool <target> <format> <rate> <bits> <track rate> <channels> <track length>\n";
        return 2;
    }

    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto format = (tavrel::ExportFormat) std::atoi (argv[2]);
    const double rate = std::atof (argv[3]), trackRate = std::atof (argv[5]);
    const int bits = std::atoi (argv[4]), numChannels = std::atoi (argv[6]), length = std::atoi (argv[7]);

    juce::AudioBuffer<float> samples (numChannels, length);
    juce::Random random (42);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            samples.setSample (c, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 997.0 * i / trackRate)
                                              + 0.05 * (2.0 * random.nextDouble() - 1.0)));

    const auto track = juce::File::createTempFile (".wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (track), trackRate, (unsigned) numChannels, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, length);
    }

    tavrel::ProcessingParameters parameters;
    parameters.compressorMode = tavrel::CompressorMedium;
    parameters.limiterMode = tavrel::LimiterDual;
    parameters.masterVolume = 3.0;

    tavrel::ProcessingChain chain;
    chain.prepare (parameters, trackRate, 1024);
    std::atomic<bool> cancel { false };
    std::atomic<double> progress { 0.0 };
    const auto outcome = tavrel::renderExport ({ track, trackRate, tavrel::MemoryA, parameters.compressorMode },
                                               { target, format, rate, bits }, chain, cancel, progress);
    track.deleteFile();

    if (outcome.kind != tavrel::JobOutcome::Kind::completed)
    {
        std::cerr << "export did not complete: " << outcome.reason << "\n";
        return 1;
    }

    return 0;
}
