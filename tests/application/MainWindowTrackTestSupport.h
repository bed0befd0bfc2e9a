#pragma once

#include "support/FakePlatform.h"
#include "support/MainComponentHarness.h"
#include "support/TrackFiles.h"

#include <cmath>
#include <limits>
#include <vector>

// The fixture of the main window's track tests: the live component on the stepped virtual
// device, the platform's stand-in, and tracks written into a folder of the test's own HOME.

namespace tavrel::test
{

/** The blocks a freshly prepared chain runner renders from the file's start, the file read
    straight into each block (no transport), in the given slot. */
inline std::vector<juce::AudioBuffer<float>> referenceBlocks (const juce::File& file, const ProcessingParameters& parameters,
                                                              double rate, int blockSize, int numBlocks,
                                                              AudioProcessingMemory slot = MemoryA)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    auto runner = std::make_unique<RealtimeChainRunner>();
    runner->prepare (parameters, rate, blockSize);

    juce::int64 position = 0;
    const auto readTrack = [&] (const juce::AudioSourceChannelInfo& info)
    {
        reader->read (info.buffer, info.startSample, info.numSamples, position, true, true);
        position += info.numSamples;
    };

    std::vector<juce::AudioBuffer<float>> blocks;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        runner->renderBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize), readTrack, slot, parameters.compressorMode);
        blocks.push_back (block);
    }

    return blocks;
}

/** The largest sample difference of two blocks of the same shape; infinity when the shapes differ. */
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}

/** The stored value a value label edits, found by the label's component ID. */
inline double storedValueOf (const ParameterState& s, const juce::String& labelId)
{
    const int index = labelId.fromFirstOccurrenceOf ("[", false, false).getIntValue();

    if (labelId.startsWith ("parametricFrequency")) return s.parametricFrequency[index];
    if (labelId.startsWith ("parametricGain"))      return s.parametricGain[index];
    if (labelId.startsWith ("parametricQ"))         return s.parametricQ[index];
    if (labelId.startsWith ("crossover"))           return s.crossoverFrequency[index];
    if (labelId.startsWith ("highPass"))            return s.highPassFrequency;
    return s.subBassFrequency;
}

struct TrackFixture : testing::Test
{
    explicit TrackFixture (VirtualAudioOptions device = MainComponentHarness::unpacedDevice()) : h (device) {}

    static juce::File tracksFolder() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tracks"); }

    /** Noise of the given shape written as tracksFolder()/name in the format its extension names. */
    static juce::File writeNoiseTrack (const juce::String& name, int numChannels, double seconds, double rate = 44100.0,
                                       int bitsPerSample = 0)
    {
        const auto file = tracksFolder().getChildFile (name);
        writeTrack (file, noiseTrack (numChannels, (int) std::lround (seconds * rate)), rate, bitsPerSample);
        return file;
    }

    MainContentComponent& component() { return h.component(); }
    juce::String labelText (const juce::String& id) { return h.find<juce::Label> (id).getText(); }
    bool isEnabled (const juce::String& id) { return h.find<juce::Component> (id).isEnabled(); }
    double transportSeconds() { return component().getTransportPosition(); }

    /** Both clip indicators on and no loudness restart pending, so a change's epilogue shows. */
    void armEpilogueFlags()
    {
        auto& runner = component().getChainRunner();
        runner.clipIndicator[0] = runner.clipIndicator[1] = true;
        runner.getLoudnessMeter().loudnessResetRequested = false;
    }

    bool epilogueRan()
    {
        auto& runner = component().getChainRunner();
        return ! runner.clipIndicator[0].load() && ! runner.clipIndicator[1].load()
               && runner.getLoudnessMeter().loudnessResetRequested.load();
    }

    FakePlatform platform;
    MainComponentHarness h;
};

} // namespace tavrel::test
