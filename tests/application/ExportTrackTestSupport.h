#pragma once

#include "application/overlays/ExportTrack.h"
#include "jobs/ExportTestSupport.h"
#include "support/FakePlatform.h"
#include "support/MessageLoop.h"
#include "support/ParameterSets.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

// The export dialog on its own, without the main window: a fixture that opens it on a track in
// the test's home, with the platform faked, and a dialog whose runs can be held at their start.

namespace tavrel::test
{

/** An export dialog whose runs wait at their start until the gate opens. The gate belongs to
    the test, which opens it before the dialog goes: the destructor waits for the run. */
class GatedExportTrack final : public ExportTrack
{
public:
    explicit GatedExportTrack (const std::atomic<bool>& gateToWaitFor) : gate (gateToWaitFor) {}

    /** The run is this class's code: it has to end while this class is still whole, before
        the base's destructor would wait for it. */
    ~GatedExportTrack() override { stopAndWait(); }

protected:
    void run() override
    {
        while (! gate.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ExportTrack::run();
    }

private:
    const std::atomic<bool>& gate;
};

class ExportDialogTest : public testing::Test
{
protected:
    static constexpr double trackRate = 44100.0;

    void SetUp() override
    {
        track = makeTrack ("track.wav", 3 * 1024 + 500);
    }

    /** A stereo noise track in the home's Music folder. */
    juce::File makeTrack (const juce::String& name, int length, float amplitude = 0.5f)
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music");
        folder.createDirectory();
        juce::AudioBuffer<float> samples (2, length);

        for (int c = 0; c < 2; ++c)
            load (samples, c, makeNoise (length, 21u + (unsigned) c, amplitude), 0, length);

        return writeTrack (folder.getChildFile (name), samples, trackRate);
    }

    /** Every stage on and driven hard (the compressor high, the limiter pushed), so state one
        run leaves in the chain would show in the next. */
    static ProcessingParameters hardDriven()
    {
        auto p = everyStageOn();
        p.compressorMode = CompressorHigh;
        p.masterVolume = 9.0;
        return p;
    }

    /** What the main component's export action does: prepare, then open. */
    void open (ExportTrack& dialog, const juce::File& file, double rate = trackRate,
               const ProcessingParameters& parameters = hardDriven())
    {
        dialog.setBounds (0, 0, 1000, 767);
        dialog.prepareExport (parameters, file, rate, MemoryA, parameters.compressorMode);
        dialog.begin();
    }

    template <typename ComponentType>
    static ComponentType& child (ExportTrack& dialog, const juce::String& id)
    {
        auto* found = dynamic_cast<ComponentType*> (dialog.findChildWithID (id));
        jassert (found != nullptr);
        return *found;
    }

    static juce::TextButton& button (ExportTrack& dialog, const juce::String& id) { return child<juce::TextButton> (dialog, id); }
    static juce::Label& label (ExportTrack& dialog, const juce::String& id) { return child<juce::Label> (dialog, id); }
    static juce::ComboBox& box (ExportTrack& dialog, const juce::String& id) { return child<juce::ComboBox> (dialog, id); }
    static juce::TextEditor& editor (ExportTrack& dialog) { return child<juce::TextEditor> (dialog, "fileNameEditor"); }

    static void click (ExportTrack& dialog, const juce::String& id) { button (dialog, id).onClick(); }

    /** Types a name: the editor announces the change later, through the message loop. */
    static void type (ExportTrack& dialog, const juce::String& name)
    {
        editor (dialog).setText (name, true);
        EXPECT_TRUE (deliverPendingMessages());
    }

    /** Everything queued delivered and a few ticks of the dialog's timer, so whatever the
        dialog would still show by itself (an outcome, an announced change) is shown now. */
    static void settle (ExportTrack& dialog)
    {
        EXPECT_TRUE (deliverPendingMessages());
        tick (dialog, 3);
    }

    static std::set<juce::String> shownChildren (ExportTrack& dialog)
    {
        std::set<juce::String> shown;

        for (auto* c : dialog.getChildren())
            if (c->isVisible())
                shown.insert (c->getComponentID());

        return shown;
    }

    static bool waitForScreen (ExportTrack& dialog, ExportTrack::Screen screen, int timeoutMs = patienceMs)
    {
        return runMessageLoopUntil ([&] { return dialog.getScreen() == screen && ! dialog.isThreadRunning(); }, timeoutMs);
    }

    static juce::File documents()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    FakePlatform platform;
    juce::File track;
};

} // namespace tavrel::test
