/*
 * Runs a private PulseAudio server with a null sink for one test. The constructor records any
 * PULSE_SERVER value. start then spawns the daemon inside a fresh temporary folder, points
 * PULSE_SERVER at its socket, and polls pactl until the server answers. stop kills the server,
 * restores the variable and deletes the folder; it also undoes a start that failed halfway.
 * countStreams and recordSink query the running server through pactl and parec.
 */
#include "support/PulseAudioServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawnp so that children see this process's variables, including PULSE_SERVER
// once it is set.
extern char** environ;

namespace tavrel::test
{

namespace
{
    const char* const sinkName = "tavrel_test";

    /** Starts the program with its output into the log file (or /dev/null); -1 when it cannot. */
    pid_t spawn (const std::vector<std::string>& arguments, const juce::File& output)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // A default-constructed File means no log is wanted, so the output is discarded.
        const auto path = output == juce::File() ? std::string ("/dev/null") : output.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard error is joined to standard output, so the server's complaints also land in
        // server.log.
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        std::vector<char*> argv;

        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        argv.push_back (nullptr);
        pid_t pid = -1;
        const int result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        // posix_spawnp reports failure through its result, not through pid, so any nonzero result
        // maps to -1.
        return result == 0 ? pid : -1;
    }

    bool hasEnded (pid_t pid)
    {
        int status = 0;
        // With WNOHANG this returns the pid only once the child has exited, reaping it, and
        // returns 0 while it still runs.
        return waitpid (pid, &status, WNOHANG) == pid;
    }

    void endProcess (pid_t pid, int signal)
    {
        kill (pid, signal);
        int status = 0;
        // Waiting after the signal reaps the child, so no zombie is left behind.
        waitpid (pid, &status, 0);
    }

    /** Runs a PulseAudio tool to its end; its output, or nothing when it failed. */
    std::optional<juce::String> runTool (const juce::StringArray& arguments)
    {
        juce::ChildProcess tool;

        if (! tool.start (arguments, juce::ChildProcess::wantStdOut))
            return std::nullopt;

        const auto output = tool.readAllProcessOutput();

        // The output is read to the end before waiting, so a talkative tool cannot stall on a full
        // pipe.
        if (! tool.waitForProcessToFinish (10000) || tool.getExitCode() != 0)
            return std::nullopt;

        return output;
    }
}

PulseAudioServer::PulseAudioServer()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tavrel-pulse", ""))
{
    if (const char* previous = std::getenv ("PULSE_SERVER"))
    {
        hadPulseServer = true;
        previousPulseServer = previous;
    }

    failure = start();

    // A failed start can leave a server running or PULSE_SERVER changed; stop undoes both.
    if (failure.isNotEmpty())
        stop();
}

PulseAudioServer::~PulseAudioServer()
{
    stop();
}

juce::String PulseAudioServer::start()
{
    if (! folder.createDirectory())
        return "no folder for the server";

    const auto dir = folder.getFullPathName().toStdString();
    // HOME and XDG_RUNTIME_DIR inside the private folder keep the daemon apart from any user's
    // server. Only two modules are loaded: the null sink and an unauthenticated socket.
    serverPid = spawn ({ "env", "HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "pulseaudio", "-n", "--daemonize=no",
                         "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no", "--disable-shm",
                         "-L", std::string ("module-null-sink sink_name=") + sinkName,
                         "-L", "module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1" },
                       folder.getChildFile ("server.log"));

    if (serverPid <= 0)
        return "pulseaudio cannot be started";

    // Set only after spawning, so pactl, parec and this process's own audio code all reach this
    // server.
    setenv ("PULSE_SERVER", ("unix:" + dir + "/native").c_str(), 1);

    // Ready once it answers; a server that cannot run here (or a missing one) ends by itself.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        // 200 attempts 50 ms apart, plus each pactl run, give the server at least ten seconds to
        // answer.
        if (runTool ({ "pactl", "info" }).has_value())
            return {};

        if (hasEnded (serverPid))
        {
            serverPid = -1;
            return "no PulseAudio server can run here: " + folder.getChildFile ("server.log").loadFileAsString().trim();
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return "the PulseAudio server does not answer";
}

void PulseAudioServer::stop()
{
    if (serverPid > 0)
        endProcess (serverPid, SIGKILL);

    serverPid = -1;

    if (hadPulseServer)
        setenv ("PULSE_SERVER", previousPulseServer.toRawUTF8(), 1);
    else
        unsetenv ("PULSE_SERVER");

    folder.deleteRecursively();
}

int PulseAudioServer::countStreams() const
{
    const auto streams = runTool ({ "pactl", "list", "short", "sink-inputs" });

    if (! streams.has_value())
        return -1;

    juce::StringArray lines;
    lines.addLines (*streams);
    // pactl prints one line per sink input, so no streams gives 0.
    lines.removeEmptyStrings();
    return lines.size();
}

juce::AudioBuffer<float> PulseAudioServer::recordSink (double seconds) const
{
    const auto file = folder.getChildFile ("monitor.raw");
    const pid_t recorder = spawn ({ "parec", "-d", std::string (sinkName) + ".monitor", "--format=float32le",
                                    "--rate=" + std::to_string ((int) recordingRate), "--channels=2", "--raw" },
                                  file);

    if (recorder <= 0)
        return {};

    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    // SIGINT lets parec stop after roughly the requested time; the file holds interleaved stereo
    // float32 samples.
    endProcess (recorder, SIGINT);

    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // Each frame is two floats, so 352800 bytes give 44100 frames, one second at recordingRate. A
    // trailing partial frame is dropped.
    const int frames = (int) (data.getSize() / (2 * sizeof (float)));
    juce::AudioBuffer<float> recording (1, frames);
    const auto* samples = static_cast<const float*> (data.getData());

    for (int i = 0; i < frames; ++i)
        recording.setSample (0, i, samples[2 * i]);

    return recording;
}

double shareOfWindowsAbove (const juce::AudioBuffer<float>& recording, double sampleRate, float rmsThreshold)
{
    // A window of 20 ms is 882 samples at 44.1 kHz, so a 2 s recording gives 100 windows. A
    // partial window at the end is ignored.
    const int window = (int) (sampleRate * 0.02);
    const int windows = window > 0 ? recording.getNumSamples() / window : 0;
    int above = 0;

    for (int w = 0; w < windows; ++w)
        above += recording.getRMSLevel (0, w * window, window) > rmsThreshold ? 1 : 0;

    // An empty recording, or a rate below 50 Hz where the window rounds down to 0 samples, gives
    // 0.
    return windows > 0 ? (double) above / windows : 0.0;
}

} // namespace tavrel::test
