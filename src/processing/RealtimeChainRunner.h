#pragma once

#include "processing/Ballistics.h"
#include "processing/LoudnessMeter.h"
#include "processing/ProcessingChain.h"

#include <atomic>
#include <mutex>

// The work of the audio callback after the transport: the chain (unless bypassed), the level,
// gain-reduction and clip meters, and the loudness meter, on the device's blocks.
//
// Threads. The message thread prepares (prepare(), under a PreparationGuard) and reads the
// meters; the audio thread calls renderBlock(). The guard is a mutex that the audio thread
// only ever tries: a block that finds it taken, or that arrives before the first
// preparation, goes out as silence and leaves the meters alone. The message thread can hold
// the guard across a whole track load (from the transport's new source to the prepared chain);
// stop the transport before taking it: AudioTransportSource::stop() waits for the audio thread
// to render a stopped block, which it cannot do while the guard is held.
// Everything else the two threads share is atomic: the meter values below, the clip
// indicators, the loudness readouts and reset request, and the stages' parameters.
//
// Blocks may be longer than the prepared block size: they are processed in pieces of that
// size, so the oversamplers never run past their buffers. Nothing allocates per block.

namespace tavrel
{

class RealtimeChainRunner
{
public:
    static constexpr int numMeterChannels = 2; // index 0 left, 1 right

    RealtimeChainRunner();

    //==============================================================================
    // Message thread

    /** While one exists the audio thread renders silence and touches no processor. */
    class PreparationGuard
    {
    public:
        explicit PreparationGuard (RealtimeChainRunner& r) : lock (r.preparationMutex) {}

    private:
        std::unique_lock<std::mutex> lock;
    };

    /** Prepares the loudness meter, the chain and the meters for the device's rate and block
        size, and clears the clip indicators. The caller holds the guard. */
    void prepare (const PreparationGuard&, const ProcessingParameters& parameters,
                  double deviceSampleRate, int samplesPerBlockExpected);

    /** The same, taking the guard for just this call. */
    void prepare (const ProcessingParameters& parameters, double deviceSampleRate, int samplesPerBlockExpected);

    /** What every parameter change ends with: the loudness measurement starts again and the
        clip indicators go out. */
    void restartMeasurements() noexcept;

    /** The loudness readouts back to the floor at once, where a preparation only asks the next
        block to reset them: for when no device renders blocks any more (it was lost). */
    void resetLoudnessNow (const PreparationGuard&) noexcept;

    /** The chain, for the controls' direct writes (atomics, setters and filter coefficients
        only; preparation goes through prepare()). */
    ProcessingChain& getChain() noexcept { return chain; }
    LoudnessMeter& getLoudnessMeter() noexcept { return loudnessMeter; }
    bool isPrepared() const noexcept { return prepared.load (std::memory_order_acquire); }

    /** A limiter gain as the meters show it: decibels of reduction, 0 to 100 (single precision). */
    static double gainReductionDb (double gain) noexcept;

    //==============================================================================
    // Audio thread

    /** Renders one device block: pullSource (the transport) fills it, then the chain and the
        meters run, unless a preparation is under way or none has happened yet. */
    template <typename PullSource>
    void renderBlock (const juce::AudioSourceChannelInfo& block, PullSource&& pullSource,
                      AudioProcessingMemory activeMemory, CompressorMode compressorMode) noexcept
    {
        std::unique_lock<std::mutex> lock (preparationMutex, std::try_to_lock);

        if (! lock.owns_lock() || ! prepared.load (std::memory_order_relaxed))
        {
            block.clearActiveBufferRegion();
            return;
        }

        pullSource (block);
        processPulledBlock (block, activeMemory, compressorMode);
    }

    //==============================================================================
    // Meter values: written once per block by the audio thread, read by the UI at any time
    // (values of two consecutive blocks may be seen side by side).
    std::atomic<double> peakDb[numMeterChannels];
    std::atomic<double> rmsDb[numMeterChannels];
    std::atomic<double> softGainReductionDb[numMeterChannels];
    std::atomic<double> hardGainReductionDb[numMeterChannels];
    std::atomic<double> peakHoldMeterValue[numMeterChannels];
    std::atomic<double> peakMeterValue[numMeterChannels];
    std::atomic<double> rmsMeterValue[numMeterChannels];
    std::atomic<double> softGainReductionMeterValue[numMeterChannels];
    std::atomic<double> hardGainReductionMeterValue[numMeterChannels];
    std::atomic<bool> clipIndicator[numMeterChannels]; // set per block, cleared by the message thread

private:
    void processPulledBlock (const juce::AudioSourceChannelInfo& block, AudioProcessingMemory activeMemory,
                             CompressorMode compressorMode) noexcept;
    void processChainInPieces (const juce::AudioSourceChannelInfo& block, CompressorMode compressorMode) noexcept;
    void updateMeters (const juce::AudioSourceChannelInfo& block) noexcept;
    void updateChannelMeters (const juce::AudioSourceChannelInfo& block, int channel) noexcept;
    void resetMeters (double deviceSampleRate) noexcept;
    void restBlockFigures (int channel) noexcept;
    void publishMeterValues (int channel) noexcept;

    std::mutex preparationMutex;
    std::atomic<bool> prepared { false };

    ProcessingChain chain;
    LoudnessMeter loudnessMeter;

    // Audio-thread state (written by prepare() only under the guard).
    Ballistics peakHoldMeter[numMeterChannels];
    Ballistics peakMeter[numMeterChannels];
    Ballistics rmsMeter[numMeterChannels];
    Ballistics softGainReductionMeter[numMeterChannels];
    Ballistics hardGainReductionMeter[numMeterChannels];
    double blockSoftGainMin[numMeterChannels] { 1.0, 1.0 }; // the limiter's minima over the last
    double blockHardGainMin[numMeterChannels] { 1.0, 1.0 }; // processed device block

    JUCE_DECLARE_NON_COPYABLE (RealtimeChainRunner)
};

} // namespace tavrel
