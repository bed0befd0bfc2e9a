/*
 * Checks the 196-byte parameter file against a layout table written out here. Both the default and
 * a distinct set must encode field by field, and save then load must round-trip bit for bit.
 * Loading snaps knob values, clamps frequencies, gains and Q, keeps the current mode for
 * out-of-range mode fields, and accepts the older 184-byte layout. Captions, the user folder under
 * Documents and each way a save can fail are also covered; a failed save must leave the old file
 * in place and no temporary file behind. The full-disk case runs in a death-test child that lowers
 * its own file-size limit.
 */
#include "ParameterFileTestSupport.h"

#include "application/SettingsFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <climits>
#include <unistd.h>

namespace tavrel
{
namespace
{

using namespace test;
namespace pf = ParameterFile;

constexpr double rate = 44100.0;

juce::File documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

Bytes readFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return bytesOf (block);
}

void writeFile (const juce::File& file, const Bytes& bytes)
{
    // Creates the parent first, so tests can write into folders that do not exist yet. An ASSERT
    // failure here ends only this helper, and the calling test carries on.
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// One field of the layout, written by hand: offset, 32-bit integer or 64-bit real, value.
struct LayoutEntry
{
    int offset;
    bool isInteger;
    double value;
};

// Integers pass through a double, which holds the small mode codes exactly.
Bytes layoutBytes (const std::vector<LayoutEntry>& entries)
{
    Bytes bytes (196, 0xEE); // a gap in the table would show as 0xEE
    for (const auto& e : entries)
        e.isInteger ? putInteger (bytes, e.offset, std::int32_t (e.value)) : putReal (bytes, e.offset, e.value);
    return bytes;
}

// Maps each field of a set to its offset and kind, mirroring the encoder's layout, and must change
// with it. Reals take 8 bytes and integers 4: highPassMode at 0 is followed by highPassFrequency
// at 4 and the first band's mode at 12.
std::vector<LayoutEntry> layoutOf (const ProcessingParameters& p)
{
    return {
        { 0, true, double (p.highPassMode) }, { 4, false, p.highPassFrequency },
        { 12, true, double (p.parametricMode[0]) }, { 16, false, p.parametricGain[0] },
        { 24, false, p.parametricFrequency[0] }, { 32, false, p.parametricQ[0] },
        { 40, true, double (p.parametricMode[1]) }, { 44, false, p.parametricGain[1] },
        { 52, false, p.parametricFrequency[1] }, { 60, false, p.parametricQ[1] },
        { 68, true, double (p.compressorMode) }, { 72, true, double (p.compressorAttack) },
        { 76, true, double (p.compressorRelease) }, { 80, false, p.masterVolume },
        { 88, false, p.softThreshold }, { 96, false, p.limiterRelease }, { 104, false, p.hardCeiling },
        { 112, false, p.subBassGain }, { 120, false, p.stereoWidth },
        { 128, false, p.graphicEqualizerGain[0] }, { 136, false, p.graphicEqualizerGain[1] },
        { 144, false, p.graphicEqualizerGain[2] }, { 152, false, p.graphicEqualizerGain[3] },
        { 160, false, p.crossoverFrequency[0] }, { 168, false, p.crossoverFrequency[1] },
        { 176, false, p.crossoverFrequency[2] }, { 184, true, double (p.limiterMode) },
        { 188, false, p.subBassFrequency },
    };
}

TEST (ParameterFile, DefaultsAreWrittenExactlyAsTheLayoutTableSays)
{
    // The defaults spelled out field by field, not taken from the record.
    const auto expected = layoutBytes ({
        { 0, true, 1 }, { 4, false, 20 }, { 12, true, 1 }, { 16, false, -2.5 }, { 24, false, 160 },
        { 32, false, 1.2 }, { 40, true, 1 }, { 44, false, 2.5 }, { 52, false, 8500 }, { 60, false, 0.5 },
        { 68, true, 0 }, { 72, true, 1 }, { 76, true, 1 }, { 80, false, 0 }, { 88, false, -4 },
        { 96, false, 8 }, { 104, false, -1 }, { 112, false, 0 }, { 120, false, 0 }, { 128, false, 0 },
        { 136, false, 0 }, { 144, false, 0 }, { 152, false, 0 }, { 160, false, 120 },
        { 168, false, 2500 }, { 176, false, 8500 }, { 184, true, 0 }, { 188, false, 50 },
    });

    // The target goes in the user folder, which createUserFolder makes on demand.
    const auto target = pf::createUserFolder().getChildFile ("defaults.mem");
    ASSERT_TRUE (pf::save (target, {}).wasOk());
    EXPECT_EQ (readFile (target), expected);
}

TEST (ParameterFile, EveryFieldSitsAtItsOwnOffset)
{
    // Every field distinct, so two swapped fields cannot pass unnoticed.
    const auto p = distinctSet();
    EXPECT_EQ (bytesOf (pf::encode (p)), layoutBytes (layoutOf (p)));
}

TEST (ParameterFile, SaveThenLoadIsBitExact)
{
    for (const auto& saved : { distinctSet(), ProcessingParameters {} })
    {
        const auto file = pf::createUserFolder().getChildFile ("round trip.mem");
        ASSERT_TRUE (pf::save (file, saved).wasOk());
        // 196 bytes, because the last field, a real at 188, ends there.
        EXPECT_EQ (file.getSize(), 196);

        // The current set differs in every mode, so nothing can come from it.
        ProcessingParameters current;
        current.compressorMode = CompressorLow;
        current.compressorAttack = AttackTight;
        current.compressorRelease = ReleaseSlow;
        current.limiterMode = LimiterSoft;

        const auto result = pf::load (file, current, rate);
        ASSERT_TRUE (result.wasLoaded()) << result.refusal;
        EXPECT_TRUE (result.refusal.isEmpty());
        EXPECT_EQ (*result.parameters, saved);
        // Comparing encodings checks every bit, whereas a comparison of doubles would treat -0.0
        // and 0.0 as equal.
        EXPECT_EQ (pf::encode (*result.parameters), pf::encode (saved)) << "every real bit for bit";
    }
}

TEST (ParameterFile, SavingOverALongerFileLeavesExactly196BytesAndNoTemporaryFile)
{
    const auto folder = pf::createUserFolder();
    const auto target = folder.getChildFile ("long.mem");
    // 1000 bytes of 0x5A, far longer than an encoding, so any tail the save failed to cut would
    // show in the read-back.
    writeFile (target, Bytes (1000, 0x5A));

    ASSERT_TRUE (pf::save (target, distinctSet()).wasOk());
    EXPECT_EQ (readFile (target), bytesOf (pf::encode (distinctSet())));
    // Only the target remains in the folder, so the save left no temporary file beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (ParameterFile, LoadIgnoresBytesPast196)
{
    auto bytes = bytesOf (pf::encode (distinctSet()));
    bytes.resize (400, 0xFF); // 0xFF...FF would read as a NaN
    const auto file = documents().getChildFile ("trailing.mem");
    writeFile (file, bytes);

    const auto result = pf::load (file, {}, rate);
    ASSERT_TRUE (result.wasLoaded()) << result.refusal;
    EXPECT_EQ (*result.parameters, distinctSet());
}

TEST (ParameterFile, LoadRefusesWhatIsNotAReadableFile)
{
    const auto folder = documents().getChildFile ("a folder.mem");
    folder.createDirectory();

    // A path that does not exist and a folder must give the same refusal.
    for (const auto& source : { documents().getChildFile ("missing.mem"), folder })
    {
        const auto result = pf::load (source, {}, rate);
        EXPECT_FALSE (result.wasLoaded()) << source.getFullPathName();
        EXPECT_EQ (result.refusal, "The file could not be read.");
    }
}

TEST (ParameterFile, KnobValuesAreSnappedAsTheKnobsWould)
{
    // Writes one real into a default encoding at the knob's offset, decodes it, and returns that
    // knob's field. A refused file is already flagged by the expectation and returns NaN, so the
    // caller's comparison fails too.
    auto loadKnob = [] (const KnobField& knob, double value)
    {
        auto bytes = bytesOf (pf::encode ({}));
        putReal (bytes, knob.offset, value);
        const auto result = decodeBytes (bytes, {}, rate);
        EXPECT_TRUE (result.wasLoaded());
        return result.wasLoaded() ? knob.of (*result.parameters) : std::nan ("");
    };

    const auto& release = knobFields()[2];
    // Worked cases for the third knob field: 20 comes back as 15, 7.6 as 8 and 0 as 1, so a loaded
    // value is both clamped and snapped.
    EXPECT_EQ (loadKnob (release, 20.0), 15.0);
    EXPECT_EQ (loadKnob (release, 7.6), 8.0);
    EXPECT_EQ (loadKnob (release, 0.0), 1.0);

    juce::Random random (1307);

    for (const auto& knob : knobFields())
    {
        // KnobOracle computes the expected value from the knob's range alone, independently of the
        // decoder.
        KnobOracle oracle (knob.range);
        // Values at and just beyond each end of the range, around zero and 0.05, the largest
        // doubles and the smallest subnormal. Then 200 seeded random values in [-25, 25) are
        // added.
        std::vector<double> values { -1.0e308, -100.0, knob.range.minimum - 0.05, knob.range.minimum,
                                     -0.05, -0.0, 0.04999, 0.05, 0.15, 7.6, knob.range.maximum,
                                     knob.range.maximum + 0.04, 20.0, 1.0e308, 4.9e-324 };

        for (int i = 0; i < 200; ++i)
            values.push_back ((random.nextDouble() - 0.5) * 50.0);

        for (double value : values)
            EXPECT_EQ (loadKnob (knob, value), oracle (value)) << knob.name << " given " << value;
    }
}

TEST (ParameterFile, FrequenciesGainsAndQAreLimitedToTheirLabelsRanges)
{
    struct Case
    {
        int offset;
        double stored, deviceRate, loaded;
    };

    // Each case stores one real and gives the expected read-back. The high-pass frequency (4) lies
    // in 20 to 125 and the gains (16, 44) in -12 to 12. Band frequencies (24, 52) run from 20 up
    // to half the device rate: 30000 becomes 22050 at 44100 Hz but stays at 96000 Hz, and 25000
    // becomes 24000 at 48000 Hz. Q (32, 60) lies in 0.1 to 3, the crossovers (160, 168, 176) in 50
    // to 500, 800 to 3500 and 6000 to 16000, and the sub-bass frequency (188) in 20 to 100.
    const Case cases[] = {
        { 4, 0.0, rate, 20.0 },          { 4, -5.0, rate, 20.0 },         { 4, 1.0e9, rate, 125.0 },
        { 4, 100.5, rate, 100.5 },       { 16, -40.0, rate, -12.0 },      { 44, 12.5, rate, 12.0 },
        { 24, 0.0, rate, 20.0 },         { 24, -1.0e308, rate, 20.0 },    { 52, 30000.0, rate, 22050.0 },
        { 52, 30000.0, 96000.0, 30000.0 }, { 24, 1.0e308, 96000.0, 48000.0 }, { 24, 25000.0, 48000.0, 24000.0 },
        { 32, 0.0, rate, 0.1 },          { 60, -1.0, rate, 0.1 },         { 32, 5.0, rate, 3.0 },
        { 60, 4.9e-324, rate, 0.1 },     { 160, 10.0, rate, 50.0 },       { 160, 600.0, rate, 500.0 },
        { 168, 100.0, rate, 800.0 },     { 168, 4000.0, rate, 3500.0 },   { 176, 0.0, rate, 6000.0 },
        { 176, 20000.0, rate, 16000.0 }, { 188, 0.0, rate, 20.0 },        { 188, 500.0, rate, 100.0 },
        // A device rate that makes no sense still leaves a usable band frequency.
        { 24, 5000.0, 0.0, 20.0 },       { 52, 5000.0, std::nan (""), 20.0 },
    };

    for (const auto& c : cases)
    {
        auto bytes = bytesOf (pf::encode ({}));
        putReal (bytes, c.offset, c.stored);

        const auto result = decodeBytes (bytes, {}, c.deviceRate);
        ASSERT_TRUE (result.wasLoaded());
        // The loaded set is re-encoded and the field is read back at the same offset, so it is
        // compared bit for bit.
        EXPECT_EQ (getReal (bytesOf (pf::encode (*result.parameters)), c.offset), c.loaded)
            << "offset " << c.offset << " stored " << c.stored << " at " << c.deviceRate << " Hz";
    }
}

TEST (ParameterFile, ModeFieldsOutOfRangeKeepTheCurrentModeAndFilterSwitchesReadAnythingButOffAsOn)
{
    // Each current mode differs from its default, so a fallback to the current mode cannot pass as
    // a value read from the file.
    ProcessingParameters current;
    current.compressorMode = CompressorMedium;
    current.compressorAttack = AttackTight;
    current.compressorRelease = ReleaseSlow;
    current.limiterMode = LimiterHard;
    current.highPassMode = FilterOn;

    struct Case
    {
        int offset;
        std::int32_t stored;
        std::int32_t (*field) (const ProcessingParameters&);
        std::int32_t loaded;
    };

    const auto compressor = [] (const ProcessingParameters& p) -> std::int32_t { return p.compressorMode; };
    const auto attack = [] (const ProcessingParameters& p) -> std::int32_t { return p.compressorAttack; };
    const auto release = [] (const ProcessingParameters& p) -> std::int32_t { return p.compressorRelease; };
    const auto limiter = [] (const ProcessingParameters& p) -> std::int32_t { return p.limiterMode; };
    const auto highPass = [] (const ProcessingParameters& p) -> std::int32_t { return p.highPassMode; };
    const auto bandA = [] (const ProcessingParameters& p) -> std::int32_t { return p.parametricMode[0]; };
    const auto bandB = [] (const ProcessingParameters& p) -> std::int32_t { return p.parametricMode[1]; };

    // An out-of-range mode code keeps the current mode, while an in-range code is taken from the
    // file. In these cases each filter switch reads a stored 1 as FilterOff and every other value,
    // even -1 or INT_MIN, as FilterOn.
    const Case cases[] = {
        { 68, 7, compressor, CompressorMedium },  { 68, -1, compressor, CompressorMedium },
        { 68, 3, compressor, CompressorHigh },    { 68, 0, compressor, CompressorOff },
        { 72, 3, attack, AttackTight },           { 72, INT_MIN, attack, AttackTight },
        { 72, 2, attack, AttackTransparent },     { 76, -1, release, ReleaseSlow },
        { 76, 0, release, ReleaseFast },          { 184, 4, limiter, LimiterHard },
        { 184, INT_MAX, limiter, LimiterHard },   { 184, 1, limiter, LimiterSoft },
        { 0, 1, highPass, FilterOff },            { 0, 0, highPass, FilterOn },
        { 12, 5, bandA, FilterOn },               { 12, -1, bandA, FilterOn },
        { 40, INT_MIN, bandB, FilterOn },         { 40, 1, bandB, FilterOff },
    };

    for (const auto& c : cases)
    {
        auto bytes = bytesOf (pf::encode ({}));
        putInteger (bytes, c.offset, c.stored);
        const auto result = decodeBytes (bytes, current, rate);
        ASSERT_TRUE (result.wasLoaded());
        EXPECT_EQ (c.field (*result.parameters), c.loaded) << "offset " << c.offset << " stored " << c.stored;
    }
}

TEST (ParameterFile, AFileOfTheOlder184ByteLayoutTurnsTheLimiterOffAndTheSubBassToItsFloor)
{
    auto saved = distinctSet(); // limiter Dual, sub-bass 67 Hz
    auto bytes = bytesOf (pf::encode (saved));

    ProcessingParameters current;
    current.limiterMode = LimiterSoft;

    // Files of 184, 185 and 187 bytes all lack a whole limiter field at 184, so the limiter reads
    // as off. The real at 188 is missing too, so the sub-bass frequency takes its floor of 20.
    for (size_t size : { 184, 185, 187 })
    {
        const auto result = decodeBytes (Bytes (bytes.begin(), bytes.begin() + long (size)), current, rate);
        ASSERT_TRUE (result.wasLoaded()) << size;

        auto expected = saved;
        expected.limiterMode = LimiterOff;
        expected.subBassFrequency = 20.0;
        EXPECT_EQ (*result.parameters, expected) << size << " bytes";
    }

    // The limiter mode is whole from 188 bytes on; the sub-bass frequency is still cut.
    const auto result = decodeBytes (Bytes (bytes.begin(), bytes.begin() + 190), current, rate);
    ASSERT_TRUE (result.wasLoaded());
    EXPECT_EQ (result.parameters->limiterMode, LimiterDual);
    EXPECT_EQ (result.parameters->subBassFrequency, 20.0);
}

TEST (ParameterFile, CaptionIsTheNameWithoutExtensionCutToEightCodePoints)
{
    // The caption is the file name without its last extension, cut to eight code points, so
    // "my.mix.v2.mem" gives "my.mix.v". A name with no extension is only cut. The last two pairs,
    // written as UTF-8 bytes, check that the cut counts code points rather than bytes.
    const std::pair<juce::String, juce::String> cases[] = {
        { "vocal master take.mem", "vocal ma" },
        { "mix.mem", "mix" },
        { "exactly8.mem", "exactly8" },
        { "nine char.mem", "nine cha" },
        { "my.mix.v2.mem", "my.mix.v" },
        { "no extension", "no exten" },
        { juce::CharPointer_UTF8 ("\xc3\x9c" "berraschung.mem"), juce::CharPointer_UTF8 ("\xc3\x9c" "berrasc") },
        { juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5"
                                  "\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5.mem"),
          juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5"
                                  "\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5") },
    };

    for (const auto& [name, expected] : cases)
    {
        // Built with getChildFile under Documents, so only the name varies between cases.
        EXPECT_EQ (pf::caption (documents().getChildFile (name)), expected) << name;
    }
}

TEST (ParameterFile, UserFolderIsCreatedWithItsParentsUnderDocuments)
{
    const auto expected = documents().getChildFile ("Olvenic").getChildFile ("Tavrel").getChildFile ("User");
    EXPECT_EQ (pf::userFolder(), expected);
    // Documents does not exist yet in this environment, so the call below must create every level
    // of the path.
    ASSERT_FALSE (documents().exists());

    EXPECT_EQ (pf::createUserFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());

    // Calling again on an existing folder returns the same path and keeps what is inside it.
    expected.getChildFile ("kept.mem").create();
    EXPECT_EQ (pf::createUserFolder(), expected);
    EXPECT_TRUE (expected.getChildFile ("kept.mem").existsAsFile());
}

// A failed save reports why, leaves whatever was at the target as it was, and leaves no
// temporary file behind.
TEST (ParameterFile, AFailedSaveKeepsWhatWasThereAndSaysWhy)
{
    const auto folder = pf::createUserFolder();

    // A name that belongs to a folder (with a file in it, so it cannot simply be removed).
    const auto folderTarget = folder.getChildFile ("taken.mem");
    folderTarget.createDirectory();
    writeFile (folderTarget.getChildFile ("inside.txt"), { 1, 2, 3 });

    auto result = pf::save (folderTarget, distinctSet());
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "That name belongs to a folder.");
    // The file inside the folder is unchanged, so the failed save did not clear the folder to make
    // room.
    EXPECT_EQ (readFile (folderTarget.getChildFile ("inside.txt")), (Bytes { 1, 2, 3 }));

    // A "folder" that is a regular file: nothing can be created in it.
    const auto plainFile = folder.getChildFile ("plain");
    writeFile (plainFile, { 9, 9 });
    result = pf::save (plainFile.getChildFile ("x.mem"), distinctSet());
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "The folder cannot be written to.");
    EXPECT_EQ (readFile (plainFile), (Bytes { 9, 9 }));

    // Two children remain, the taken folder and the plain file; neither failed save left anything
    // else.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (ParameterFile, SavingIntoAReadOnlyFolderOrOverAReadOnlyFileKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root; the other failure tests cover this path";

    const auto folder = pf::createUserFolder();
    const auto target = folder.getChildFile ("old.mem");
    const auto old = bytesOf (pf::encode ({}));
    writeFile (target, old);

    const std::pair<juce::File, const char*> cases[] = {
        { folder, "The folder cannot be written to." },
        { target, "The existing file is read-only." },
    };

    for (const auto& [readOnly, message] : cases)
    {
        // Each case makes one thing read-only, first the folder and then the target. The flag is
        // cleared right after the save and before the checks, so reading the target and the next
        // case are not affected.
        ASSERT_TRUE (readOnly.setReadOnly (true));
        const auto result = pf::save (target, distinctSet());
        readOnly.setReadOnly (false);

        EXPECT_TRUE (result.failed()) << message;
        EXPECT_EQ (result.getErrorMessage(), message);
        EXPECT_EQ (readFile (target), old) << message;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << message;
    }
}

// A full disk, made by a file-size limit in a child process: writes past 100 bytes fail.
// The child reports on stderr; the parent checks its exit code and message.
void saveOnAFullDiskAndReport()
{
    const auto folder = pf::createUserFolder();
    const auto target = folder.getChildFile ("old.mem");
    const auto old = bytesOf (pf::encode ({}));
    writeFile (target, old);

    std::signal (SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of ending the process
    const rlimit limit { 100, 100 };
    // Soft and hard limits are both 100 bytes, below the 196 bytes a save writes, so the write
    // fails partway through.
    setrlimit (RLIMIT_FSIZE, &limit);

    const auto result = pf::save (target, distinctSet());
    const bool oldKept = readFile (target) == old;
    const bool noTemporary = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 1;

    // Prints one line for the parent to match against its expected pattern.
    std::fprintf (stderr, "%s [%s] %s %s\n", result.wasOk() ? "saved" : "failed",
                  result.getErrorMessage().toRawUTF8(), oldKept ? "old-kept" : "old-lost",
                  noTemporary ? "no-temporary" : "temporary-left");
    std::fflush (stderr);
    // _exit ends the child at once, skipping atexit handlers and gtest's teardown. The exit code
    // is 0 only when the save failed, the old bytes survived and no temporary file was left.
    _exit (result.failed() && oldKept && noTemporary ? 0 : 1);
}

TEST (ParameterFile, SavingOntoAFullDiskKeepsTheOldFileAndSaysSo)
{
    // The threadsafe style starts the child by re-running the test binary rather than by a plain
    // fork, which copes with threads already running in the parent.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (saveOnAFullDiskAndReport(), testing::ExitedWithCode (0),
                 "failed \\[The file could not be written in full; the disk may be full.\\] old-kept no-temporary");
}

} // namespace
} // namespace tavrel
