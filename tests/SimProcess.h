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

inline SimRun runSim(const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess sim;
    sim.setProcessEnvironment(env);
    sim.start(VYRNOX_SIM, args);
    sim.waitForFinished(120000);
    return {sim.exitCode(), QString::fromUtf8(sim.readAllStandardError())};
}

inline QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
