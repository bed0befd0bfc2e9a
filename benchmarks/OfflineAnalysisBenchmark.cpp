#include "BenchmarkSupport.h"
#include "jobs/TrackAnalysis.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

// The offline analysis from file to readouts, as its job thread runs it (one core, flush-to-
// zero), with every stage of the chain on; "realTime" is how many seconds of track one second
// of analysis measures. The three-minute case also times ffmpeg's EBU R128 scanner with true
// peak ("ffmpeg -af ebur128=peak=true") on the same file in the same run: "ffmpegRealTime" is
// its speed and "speedRelativeToFfmpeg" ours divided by it. ffmpeg measures the file as it is,
// which the analysis does in bypass: "bypassRealTime" is that speed, and the label shows both
// bypass readings side by side.

namespace
{

using Clock = std::chrono::steady_clock;
constexpr double rate = 44100.0;

/** Seeded music-like material at 120 beats a minute: a kick, a bass line, a pad of four
    detuned voices spread in stereo, off-beat hi-hats of filtered noise, and a melody whose
    level changes by section. */
class Music
{
public:
    float sample (int channel, int n)
    {
        const double t = n / rate;
        const double beat = t * 2.0;
        const double beatPhase = beat - std::floor (beat);
        const int bar = (int) (beat / 4.0);
        const double twoPi = juce::MathConstants<double>::twoPi;

        static constexpr double roots[] = { 55.0, 43.65, 49.0, 41.2 };
        const double root = roots[bar % 4];

        const double kick = std::sin (twoPi * (50.0 * beatPhase / 2.0 + 40.0 * (1.0 - std::exp (-beatPhase * 30.0)) / 30.0))
                            * std::exp (-beatPhase * 8.0);
        const double bass = std::tanh (2.0 * std::sin (twoPi * root * t)) * (0.6 + 0.4 * std::exp (-beatPhase * 4.0));

        double pad = 0.0;
        for (int voice = 0; voice < 4; ++voice)
        {
            const double ratio = voice == 0 ? 4.0 : voice == 1 ? 5.0 : voice == 2 ? 6.0 : 8.0;
            const double detune = 1.0 + (channel == 0 ? 0.002 : -0.002) * (voice + 1);
            pad += std::sin (twoPi * root * ratio * detune * t);
        }

        const double hatPhase = beatPhase < 0.5 ? beatPhase + 0.5 : beatPhase - 0.5;
        hatState[channel] = 0.3 * hatState[channel] + (random.nextFloat() * 2.0f - 1.0f); // a crude high-pass
        const double hat = (random.nextFloat() * 2.0f - 1.0f - 0.3 * hatState[channel]) * std::exp (-hatPhase * 40.0);

        const int section = bar / 8;
        const double melody = std::sin (twoPi * root * 16.0 * (1.0 + (section % 3) * 0.25) * t)
                              * std::exp (-std::fmod (beat, 1.0) * 3.0) * (section % 2 == 0 ? 0.5 : 1.0);

        return (float) (0.30 * kick + 0.22 * bass + 0.05 * pad + 0.05 * hat + 0.12 * melody * (channel == 0 ? 0.8 : 1.2));
    }

private:
    juce::Random random { 1234 };
    double hatState[2] {};
};

/** A 24-bit stereo WAV of musicSeconds of music followed by silenceSeconds of digital silence. */
juce::File writeTrack (double musicSeconds, double silenceSeconds)
{
    const auto file = juce::File::createTempFile (".wav");
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), rate, 2, 24, {}, 0));

    Music music;
    const int musicLength = (int) (musicSeconds * rate), total = musicLength + (int) (silenceSeconds * rate);
    juce::AudioBuffer<float> block (2, 65536);

    for (int start = 0; start < total; start += block.getNumSamples())
    {
        const int n = std::min (block.getNumSamples(), total - start);

        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, start + i < musicLength ? music.sample (c, start + i) : 0.0f);

        writer->writeFromAudioSampleBuffer (block, 0, n);
    }

    return file;
}

/** One analysis, as the job thread runs it; returns its wall-clock seconds. */
double analyse (tavrel::TrackAnalysis& analysis, const juce::File& file, bool flushToZero,
                tavrel::AudioProcessingMemory activeMemory = tavrel::MemoryA)
{
    const auto start = Clock::now();
    const juce::ScopedNoDenormals noDenormals;

    if (! flushToZero)
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);

    const auto p = tavrel::test::everyStageOn();
    analysis.prepare (p, file, rate, activeMemory, p.compressorMode);
    tavrel::JobRun job;
    job.resetForNewRun();

    if (analysis.run (job).kind != tavrel::JobOutcome::Kind::completed)
        return -1.0;

    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** ffmpeg's EBU R128 scanner with true peak on the file, on one thread; returns its wall-clock
    seconds and its summary lines. */
double timeFfmpeg (const juce::File& file, juce::String& summary)
{
    juce::ChildProcess ffmpeg;
    const auto start = Clock::now();

    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-threads", "1",
                                            "-filter_threads", "1", "-i", file.getFullPathName(),
                                            "-af", "ebur128=peak=true", "-f", "null", "-" },
                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1.0;

    const auto output = ffmpeg.readAllProcessOutput();
    ffmpeg.waitForProcessToFinish (60000);
    const double seconds = std::chrono::duration<double> (Clock::now() - start).count();

    const auto tail = output.fromLastOccurrenceOf ("Summary:", false, false);
    summary = juce::StringArray::fromLines (tail).joinIntoString (" ").trim();

    while (summary.contains ("  "))
        summary = summary.replace ("  ", " ");

    return ffmpeg.getExitCode() == 0 ? seconds : -1.0;
}

} // namespace

static void BM_OfflineAnalysisThreeMinuteTrackAgainstFfmpeg (benchmark::State& state)
{
    constexpr double trackSeconds = 180.0;
    static const struct TemporaryTrack
    {
        ~TemporaryTrack() { file.deleteFile(); }
        juce::File file;
    } track { writeTrack (trackSeconds - 20.0, 20.0) };
    const auto& file = track.file;

    tavrel::TrackAnalysis analysis;
    double ours = 0.0, theirs = 0.0;
    juce::String ffmpegSummary;

    for (auto _ : state)
    {
        const double seconds = analyse (analysis, file, true);
        state.PauseTiming();

        const double ffmpegSeconds = timeFfmpeg (file, ffmpegSummary);

        if (seconds < 0.0 || ffmpegSeconds < 0.0)
        {
            state.SkipWithError ("the analysis or ffmpeg failed");
            break;
        }

        ours += seconds;
        theirs += ffmpegSeconds;
        state.ResumeTiming();
    }

    const double iterations = (double) state.iterations();
    state.counters["realTime"] = trackSeconds * iterations / ours;
    state.counters["ffmpegRealTime"] = trackSeconds * iterations / theirs;
    state.counters["speedRelativeToFfmpeg"] = theirs / ours;
    state.counters["bypassRealTime"] = trackSeconds / analyse (analysis, file, true, tavrel::Bypass);

    const auto& bypass = analysis.getResults();
    state.SetLabel (("bypass I: " + juce::String (bypass.integratedLoudness, 1) + " LUFS, true peak: "
                     + juce::String (bypass.maxTruePeak, 1) + " dBTP; ffmpeg " + ffmpegSummary).toStdString());
}
BENCHMARK (BM_OfflineAnalysisThreeMinuteTrackAgainstFfmpeg)->Unit (benchmark::kSecond)->Iterations (3)->UseRealTime();

// What a track's digital silence costs: 2 s of music followed by 20 s of silence (the chain's
// filters decay into denormal numbers there), against 22 s of music, with and without
// flush-to-zero.
static void BM_OfflineAnalysisOfASilentEnding (benchmark::State& state)
{
    const bool silentEnding = state.range (0) != 0;
    const bool flushToZero = state.range (1) != 0;
    const auto file = silentEnding ? writeTrack (2.0, 20.0) : writeTrack (22.0, 0.0);
    tavrel::TrackAnalysis analysis;

    for (auto _ : state)
        benchmark::DoNotOptimize (analyse (analysis, file, flushToZero));

    state.counters["realTime"] = benchmark::Counter (22.0, benchmark::Counter::kIsIterationInvariantRate);
    file.deleteFile();
}
BENCHMARK (BM_OfflineAnalysisOfASilentEnding)->ArgNames ({ "silentEnding", "flushToZero" })
    ->Args ({ 0, 1 })->Args ({ 1, 1 })->Args ({ 1, 0 })->Unit (benchmark::kMillisecond)->Iterations (3);
