#pragma once

#include "jobs/ExportRender.h"
#include "support/TrackFiles.h" // writeTrack: a WAV track written as floating point keeps its samples exactly

#include <juce_audio_formats/juce_audio_formats.h>

// Files for the export tests: exports read back whole, and a folder of the test's own under
// its temporary home.

namespace tavrel::test
{

/** A fresh folder "exports" in the test's home. */
inline juce::File exportFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("exports");
    folder.createDirectory();
    return folder;
}

/** What a reader says of a file, and all its samples. */
struct ReadBack
{
    bool opened = false;
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::int64 length = -1;
    juce::String formatName;
    juce::AudioBuffer<float> samples;
};

inline ReadBack readBack (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ReadBack result;

    if (reader == nullptr)
        return result;

    result = { true, (int) reader->numChannels, reader->sampleRate, (int) reader->bitsPerSample,
               reader->usesFloatingPointData, reader->lengthInSamples, reader->getFormatName(), {} };
    result.samples.setSize (result.numChannels, (int) result.length);
    reader->read (&result.samples, 0, (int) result.length, 0, true, result.numChannels > 1);
    return result;
}

/** The file's bytes (empty for a folder or a missing file). */
inline juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

inline ExportSource sourceFor (const juce::File& track, double rate, AudioProcessingMemory slot = Bypass,
                               CompressorMode mode = CompressorOff)
{
    return { track, rate, slot, mode };
}

/** One export on the calling thread with a chain prepared from the parameters, of a track
    the caller opened (the source's file is not looked at). */
inline JobOutcome exportOpenedTrack (OfflineBlockLoop::OpenedSource track, const ExportSource& source,
                                     const ExportSettings& settings, const ProcessingParameters& parameters = {},
                                     bool cancelAtOnce = false)
{
    ProcessingChain chain;
    chain.prepare (parameters, source.sourceSampleRate, 1024);
    std::atomic<bool> cancel { cancelAtOnce };
    std::atomic<double> progress { 0.0 };
    return renderExport (std::move (track), source, settings, chain, cancel, progress);
}

/** One export on the calling thread with a chain prepared from the parameters. The track is
    read from the given reader, or else opened from the source's file. */
inline JobOutcome exportTrack (const ExportSource& source, const ExportSettings& settings,
                               const ProcessingParameters& parameters = {}, bool cancelAtOnce = false,
                               std::unique_ptr<juce::AudioFormatReader> track = {})
{
    if (track != nullptr)
        return exportOpenedTrack ({ std::move (track), {} }, source, settings, parameters, cancelAtOnce);

    return exportOpenedTrack (OfflineBlockLoop::openSource (source.sourceFile, source.sourceSampleRate), source,
                              settings, parameters, cancelAtOnce);
}

} // namespace tavrel::test
