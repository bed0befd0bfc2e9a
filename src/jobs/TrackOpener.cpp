#include "jobs/TrackOpener.h"

#include <algorithm>

namespace tavrel
{

namespace
{
    struct FormatReader
    {
        juce::AudioFormat* format = nullptr;
        std::unique_ptr<juce::AudioFormatReader> reader;
    };

    /** The reader the manager would create, and the format that created it. */
    FormatReader createReader (juce::AudioFormatManager& formats, const juce::File& file)
    {
        for (auto* format : formats)
            if (format->canHandleFile (file))
                if (auto stream = file.createInputStream())
                    if (auto* reader = format->createReaderFor (stream.release(), true))
                        return { format, std::unique_ptr<juce::AudioFormatReader> (reader) };

        return {};
    }

    bool isWavOrAiff (const juce::AudioFormat& format)
    {
        return dynamic_cast<const juce::WavAudioFormat*> (&format) != nullptr
            || dynamic_cast<const juce::AiffAudioFormat*> (&format) != nullptr;
    }

    /** Whether the format's reader decodes the reader's samples (see the header). */
    bool decodesSamples (const juce::AudioFormat& format, const juce::AudioFormatReader& reader)
    {
        if (! isWavOrAiff (format))
            return true;

        const auto bits = reader.bitsPerSample;

        if (reader.usesFloatingPointData)
            return bits == 32;

        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    /** Whether the system maps this file into memory at all. */
    bool systemMapsFile (const juce::File& file)
    {
        const juce::MemoryMappedFile firstByte (file, juce::Range<juce::int64> (0, 1), juce::MemoryMappedFile::readOnly);
        return firstByte.getData() != nullptr;
    }

    /** The whole frames the file holds after the start of its audio data, at most `claimed`.
        A format without a memory-mapped reader (a compressed one) cannot tell: `claimed`. */
    juce::int64 framesHeld (juce::AudioFormat& format, const juce::File& file, juce::int64 claimed)
    {
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));

        if (mapped == nullptr)
            return claimed;

        // A frame takes at least one byte, so the file holds no more frames than bytes. Asking
        // for no more keeps the byte arithmetic in range whatever a damaged header claims;
        // the map itself stops at the end of the file.
        if (mapped->mapSectionOfFile ({ 0, std::min (claimed, file.getSize()) }))
            return std::min (claimed, mapped->getMappedSection().getEnd());

        // Nothing mapped: either the file has no audio data to map, or the system would not map
        // that much (a limit on the address space) or would not map this file at all. Then
        // the header's length stands, as the format's reader takes it.
        if (mapped->mapSectionOfFile ({ 0, 1 }))
            return claimed;

        return systemMapsFile (file) ? 0 : claimed;
    }

    /** The rules of the header, for a regular file. */
    OpenedTrack openRegularFile (juce::AudioFormatManager& formats, const juce::File& file)
    {
        auto opened = createReader (formats, file);

        if (opened.reader == nullptr)
            return {};

        auto& reader = opened.reader;

        // Checked before anything is read: a header claiming thousands of channels makes a
        // format's reader loop forever on a buffer too small for one frame.
        if (reader->numChannels > 2)
            return { nullptr, OpenedTrack::Refusal::notMonoOrStereo };

        // Checked before anything is read too: such a reader reports success and fills nothing,
        // or never returns.
        if (! decodesSamples (*opened.format, *reader))
            return { nullptr, OpenedTrack::Refusal::undecodable, reader->bitsPerSample, reader->usesFloatingPointData };

        if (reader->numChannels < 1 || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0))
            return { nullptr, OpenedTrack::Refusal::noAudio };

        const auto held = framesHeld (*opened.format, file, reader->lengthInSamples);

        if (held <= 0)
            return { nullptr, OpenedTrack::Refusal::noAudio };

        if (held < reader->lengthInSamples)
            reader = std::make_unique<juce::AudioSubsectionReader> (reader.release(), 0, held, true);

        return { std::move (reader), OpenedTrack::Refusal::none };
    }
}

OpenedTrack openTrack (juce::AudioFormatManager& formats, const juce::File& file)
{
    // Looked at before it is opened: a change made after this look shows in a later one.
    const auto openedAs = FileState::of (file);

    if (openedAs.isOtherThanRegularFile())
        return { nullptr, OpenedTrack::Refusal::notRegularFile };

    auto track = openRegularFile (formats, file);
    track.openedAs = openedAs;
    return track;
}

} // namespace tavrel
