#include "jobs/ExportRender.h"

#include "jobs/CheckedFileOutputStream.h"
#include "jobs/SampleRateConverter.h"

#include <limits>
#include <vector>

namespace tavrel
{

namespace
{
    constexpr int streamBufferBytes = 16384;

    std::unique_ptr<juce::AudioFormat> makeFormat (ExportFormat format)
    {
        switch (format)
        {
            case ExportWav:  return std::make_unique<juce::WavAudioFormat>();
            case ExportAiff: return std::make_unique<juce::AiffAudioFormat>();
            case ExportFlac: return std::make_unique<juce::FlacAudioFormat>();
        }

        return nullptr;
    }

    /** Null when the format refuses the combination; the stream then stays with the caller. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (const ExportSettings& settings, int numChannels,
                                                           std::unique_ptr<juce::OutputStream>& stream)
    {
        const auto format = makeFormat (settings.format);

        if (format == nullptr)
            return nullptr;

        // No metadata; quality option 0 is FLAC's compression level 0 and means nothing to the
        // other two.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), settings.sampleRate, juce::AudioChannelSet::canonicalChannelSet (numChannels),
            settings.bitDepth, {}, 0));

        if (writer != nullptr)
            stream.release(); // the writer owns it now

        return writer;
    }

    bool readsBackAsChosen (const juce::File& file, const ExportSettings& settings, int numChannels, juce::int64 length)
    {
        const auto format = makeFormat (settings.format);
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (new juce::FileInputStream (file), true));

        return reader != nullptr
            && (int) reader->numChannels == numChannels
            && reader->sampleRate == settings.sampleRate
            && (int) reader->bitsPerSample == settings.bitDepth
            && reader->usesFloatingPointData == (settings.bitDepth == 32)
            && reader->lengthInSamples == length;
    }

    /** Hands float samples to the writer. Integer formats get them as 32-bit integers,
        converted the way AudioFormatWriter::writeFromFloatArrays converts them, but into
        buffers allocated once instead of at every call. */
    class SampleWriter
    {
    public:
        SampleWriter (juce::AudioFormatWriter& w, int channels)
            : writer (w), numChannels (channels)
        {
            if (! writer.isFloatingPoint())
                for (auto& channel : integers)
                    channel.resize ((size_t) chunkSize);
        }

        bool write (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
        {
            for (int done = 0; done < numSamples;)
            {
                const int n = juce::jmin (chunkSize, numSamples - done);

                if (! writeChunk (source, startSample + done, n))
                    return false;

                done += n;
                written += n;
            }

            return true;
        }

        juce::int64 getNumWritten() const noexcept { return written; }

    private:
        static constexpr int chunkSize = 4096;

        bool writeChunk (const juce::AudioBuffer<float>& source, int start, int n)
        {
            const float* floats[3] = {};
            const int* ints[3] = {};

            for (int c = 0; c < numChannels; ++c)
                floats[c] = source.getReadPointer (c, start);

            if (writer.isFloatingPoint())
                return writer.writeFromFloatArrays (floats, numChannels, n);

            for (int c = 0; c < numChannels; ++c)
            {
                auto* destination = integers[(size_t) c].data();

                for (int i = 0; i < n; ++i)
                    destination[i] = toInteger (floats[c][i]);

                ints[c] = destination;
            }

            return writer.write (ints, n);
        }

        static int toInteger (float sample) noexcept
        {
            const double s = sample;

            if (s <= -1.0)
                return std::numeric_limits<int>::min();

            if (s >= 1.0)
                return std::numeric_limits<int>::max();

            return juce::roundToInt (std::numeric_limits<int>::max() * s);
        }

        juce::AudioFormatWriter& writer;
        const int numChannels;
        std::vector<int> integers[2];
        juce::int64 written = 0;
    };

    /** Deletes the file when it goes, unless it was moved into place. */
    struct RemovedUnlessKept
    {
        ~RemovedUnlessKept()
        {
            if (! kept)
                file.deleteFile();
        }

        const juce::File file;
        bool kept = false;
    };

    juce::String withSystemWords (const juce::String& reason, const juce::String& error, const juce::String& otherwise)
    {
        return reason + (error.isNotEmpty() ? " (" + error + ")." : otherwise);
    }
}

JobOutcome renderExport (const ExportSource& source, const ExportSettings& settings, ProcessingChain& chain,
                         const std::atomic<bool>& cancelRequested, std::atomic<double>& progressPercent)
{
    return renderExport (OfflineBlockLoop::openSource (source.sourceFile, source.sourceSampleRate), source, settings,
                         chain, cancelRequested, progressPercent);
}

JobOutcome renderExport (OfflineBlockLoop::OpenedSource track, const ExportSource& source,
                         const ExportSettings& settings, ProcessingChain& chain,
                         const std::atomic<bool>& cancelRequested, std::atomic<double>& progressPercent)
{
    const auto& target = settings.targetFile;

    // Checked first, so a long render never ends on a failure known from the start.
    if (target.isDirectory())
        return JobOutcome::failed (ExportFailure::targetIsFolder);

    if (! target.getParentDirectory().isDirectory())
        return JobOutcome::failed (ExportFailure::folderMissing);

    RemovedUnlessKept temporary { target.getSiblingFile (temporaryExportFileName) };
    temporary.file.deleteFile(); // a leftover of an interrupted run

    if (track.reader == nullptr)
        return JobOutcome::failed (track.failureReason);

    auto reader = std::move (track.reader);

    const int numChannels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    WriteStatus writeStatus;
    auto checkedStream = std::make_unique<CheckedFileOutputStream> (temporary.file, streamBufferBytes, writeStatus);
    auto& temporaryStream = *checkedStream; // owned by the writer from here on, until the writer goes
    std::unique_ptr<juce::OutputStream> stream = std::move (checkedStream);

    if (writeStatus.failed)
        return JobOutcome::failed (withSystemWords (ExportFailure::folderNotWritable, writeStatus.error, "."));

    auto writer = createWriter (settings, numChannels, stream);

    if (writer == nullptr)
        return JobOutcome::failed (ExportFailure::formatRefused);

    SampleWriter samples (*writer, numChannels);
    const bool converting = settings.sampleRate != source.sourceSampleRate;
    SampleRateConverter converter;
    juce::int64 expectedLength = reader->lengthInSamples;

    if (converting)
    {
        converter.prepare (numChannels, source.sourceSampleRate, settings.sampleRate, reader->lengthInSamples,
                           OfflineBlockLoop::blockSize);
        expectedLength = converter.getOutputLength();
    }

    const auto writeConverted = [&] (int numSamples) { return samples.write (converter.getOutput(), 0, numSamples); };

    const auto result = OfflineBlockLoop::run (
        *reader, chain, { source.activeMemory, source.compressorMode, OfflineBlockLoop::Remainder::processedAsBlock, true },
        cancelRequested, progressPercent, [&] (const juce::AudioSourceChannelInfo& block)
        {
            if (converting)
                return writeConverted (converter.process (block));

            return samples.write (*block.buffer, block.startSample, block.numSamples);
        },
        track.watch);

    if (result == OfflineBlockLoop::Result::cancelled)
        return JobOutcome::cancelled();

    if (result == OfflineBlockLoop::Result::trackChanged)
        return JobOutcome::failed (OfflineBlockLoop::changedSinceLoadReason);

    // The decoder gave up part-way: the file is incomplete through no fault of the disk.
    if (result == OfflineBlockLoop::Result::failed)
        return JobOutcome::failed (OfflineBlockLoop::cannotReadReason);

    bool written = result == OfflineBlockLoop::Result::completed;

    while (written && converting && ! converter.isComplete())
        written = writeConverted (converter.flush());

    reader.reset();
    const auto numWritten = samples.getNumWritten();

    // Only a file that may replace the target is worth its sync; a cancelled or failed run
    // closes and removes its file without one, so it ends at once.
    if (written)
        temporaryStream.syncWhenClosed();

    writer.reset(); // completes the file: header sizes, the encoder's last frames, the last flush

    if (! written || writeStatus.failed)
        return JobOutcome::failed (withSystemWords (ExportFailure::writeFailed, writeStatus.error,
                                                    ": the disk may be full."));

    if (numWritten != expectedLength || ! readsBackAsChosen (temporary.file, settings, numChannels, expectedLength))
        return JobOutcome::failed (ExportFailure::readBackFailed);

    if (cancelRequested.load())
        return JobOutcome::cancelled();

    // Looked at once more after the file was finished: what was read must still be the track.
    // (A target that is the track itself is replaced only after this look.)
    if (! track.watch.isUnchanged())
        return JobOutcome::failed (OfflineBlockLoop::changedSinceLoadReason);

    // A folder may have taken the name meanwhile; renaming onto an empty one would remove it.
    if (target.isDirectory())
        return JobOutcome::failed (ExportFailure::targetIsFolder);

    if (! temporary.file.replaceFileIn (target))
        return JobOutcome::failed (ExportFailure::replaceFailed);

    temporary.kept = true;
    return JobOutcome::completed();
}

} // namespace tavrel
