// Runs the headless runner as a separate process and reads the text files it writes.
#pragma once
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct SimRun {
    int exitCode;
    QString errors;
};

// Long runs (whole games under the sanitizer build) may take longer than the usual two minutes.
inline SimRun runSim(const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                     int timeoutMs = 120000)
{
    QProcess sim;
    sim.setProcessEnvironment(env);
    sim.start(VYRNOX_SIM, args);
    sim.waitForFinished(timeoutMs);
    return {sim.exitCode(), QString::fromUtf8(sim.readAllStandardError())};
}

inline QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
