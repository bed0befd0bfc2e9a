// The main window's 16 ms timer: the texts it writes and when, the seek bar, the meter pixels,
// and the audio-device check that adopts a new device, rate or block size and prepares the
// chain for it.

#include "support/FakePlatform.h"
#include "support/MainComponentHarness.h"

#include <cmath>
#include <limits>

namespace tavrel
{
namespace
{

using test::MainComponentHarness;

// A quiet NaN is fed to the text, seek-bar and meter conversions so each can be checked to fall
// back to a plain value instead of passing NaN on.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST (MainWindowTexts, TimeLabel)
{
    // The expected texts show minutes, seconds and milliseconds cut off rather than rounded:
    // 59.9999 s gives 00:59:999, not 01:00:000. 187.25 s splits into 3 min, 7 s and 250 ms.
    // Minutes are not wrapped into hours, so 36000.001 s reads 600:00:001. Negative and NaN inputs
    // give all zeros.
    const struct { double seconds; const char* text; } rows[] = {
        { 0.0, "00:00:000" },
        { 187.25, "03:07:250" },
        { 59.9999, "00:59:999" },
        { 3600.0 + 65.0, "61:05:000" },     // minutes go on past an hour
        { 10.0 * 3600.0 + 0.001, "600:00:001" },
        { -1.0, "00:00:000" },
        { nan, "00:00:000" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (MainContentComponent::timeText (row.seconds), row.text) << row.seconds;
}

TEST (MainWindowTexts, SeekBarPosition)
{
    // The position is the whole seconds over the length. For example, 10.7 s of 100 s gives 10 /
    // 100 = 0.1, and 3665.4 s of 7200 s gives 3665 / 7200. Positions past the end are held at 1. A
    // length of zero or less, or a NaN on either side, gives 0.
    const struct { double seconds, length, position; } rows[] = {
        { 0.0, -1.0, 0.0 },          // no track
        { 12.0, 0.0, 0.0 },          // a zero-length track never divides by zero
        { 0.0, 0.0, 0.0 },
        { 10.7, 100.0, 0.1 },        // whole seconds
        { 3665.4, 7200.0, 3665.0 / 7200.0 },
        { 7300.0, 7200.0, 1.0 },
        { nan, 100.0, 0.0 },
        { 5.0, nan, 0.0 },
    };

    for (const auto& row : rows)
    {
        const double position = MainContentComponent::seekBarPosition (row.seconds, row.length);
        // Each row is first checked for NaN on its own, so a NaN result is reported as a NaN.
        EXPECT_FALSE (std::isnan (position));
        EXPECT_DOUBLE_EQ (position, row.position) << row.seconds << " of " << row.length;
    }
}

TEST (MainWindowTexts, ReadoutsAndDevice)
{
    // Readouts keep one decimal and round half away from zero. For example, -14.26 becomes -14.3.
    // The sign survives rounding to zero, so -0.04 shows as "-0.0".
    const struct { double value; const char* text; } readouts[] = {
        { -80.0, "-80.0" }, { -14.26, "-14.3" }, { -0.04, "-0.0" }, { 0.3, "0.3" }, { 12.0, "12.0" },
    };

    for (const auto& row : readouts)
        EXPECT_EQ (MainContentComponent::readoutText (row.value), row.text);

    // Rates are shown in kHz with a trailing ".0" dropped: 48000 gives "48 kHz", while 44100 gives
    // "44.1 kHz" and 176400 gives "176.4 kHz".
    const struct { double rate; const char* text; } devices[] = {
        { 44100.0, "Audio Device: Out, 44.1 kHz" }, { 48000.0, "Audio Device: Out, 48 kHz" },
        { 88200.0, "Audio Device: Out, 88.2 kHz" }, { 176400.0, "Audio Device: Out, 176.4 kHz" },
    };

    for (const auto& row : devices)
        EXPECT_EQ (MainContentComponent::deviceText ("Out", row.rate), row.text);
}

// Members are built in declaration order. The fake platform therefore exists before the harness
// builds the component, and it outlives the harness on destruction.
struct TimerTest : testing::Test
{
    juce::String text (const juce::String& id) { return h.find<juce::Label> (id).getText(); }

    test::FakePlatform platform;
    MainComponentHarness h;
};

TEST_F (TimerTest, TheFirstTickWritesEveryTextThenEachOnItsOwnPeriod)
{
    // Before any tick the labels still hold their construction texts: no device name, and "---"
    // for the readouts.
    EXPECT_EQ (text ("deviceLabel"), "");
    EXPECT_EQ (text ("shortTermLoudnessLabel"), "---");
    EXPECT_EQ (text ("truePeakLabel"), "---");

    // The first tick writes every text at once. The readouts show the loudness meter's -80 floor
    // because no audio has been rendered.
    h.tick();
    EXPECT_EQ (text ("deviceLabel"), "Audio Device: Virtual Output, 44.1 kHz");
    EXPECT_EQ (text ("shortTermLoudnessLabel"), "-80.0") << "the loudness meter's floor, before any audio";
    EXPECT_EQ (text ("truePeakLabel"), "-80.0");
    EXPECT_EQ (text ("timeLabel"), "00:00:000");

    auto& loudness = h.component().getChainRunner().getLoudnessMeter();
    // The meter values are written directly. Ticks 2 to 6 leave the readouts alone, and tick 7
    // writes them: the readouts are refreshed every 6th tick, counted from the first.
    loudness.shortTermLoudness = -14.26;
    loudness.maxTruePeak = -0.04;
    h.tick (5);
    EXPECT_EQ (text ("shortTermLoudnessLabel"), "-80.0") << "readouts every 6th tick";

    h.tick();
    EXPECT_EQ (text ("shortTermLoudnessLabel"), "-14.3");
    EXPECT_EQ (text ("truePeakLabel"), "-0.0");
}

TEST_F (TimerTest, CountersBelongToEachComponent)
{
    // The first component is moved two ticks along. A counter shared between components would then
    // put the second component's first tick off the device check.
    h.tick (2);

    MainComponentHarness another;
    another.tick();
    EXPECT_EQ (another.find<juce::Label> ("deviceLabel").getText(), "Audio Device: Virtual Output, 44.1 kHz")
        << "its first tick checks the device, whatever the first component's count";
}

TEST_F (TimerTest, TheSeekBarIsLeftAloneWhileDragged)
{
    auto& seekBar = h.find<juce::Slider> ("seekBar");
    // The value 0.5 is set without notification, so only the timer can move it back. With no track
    // loaded, the timer writes 0.
    seekBar.setValue (0.5, juce::dontSendNotification);
    h.tick();
    EXPECT_EQ (seekBar.getValue(), 0.0) << "no track: the position is 0";

    // While a drag is active, ticks leave the bar's value alone. The time label is still written.
    seekBar.onDragStart();
    seekBar.setValue (0.5, juce::dontSendNotification);
    h.tick (4);
    EXPECT_EQ (seekBar.getValue(), 0.5);
    EXPECT_EQ (text ("timeLabel"), "00:00:000") << "the time keeps following the transport";

    // Once the drag has ended, the next tick takes the bar over again.
    seekBar.onDragEnd();
    h.tick();
    EXPECT_EQ (seekBar.getValue(), 0.0);
}

TEST_F (TimerTest, MeterPixelsFromTheMeterValuesAndKnobs)
{
    auto& runner = h.component().getChainRunner();
    // The expectations fit 6 pixels per decibel: -3 dB of peak hold gives 18 px, a 4 dB reduction
    // hold gives 24 px, and the -4.3 dB threshold gives 25.8 px, cut to 25. NaN, minus infinity
    // and a 60 dB reduction all end at 300 px. A 0.1 dB reduction (0.6 px) is raised to 2 px.
    runner.peakHoldMeterValue[0] = -3.0;
    runner.peakMeterValue[1] = nan;
    runner.rmsMeterValue[1] = -std::numeric_limits<double>::infinity();
    runner.softGainReductionDb[0] = 0.1;
    runner.softGainReductionMeterValue[0] = 4.0;
    runner.hardGainReductionDb[1] = 60.0;
    // The threshold knob is set before the tick, so the threshold pixels come from the knob's
    // value.
    h.setSliderValue ("softThresholdSlider", -4.3);
    h.tick();

    const auto& p = h.component().getMeterPixels();
    EXPECT_EQ (p.peakHold[0], 18);
    EXPECT_EQ (p.peakHold[1], 300);
    EXPECT_EQ (p.peak[1], 300);
    EXPECT_EQ (p.rms[1], 300);
    EXPECT_EQ (p.softGainReduction[0], 2) << "never shorter than the marker";
    EXPECT_EQ (p.softGainReductionHold[0], 24);
    EXPECT_EQ (p.hardGainReduction[1], 300);
    EXPECT_EQ (p.softThreshold, 25) << "-4.3 dB, truncated";
    EXPECT_EQ (p.hardCeiling, 6);
}

//==============================================================================
// The device check: every 60th tick, starting with the first.

TEST_F (TimerTest, AnUnchangedDeviceIsNotAdopted)
{
    auto& runner = h.component().getChainRunner();
    // The check compares the open device with the rate, block size and name the constructor
    // recorded. Since they are equal, the chain is not prepared.
    h.tickThroughDeviceCheck();
    EXPECT_FALSE (runner.isPrepared()) << "the constructor's facts equal the device's";
    EXPECT_EQ (h.component().getDeviceSampleRate(), 44100.0);
}

TEST_F (TimerTest, ANewRateOrBlockSizeIsAdoptedAndPreparesTheChain)
{
    auto& component = h.component();
    auto& runner = component.getChainRunner();
    // This tick uses up the check at tick one, so the changed setup is only seen at the following
    // check.
    h.tick();

    // An empty string means the device manager accepted the setup.
    ASSERT_EQ (h.setDeviceSetup (96000.0), "");
    // A clip indicator is lit beforehand, so a preparation shows up as the indicator going out.
    runner.clipIndicator[0] = true;
    h.tickThroughDeviceCheck();
    EXPECT_EQ (component.getDeviceSampleRate(), 96000.0);
    ASSERT_TRUE (runner.isPrepared());
    EXPECT_EQ (runner.getChain().getSampleRate(), 96000.0);
    EXPECT_EQ (runner.getChain().getMaximumBlockSize(), 512);
    EXPECT_FALSE (runner.clipIndicator[0].load()) << "a preparation puts the clip indicators out";
    EXPECT_EQ (text ("deviceLabel"), "Audio Device: Virtual Output, 96 kHz");

    // This second change alters only the block size, to 256.
    ASSERT_EQ (h.setDeviceSetup (0.0, 256), "");
    runner.clipIndicator[0] = true;
    h.tickThroughDeviceCheck();
    EXPECT_EQ (component.getDeviceBlockSize(), 256);
    EXPECT_EQ (runner.getChain().getMaximumBlockSize(), 256) << "a new block size alone prepares again";
    EXPECT_FALSE (runner.clipIndicator[0].load());

    // A third check with nothing changed prepares nothing, so the lit indicator stays on.
    runner.clipIndicator[0] = true;
    h.tickThroughDeviceCheck();
    EXPECT_TRUE (runner.clipIndicator[0].load()) << "nothing changed: nothing prepared";
}

TEST_F (TimerTest, ALowerRateBringsBandsAboveItsNyquistFrequencyDown)
{
    auto& component = h.component();
    auto& parameters = component.getParameterState();
    ASSERT_EQ (h.setDeviceSetup (96000.0), "");
    // The tick adopts 96 kHz before the band frequencies are written straight into the parameter
    // state.
    h.tick();

    // At 44.1 kHz, half the rate is 22050 Hz. The 30 kHz band is brought down to exactly that
    // value. Its label shows "22.1 kHz" because labels keep one decimal.
    parameters.parametricFrequency[0] = 30000.0;
    parameters.parametricFrequency[1] = 22050.0; // exactly half the new rate: unchanged
    ASSERT_EQ (h.setDeviceSetup (44100.0), "");
    h.tickThroughDeviceCheck();

    EXPECT_EQ (parameters.parametricFrequency[0], 22050.0) << "not snapped to the 100 Hz steps";
    EXPECT_EQ (parameters.parametricFrequency[1], 22050.0);
    EXPECT_EQ (text ("parametricFrequencyLabel[0]"), "22.1 kHz");
    // Band 1's stored value was never changed by the check, so its label is not rewritten and
    // still shows its earlier text.
    EXPECT_EQ (text ("parametricFrequencyLabel[1]"), "8.5 kHz") << "an unchanged band keeps its label";
    EXPECT_EQ (component.currentParameters().parametricFrequency[0], 22050.0) << "the chain is prepared with it";
}

/** A second device type, so the device name can change while the rate stays. */
class OtherOutputType final : public juce::AudioIODeviceType
{
public:
    // The device type is output-only, with one output device. It has no input devices, and it
    // creates a paced-off virtual device for an empty name or "Other Output", and nothing for any
    // other name.
    OtherOutputType() : juce::AudioIODeviceType ("Other") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Other Output");
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override { return asInput ? -1 : 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName.isEmpty() || outputName == "Other Output"
                   ? new VirtualAudioDevice ("Other Output", MainComponentHarness::unpacedDevice())
                   : nullptr;
    }
};

TEST_F (TimerTest, AnotherDeviceAtTheSameRateIsAdoptedToo)
{
    auto& component = h.component();
    h.tick();

    // Closed first: the manager pauses 1.5 s when it switches types with a device open.
    component.deviceManager.addAudioDeviceType (std::make_unique<OtherOutputType>());
    component.deviceManager.closeAudioDevice();
    component.deviceManager.setCurrentAudioDeviceType ("Other", true);
    ASSERT_NE (component.deviceManager.getCurrentAudioDevice(), nullptr);
    // The rate stays at 44.1 kHz, so only the changed device name can lead this check to adopt and
    // prepare.
    h.tickThroughDeviceCheck();

    EXPECT_EQ (component.getDeviceName(), "Other Output");
    EXPECT_TRUE (component.getChainRunner().isPrepared());
    EXPECT_EQ (text ("deviceLabel"), "Audio Device: Other Output, 44.1 kHz");
}

TEST (MainWindowDevice, WithoutADeviceTheWindowRunsOnTheFallbacksAndAdoptsOneThatAppears)
{
    test::FakePlatform platform;
    auto failing = MainComponentHarness::unpacedDevice();
    failing.failToOpen = true;
    // The virtual device is set to fail on open, so the window is built with no device.
    MainComponentHarness h (failing);
    auto& component = h.component();
    auto& manager = component.deviceManager;

    // The test is skipped if the manager opened another device anyway, since the fallback path
    // would then not run.
    if (manager.getCurrentAudioDevice() != nullptr)
        GTEST_SKIP() << "this machine has a sound card";

    EXPECT_EQ (component.getDeviceName(), "");
    EXPECT_EQ (component.getDeviceSampleRate(), 44100.0);
    // With no device, the check writes an empty name with the fallback rate and prepares nothing.
    h.tickThroughDeviceCheck();
    EXPECT_EQ (h.find<juce::Label> ("deviceLabel").getText(), "Audio Device: , 44.1 kHz");
    EXPECT_FALSE (component.getChainRunner().isPrepared());

    // The device becomes available later (here: a type that opens replaces the failing one).
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == VirtualAudioDeviceType::typeName)
        {
            // Removing the type changes the array being iterated, so the loop must stop straight
            // after it.
            manager.removeAudioDeviceType (type);
            break;
        }

    manager.addAudioDeviceType (std::make_unique<VirtualAudioDeviceType> (MainComponentHarness::unpacedDevice()));
    manager.setCurrentAudioDeviceType (VirtualAudioDeviceType::typeName, true); // when another type was current
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = VirtualAudioDeviceType::deviceName;
    setup.sampleRate = 48000.0; // not the fallback rate, so the adoption shows
    manager.setAudioDeviceSetup (setup, true);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

    h.tickThroughDeviceCheck();
    EXPECT_EQ (component.getDeviceName(), VirtualAudioDeviceType::deviceName);
    EXPECT_EQ (component.getDeviceSampleRate(), 48000.0);
    EXPECT_TRUE (component.getChainRunner().isPrepared());
    EXPECT_EQ (component.getChainRunner().getChain().getSampleRate(), 48000.0);
    EXPECT_EQ (h.find<juce::Label> ("deviceLabel").getText(), "Audio Device: Virtual Output, 48 kHz");

    // Two rendered blocks show the newly adopted device calls the component's audio callback.
    h.renderBlocks (2); // the device reaches the component's callback
    EXPECT_EQ (h.device()->getNumBlocksRendered(), 2);
}

} // namespace
} // namespace tavrel
