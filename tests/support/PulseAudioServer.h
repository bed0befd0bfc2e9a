#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <sys/types.h>

// A PulseAudio server of the test's own, as a desktop has one: a null sink that plays in real
// time into nothing, on a socket in a temporary folder. While it runs, PULSE_SERVER points this
// process (and the tools it starts) at it, so ALSA's "default" device reaches it through the
// PulseAudio plugin. Stopped by its process id when the object goes.
//
//     test::PulseAudioServer server;
//     if (! server.isRunning()) GTEST_SKIP() << server.whyNot();
//     server.countStreams();                 // the streams playing into the sink
//     auto heard = server.recordSink (2.0);  // what reached the sink, from its monitor

namespace tavrel::test
{

class PulseAudioServer
{
public:
    static constexpr double recordingRate = 44100.0;

    PulseAudioServer();
    ~PulseAudioServer();

    bool isRunning() const noexcept { return serverPid > 0; }
    const juce::String& whyNot() const noexcept { return failure; }

    /** The streams playing into the server's sink; -1 when the server cannot be asked. */
    int countStreams() const;

    /** What the sink played for about that long, as the server's monitor of it gives it: the
        left channel, at recordingRate. */
    juce::AudioBuffer<float> recordSink (double seconds) const;

private:
    juce::String start(); // what went wrong, or empty
    void stop();

    const juce::File folder;
    pid_t serverPid = -1;
    juce::String failure;
    juce::String previousPulseServer;
    bool hadPulseServer = false;

    JUCE_DECLARE_NON_COPYABLE (PulseAudioServer)
};

/** The share (0 to 1) of the recording's 20 ms windows whose level is above the threshold. */
double shareOfWindowsAbove (const juce::AudioBuffer<float>& recording, double sampleRate, float rmsThreshold);

} // namespace tavrel::test
