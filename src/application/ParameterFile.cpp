#include "application/ParameterFile.h"

#include "application/ParameterRanges.h"
#include "application/SettingsFile.h"
#include "jobs/FileState.h"

#include <cmath>
#include <cstring>

namespace tavrel::ParameterFile
{

namespace
{
    namespace ranges = ParameterRanges;
    using Parameters = ProcessingParameters;

    const char* const unreadableText = "The file could not be read.";
    const char* const tooShortText = "The file is too short to be a parameter file.";
    const char* const notANumberText = "The file is damaged: it holds a value that is not a number.";
    const char* const targetIsFolderText = "That name belongs to a folder.";
    const char* const targetReadOnlyText = "The existing file is read-only.";
    const char* const folderNotWritableText = "The folder cannot be written to.";
    const char* const writeFailedText = "The file could not be written in full; the disk may be full.";
    const char* const replaceFailedText = "The existing file could not be replaced.";

    // How a real read from a file is brought into its control's range.
    struct RealLimit
    {
        enum Kind { Knob, Label, BandFrequency };

        Kind kind;
        double minimum, maximum, step;
    };

    constexpr RealLimit knob (ranges::KnobRange r) { return { RealLimit::Knob, r.minimum, r.maximum, r.step }; }
    constexpr RealLimit label (ranges::ValueRange r) { return { RealLimit::Label, r.minimum, r.maximum, 0.0 }; }
    constexpr RealLimit bandFrequency { RealLimit::BandFrequency, ranges::minimumParametricFrequency, 0.0, 0.0 };

    struct RealField
    {
        int offset;
        double& (*field) (Parameters&);
        RealLimit limit;
    };

    // Mode fields: a filter switch (highestMode -1) or an enumeration 0 .. highestMode.
    struct IntegerField
    {
        int offset;
        std::int32_t (*read) (const Parameters&);
        void (*write) (Parameters&, std::int32_t);
        std::int32_t highestMode;
    };

    constexpr std::int32_t filterSwitch = -1;

    // The file's order is its own, not the record's.
    const RealField realFields[] = {
        { 4, [] (Parameters& p) -> double& { return p.highPassFrequency; }, label (ranges::highPassFrequency) },
        { 16, [] (Parameters& p) -> double& { return p.parametricGain[0]; }, label (ranges::parametricGain) },
        { 24, [] (Parameters& p) -> double& { return p.parametricFrequency[0]; }, bandFrequency },
        { 32, [] (Parameters& p) -> double& { return p.parametricQ[0]; }, label (ranges::parametricQ) },
        { 44, [] (Parameters& p) -> double& { return p.parametricGain[1]; }, label (ranges::parametricGain) },
        { 52, [] (Parameters& p) -> double& { return p.parametricFrequency[1]; }, bandFrequency },
        { 60, [] (Parameters& p) -> double& { return p.parametricQ[1]; }, label (ranges::parametricQ) },
        { 80, [] (Parameters& p) -> double& { return p.masterVolume; }, knob (ranges::masterVolume) },
        { 88, [] (Parameters& p) -> double& { return p.softThreshold; }, knob (ranges::softThreshold) },
        { 96, [] (Parameters& p) -> double& { return p.limiterRelease; }, knob (ranges::limiterRelease) },
        { 104, [] (Parameters& p) -> double& { return p.hardCeiling; }, knob (ranges::hardCeiling) },
        { 112, [] (Parameters& p) -> double& { return p.subBassGain; }, knob (ranges::subBassGain) },
        { 120, [] (Parameters& p) -> double& { return p.stereoWidth; }, knob (ranges::stereoWidth) },
        { 128, [] (Parameters& p) -> double& { return p.graphicEqualizerGain[0]; }, knob (ranges::graphicEqualizerGain) },
        { 136, [] (Parameters& p) -> double& { return p.graphicEqualizerGain[1]; }, knob (ranges::graphicEqualizerGain) },
        { 144, [] (Parameters& p) -> double& { return p.graphicEqualizerGain[2]; }, knob (ranges::graphicEqualizerGain) },
        { 152, [] (Parameters& p) -> double& { return p.graphicEqualizerGain[3]; }, knob (ranges::graphicEqualizerGain) },
        { 160, [] (Parameters& p) -> double& { return p.crossoverFrequency[0]; }, label (ranges::crossoverFrequency[0]) },
        { 168, [] (Parameters& p) -> double& { return p.crossoverFrequency[1]; }, label (ranges::crossoverFrequency[1]) },
        { 176, [] (Parameters& p) -> double& { return p.crossoverFrequency[2]; }, label (ranges::crossoverFrequency[2]) },
        { 188, [] (Parameters& p) -> double& { return p.subBassFrequency; }, label (ranges::subBassFrequency) },
    };

    const IntegerField integerFields[] = {
        { 0, [] (const Parameters& p) -> std::int32_t { return p.highPassMode; },
          [] (Parameters& p, std::int32_t v) { p.highPassMode = ParametricFilterMode (v); }, filterSwitch },
        { 12, [] (const Parameters& p) -> std::int32_t { return p.parametricMode[0]; },
          [] (Parameters& p, std::int32_t v) { p.parametricMode[0] = ParametricFilterMode (v); }, filterSwitch },
        { 40, [] (const Parameters& p) -> std::int32_t { return p.parametricMode[1]; },
          [] (Parameters& p, std::int32_t v) { p.parametricMode[1] = ParametricFilterMode (v); }, filterSwitch },
        { 68, [] (const Parameters& p) -> std::int32_t { return p.compressorMode; },
          [] (Parameters& p, std::int32_t v) { p.compressorMode = CompressorMode (v); }, CompressorHigh },
        { 72, [] (const Parameters& p) -> std::int32_t { return p.compressorAttack; },
          [] (Parameters& p, std::int32_t v) { p.compressorAttack = CompressorAttack (v); }, AttackTransparent },
        { 76, [] (const Parameters& p) -> std::int32_t { return p.compressorRelease; },
          [] (Parameters& p, std::int32_t v) { p.compressorRelease = CompressorRelease (v); }, ReleaseSlow },
        { 184, [] (const Parameters& p) -> std::int32_t { return p.limiterMode; },
          [] (Parameters& p, std::int32_t v) { p.limiterMode = LimiterMode (v); }, LimiterDual },
    };

    void putLittleEndian (std::uint64_t bits, std::uint8_t* destination, int numBytes) noexcept
    {
        for (int i = 0; i < numBytes; ++i)
            destination[i] = std::uint8_t (bits >> (8 * i));
    }

    std::uint64_t getLittleEndian (const std::uint8_t* source, int numBytes) noexcept
    {
        std::uint64_t bits = 0;

        for (int i = 0; i < numBytes; ++i)
            bits |= std::uint64_t (source[i]) << (8 * i);

        return bits;
    }

    double realFromBits (std::uint64_t bits) noexcept
    {
        double value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    std::uint64_t bitsOfReal (double value) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    // What the control would hold: a knob snaps to its step and range the way juce::Slider does
    // (through the same NormalisableRange), a label keeps its value within its limits.
    double limited (double value, const RealLimit& limit, double deviceSampleRate)
    {
        switch (limit.kind)
        {
            case RealLimit::Knob:
                return juce::NormalisableRange<double> (limit.minimum, limit.maximum, limit.step).snapToLegalValue (value);

            case RealLimit::Label:
                return juce::jlimit (limit.minimum, limit.maximum, value);

            case RealLimit::BandFrequency:
            {
                // A nonsensical device rate must not open the way to a zero or negative frequency.
                const double halfRate = deviceSampleRate / 2.0;
                const double top = halfRate > limit.minimum ? halfRate : limit.minimum;
                return std::min (top, std::max (limit.minimum, value));
            }
        }

        return limit.minimum;
    }

    LoadResult refused (const char* reason)
    {
        return { std::nullopt, reason };
    }
}

juce::MemoryBlock encode (const ProcessingParameters& parameters)
{
    auto source = parameters; // the field table hands out references
    juce::MemoryBlock block ((size_t) fileSize, true);
    auto* bytes = static_cast<std::uint8_t*> (block.getData());

    for (const auto& f : realFields)
        putLittleEndian (bitsOfReal (f.field (source)), bytes + f.offset, 8);

    for (const auto& f : integerFields)
        putLittleEndian (std::uint32_t (f.read (source)), bytes + f.offset, 4);

    return block;
}

LoadResult decode (const void* data, size_t numBytes, const ProcessingParameters& current, double deviceSampleRate)
{
    if (numBytes < (size_t) olderFileSize)
        return refused (tooShortText);

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const auto available = std::min (numBytes, (size_t) fileSize);
    const auto present = [available] (int offset, int size) { return (size_t) (offset + size) <= available; };

    // A field the file ends before reads as 0; then the usual limits apply.
    auto loaded = current;

    for (const auto& f : realFields)
    {
        const double value = present (f.offset, 8) ? realFromBits (getLittleEndian (bytes + f.offset, 8)) : 0.0;

        if (! std::isfinite (value))
            return refused (notANumberText);

        f.field (loaded) = limited (value, f.limit, deviceSampleRate);
    }

    for (const auto& f : integerFields)
    {
        const auto value = present (f.offset, 4) ? std::int32_t (getLittleEndian (bytes + f.offset, 4)) : 0;

        if (f.highestMode == filterSwitch)
            f.write (loaded, value == FilterOff ? FilterOff : FilterOn);
        else if (value >= 0 && value <= f.highestMode)
            f.write (loaded, value);
        // else: a mode the controls cannot show keeps the current one, so what is heard, what is
        // shown and what the jobs run stay the same.
    }

    return { loaded, {} };
}

LoadResult load (const juce::File& source, const ProcessingParameters& current, double deviceSampleRate)
{
    // Nor a pipe, which would hold the window until some program wrote into it, nor a device,
    // which might never end.
    if (! FileState::of (source).isRegularFile())
        return refused (unreadableText);

    juce::FileInputStream in (source);

    if (! in.openedOk())
        return refused (unreadableText);

    // Only the first 196 bytes matter: a huge file chosen by mistake is never read whole.
    std::uint8_t bytes[fileSize];
    size_t numRead = 0;

    while (numRead < sizeof bytes)
    {
        const int n = in.read (bytes + numRead, int (sizeof bytes - numRead));

        if (n <= 0)
            break;

        numRead += (size_t) n;
    }

    if (in.getStatus().failed())
        return refused (unreadableText);

    return decode (bytes, numRead, current, deviceSampleRate);
}

juce::Result save (const juce::File& target, const ProcessingParameters& parameters)
{
    if (target.isDirectory())
        return juce::Result::fail (targetIsFolderText);

    // A rename would replace a read-only file without asking; its owner meant to keep it.
    if (target.existsAsFile() && ! target.hasWriteAccess())
        return juce::Result::fail (targetReadOnlyText);

    const auto block = encode (parameters);
    juce::TemporaryFile temporary (target);

    {
        // Unbuffered, so a short write (a full disk) shows in write()'s result; flush() also
        // syncs the bytes to the disk before the rename makes them the target.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk())
            return juce::Result::fail (folderNotWritableText);

        const bool written = out.write (block.getData(), block.getSize());
        out.flush();

        if (! written || out.getStatus().failed())
            return juce::Result::fail (writeFailedText);
    } // closed before the rename

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (replaceFailedText);

    return juce::Result::ok();
}

juce::String caption (const juce::File& file)
{
    // juce::String counts characters as code points, so no multi-byte character is cut.
    return file.getFileNameWithoutExtension().substring (0, 8);
}

juce::File userFolder()
{
    return SettingsFile::settingsFolder().getChildFile ("User");
}

juce::File createUserFolder()
{
    const auto folder = userFolder();

    if (! folder.isDirectory())
        folder.createDirectory(); // with its parents

    return folder;
}

} // namespace tavrel::ParameterFile
