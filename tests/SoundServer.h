// A PulseAudio daemon of a test's own with one null sink, and a recording of what that sink plays.
#pragma once
#include "DesktopProcesses.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <vector>

// No configuration files (-n), no system-wide state: its socket, cookie and runtime files live in
// a folder of its own, it loads only the modules named here and stays up however long it idles.
class PrivateSoundServer {
public:
    static constexpr const char* kSink = "vyrnox-test";
    static constexpr int kStartMs = 20000;

    static bool toolsInstalled()
    {
        for (const char* tool : {"pulseaudio", "pactl", "parec"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return false;
        return true;
    }

    // False when the daemon did not start or take clients; why is in errors().
    bool start()
    {
        if (!dir_.isValid() || !QDir(dir_.path()).mkdir("runtime"))
            return false;
        QFile::setPermissions(dir_.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        daemon.setProcessEnvironment(environment());
        daemon.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                    "--log-target=stderr", "-L", "module-native-protocol-unix", "-L",
                                    QString("module-null-sink sink_name=%1").arg(kSink)});
        if (!daemon.waitForStarted(kStartMs))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStartMs && daemon.state() == QProcess::Running) {
            QProcess info;
            info.setProcessEnvironment(environment());
            info.start("pactl", {"info"});
            if (info.waitForFinished(kStartMs) && info.exitCode() == 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~PrivateSoundServer() { stopProcess(daemon); }

    QString address() const { return "unix:" + dir_.path() + "/runtime/pulse/native"; }
    QString monitor() const { return QString(kSink) + ".monitor"; }
    QString errors() { return QString::fromUtf8(daemon.readAllStandardError()); }
    // The daemon's own environment; its clients need only PULSE_SERVER.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PULSE_SERVER");
        env.insert("HOME", dir_.path());
        env.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", dir_.path() + "/runtime");
        env.insert("PULSE_SERVER", address());
        return env;
    }

    QProcess daemon;

private:
    QTemporaryDir dir_;
};

// The recordings' rate: 8 kHz mono, enough to tell sound from silence.
constexpr int kSinkRate = 8000;

// A stretch of sound in a recording, in samples: from its first heard window to the end of its last.
struct SoundStretch {
    int64_t from = -1, to = -1;
    bool found() const { return from >= 0; }
    int ms() const { return int((to - from) * 1000 / kSinkRate); }
};

// What the sink plays, as parec records its monitor into a file, 16-bit. Time is counted in
// samples of the recording, which the sink's clock paces.
class SinkRecording {
public:
    static constexpr int kRate = kSinkRate;
    // Loudness is judged over windows of this many samples (10 ms).
    static constexpr int kWindow = kRate / 100;

    bool start(const PrivateSoundServer& server, const QString& path)
    {
        file_.setFileName(path);
        recorder.setProcessEnvironment(server.environment());
        recorder.setStandardOutputFile(path);
        recorder.start("parec", {"-d", server.monitor(), QString("--rate=%1").arg(kRate), "--channels=1",
                                 "--format=s16le", "--latency-msec=20"});
        return recorder.waitForStarted(PrivateSoundServer::kStartMs) && file_.open(QIODevice::ReadOnly);
    }
    ~SinkRecording() { stopProcess(recorder); }

    // Takes in what parec has written so far; returns the recording's length in samples.
    int64_t collect()
    {
        bytes_ += file_.readAll();
        return samples();
    }
    int64_t samples() const { return bytes_.size() / 2; }
    static int64_t samplesIn(int ms) { return int64_t(ms) * kRate / 1000; }

    // The root mean square of windows [from, from + kWindow), full scale 1.
    std::vector<double> loudness(int64_t from, int64_t to) const
    {
        std::vector<double> out;
        const int16_t* s = reinterpret_cast<const int16_t*>(bytes_.constData());
        for (int64_t w = from; w + kWindow <= to && w + kWindow <= samples(); w += kWindow) {
            double sum = 0;
            for (int64_t k = w; k < w + kWindow; ++k)
                sum += double(s[k]) * s[k];
            out.push_back(std::sqrt(sum / kWindow) / 32768.0);
        }
        return out;
    }

    // The stretches of sound in [from, to): windows louder than kHeard, joined across quiet gaps
    // shorter than kGapMs (the pauses between a tune's notes). The sink is silent between sounds.
    std::vector<SoundStretch> stretches(int64_t from, int64_t to) const
    {
        static constexpr double kHeard = 0.003;
        static constexpr int kGapMs = 150;
        std::vector<SoundStretch> out;
        const std::vector<double> rms = loudness(from, to);
        for (size_t w = 0; w < rms.size(); ++w) {
            if (rms[w] < kHeard)
                continue;
            const int64_t at = from + int64_t(w) * kWindow;
            if (out.empty() || at - out.back().to >= samplesIn(kGapMs))
                out.push_back({at, at + kWindow});
            else
                out.back().to = at + kWindow;
        }
        return out;
    }
    // The first stretch from `from` on, once it has ended: a quiet gap of kEndedMs follows it.
    SoundStretch firstEndedStretch(int64_t from) const
    {
        const std::vector<SoundStretch> all = stretches(from, samples());
        if (!all.empty() && samples() - all.front().to >= samplesIn(kEndedMs))
            return all.front();
        return {};
    }
    static constexpr int kEndedMs = 300;

    QProcess recorder;

private:
    QFile file_;
    QByteArray bytes_;
};
