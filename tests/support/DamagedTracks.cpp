/*
 * Writes noise tracks and then damages them at the byte level so that tests can check how readers
 * cope. ChunkedFile loads the file's bytes, finds chunks by walking their size fields, and
 * rewrites size or format fields in the file's own byte order before saving the whole file back.
 * The damaged tables describe headers that claim a different number of frames than the file holds,
 * or that end in stray bytes. The undecodable tables describe headers that claim sample widths or
 * a float type the written data does not have. decodedByTheFormat reads a file back through JUCE's
 * own reader.
 */
#include "support/DamagedTracks.h"

#include "support/TrackFiles.h"

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>

namespace tavrel::test
{

namespace
{
    // The extension alone decides the format: AIFF by name, and WAV for everything else.
    bool isAiff (const juce::File& file) { return file.hasFileExtension ("aiff;aif"); }

    std::unique_ptr<juce::AudioFormat> formatOf (const juce::File& file)
    {
        if (isAiff (file))
            return std::make_unique<juce::AiffAudioFormat>();

        return std::make_unique<juce::WavAudioFormat>();
    }

    /** A RIFF or FORM file's bytes, with its chunks found by walking their sizes. */
    class ChunkedFile
    {
    public:
        // AIFF fields are big-endian and WAV fields little-endian, chosen by the same extension
        // test.
        explicit ChunkedFile (const juce::File& f) : file (f), bigEndian (isAiff (f)) { file.loadFileAsData (bytes); }

        /** Where the chunk's ID stands; the header must have it. */
        size_t find (const char* id) const
        {
            // The walk starts past the 12-byte file header. Each chunk then takes 8 header bytes,
            // its size, and one pad byte when the size is odd: a chunk at 12 with size 17 puts the
            // next chunk at 12 + 8 + 17 + 1 = 38. It throws if the ID is not found.
            for (size_t position = 12; position + 8 <= bytes.getSize();)
            {
                if (std::memcmp (at (position), id, 4) == 0)
                    return position;

                const auto size = read32 (position + 4);
                position += 8 + size + (size & 1);
            }

            throw std::runtime_error (std::string ("no chunk ") + id);
        }

        juce::uint32 read32 (size_t position) const
        {
            return bigEndian ? juce::ByteOrder::bigEndianInt (at (position)) : juce::ByteOrder::littleEndianInt (at (position));
        }

        void write32 (size_t position, juce::uint64 value)
        {
            // The value is cut to 32 bits. Its bytes are built little-endian and written in
            // reverse for AIFF.
            const auto v = (juce::uint32) value;
            const juce::uint8 le[] = { (juce::uint8) v, (juce::uint8) (v >> 8), (juce::uint8) (v >> 16), (juce::uint8) (v >> 24) };

            for (size_t i = 0; i < 4; ++i)
                bytes[position + i] = (char) (bigEndian ? le[3 - i] : le[i]);
        }

        juce::uint16 read16 (size_t position) const
        {
            return bigEndian ? juce::ByteOrder::bigEndianShort (at (position)) : juce::ByteOrder::littleEndianShort (at (position));
        }

        void write16 (size_t position, int value)
        {
            const char low = (char) (value & 0xff), high = (char) ((value >> 8) & 0xff);
            bytes[position] = bigEndian ? high : low;
            bytes[position + 1] = bigEndian ? low : high;
        }

        void save() const { file.replaceWithData (bytes.getData(), bytes.getSize()); }

        juce::MemoryBlock bytes;

    private:
        const char* at (size_t position) const { return static_cast<const char*> (bytes.getData()) + position; }

        const juce::File file;
        const bool bigEndian;
    };

    /** Sets every size field that says how much audio there is. */
    void claimFrames (ChunkedFile& file, juce::int64 frames, int bytesPerFrame, bool aiff)
    {
        const auto audioBytes = (juce::uint64) frames * (juce::uint64) bytesPerFrame;

        if (aiff)
        {
            const auto sound = file.find ("SSND");
            // The frame count sits 10 bytes into COMM: 8 header bytes, then the 2-byte channel
            // count.
            file.write32 (file.find ("COMM") + 10, (juce::uint64) frames);
            // The SSND size also covers its 8 bytes of offset and block-size fields ahead of the
            // audio.
            file.write32 (sound + 4, audioBytes + 8);
            // The FORM size counts every byte after its first 8, ending where the claimed audio
            // ends. For example, with SSND at 36 and 4 audio bytes, it is 36 + 16 + 4 - 8 = 48.
            file.write32 (4, sound + 16 + audioBytes - 8);
        }
        else
        {
            const auto data = file.find ("data");
            file.write32 (data + 4, audioBytes);
            // The RIFF size is everything after its first 8 bytes, up to the end of the claimed
            // data.
            file.write32 (4, data + 8 + audioBytes - 8);
        }
    }
}

// Built once on first call and shared by every parameterised test.
const std::vector<DamagedTrack>& damagedTracks()
{
    constexpr int held = 66150; // 1.5 s at 44.1 kHz: the seek bar moves in whole seconds
    static const std::vector<DamagedTrack> tracks {
        { "WavCutShort", "cut short.wav", 2, 16, 4 * held, held, 3 },
        { "FloatWavCutShort", "float cut short.wav", 2, 32, 3 * held, held, 5 },
        { "AiffCutShort", "cut short.aiff", 1, 24, 5 * held, held, 2 },
        { "WavClaimingGigabytes", "claims 3.7 GB.wav", 2, 16, 925'000'000, held, 0 },
        { "AiffClaimingGigabytes", "claims 1.8 GB.aiff", 2, 24, 300'000'000, held, 0 },
        { "WavWhole", "whole.wav", 2, 24, held, held, 0 },
        { "AiffWhole", "whole.aiff", 1, 16, held, held, 0 },
    };

    return tracks;
}

// This lets gtest print a parameter by its name.
void PrintTo (const DamagedTrack& track, std::ostream* os)
{
    *os << track.name;
}

juce::File writeDamagedTrack (const juce::File& folder, const DamagedTrack& track, double sampleRate)
{
    const auto file = writeTrack (folder.getChildFile (track.fileName), noiseTrack (track.numChannels, track.heldFrames, 3),
                                  sampleRate, track.bitsPerSample);

    // Tracks that claim what they hold and have no stray bytes are left exactly as written.
    if (track.claimedFrames == track.heldFrames && track.strayBytes == 0)
        return file;

    ChunkedFile chunked (file);
    // Bytes per frame are channels times bytes per sample, for example 2 × 16 / 8 = 4.
    claimFrames (chunked, track.claimedFrames, track.numChannels * track.bitsPerSample / 8, isAiff (file));
    // This appends the first strayBytes bytes of the seven-byte literal; the table uses at most 5.
    chunked.bytes.append ("\x11\x22\x33\x44\x55\x66\x77", (size_t) track.strayBytes);
    chunked.save();
    return file;
}

juce::AudioBuffer<float> decodedByTheFormat (const juce::File& file, int numFrames)
{
    // The reader takes ownership of the stream. It reads numFrames frames from the start, with
    // both channel flags set.
    std::unique_ptr<juce::AudioFormatReader> reader (formatOf (file)->createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> samples ((int) reader->numChannels, numFrames);
    reader->read (&samples, 0, numFrames, 0, true, true);
    return samples;
}

void claimChannels (const juce::File& wav, int numChannels)
{
    ChunkedFile chunked (wav);
    // The channel count is 10 bytes in: past the 8-byte chunk header and the 2-byte format tag.
    chunked.write16 (chunked.find ("fmt ") + 10, numChannels);
    chunked.save();
}

const std::vector<UndecodableTrack>& undecodableTracks()
{
    static const std::vector<UndecodableTrack> tracks {
        { "Wav12BitMono", "12-bit.wav", 1, 16, 12, false, "Error: 12-bit samples cannot be read" },
        { "Wav20BitStereo", "20-bit.wav", 2, 24, 20, false, "Error: 20-bit samples cannot be read" },
        { "Aiff20BitStereo", "20-bit.aiff", 2, 24, 20, false, "Error: 20-bit samples cannot be read" },
        { "WavHalfFloat", "half float.wav", 2, 16, 16, true, "Error: 16-bit floating-point samples cannot be read" },
        // 5 762 bytes a frame, more than the reader's 5 760-byte buffer: its read loop would
        // advance by no frame, forever.
        { "AiffFrameLargerThanTheReadBuffer", "huge frames.aiff", 2, 24, 23048, false, "Error: 23048-bit samples cannot be read" },
    };

    return tracks;
}

void PrintTo (const UndecodableTrack& track, std::ostream* os)
{
    *os << track.name;
}

juce::File writeUndecodableTrack (const juce::File& folder, const UndecodableTrack& track)
{
    // Each undecodable track holds 22050 noise frames at 44.1 kHz before its header is changed.
    const auto file = writeTrack (folder.getChildFile (track.fileName), noiseTrack (track.numChannels, 22050, 5),
                                  44100.0, track.writtenBits);
    ChunkedFile chunked (file);

    if (isAiff (file))
    {
        // The sample size field sits 14 bytes into COMM: 8 header bytes, 2 for channels, and 4 for
        // frames.
        chunked.write16 (chunked.find ("COMM") + 14, track.claimedBits);
    }
    else
    {
        // This is the start of the fmt body, just after its 8-byte chunk header.
        const auto format = chunked.find ("fmt ") + 8;
        // Bits per sample is 14 bytes into the body. For float tracks, the code below then writes
        // 3, the float format code.
        chunked.write16 (format + 14, track.claimedBits);

        // The sample type: the format tag, or an extensible header's sub-format.
        if (track.floatingPoint)
            chunked.write16 (chunked.read16 (format) == 0xfffe ? format + 24 : format, 3);
    }

    chunked.save();
    return file;
}

} // namespace tavrel::test
