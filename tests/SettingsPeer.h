// Qt's own settings store in a second process, the peer the game's store files are checked against, and writing store files as they stand.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

// Qt's store runs in a process of its own: in one process QSettings objects share what they parsed
// of a file, whatever their format, so the tests never open a store file with Qt's format.
constexpr int kPeerTimeoutMs = 30000;

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a store file as it stands. QSettings reads a file again only when its size or time of
// change differ from what it saw last, and files written within one tick of the clock share their
// time: each file written here gets a time of its own.
inline void writeStoreFile(const QString& path, const QByteArray& bytes)
{
    static int written = 0;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(++written), QFileDevice::FileModificationTime));
}

// Record 0 as Qt's store reads it; the exit code is -1 when the peer crashed.
struct PeerReading {
    int exitCode, size;
    QString datalength;
    QByteArray data;
};

inline PeerReading peerRead(const QString& path)
{
    QProcess peer;
    peer.start(VYRNOX_SETTINGS_PEER, {"read", path});
    peer.waitForFinished(kPeerTimeoutMs);
    QMap<QString, QString> v;
    for (const QString& line : QString::fromLatin1(peer.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        v[line.section(' ', 0, 0)] = line.section(' ', 1);
    return {peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1, v["size"].toInt(), v["datalength"],
            QByteArray::fromHex(v["data"].toLatin1())};
}

// The store file Qt's store writes for record 0 with `data` and its count as the length, or a
// length of any kind (an invalid QVariant too); empty when the peer failed.
inline QByteArray qtStoreFile(const QByteArray& data, const QStringList& length = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vyrnox.conf");
    QProcess peer;
    peer.start(VYRNOX_SETTINGS_PEER, QStringList{"write", path, QString::fromLatin1(data.toHex())} + length);
    const bool written = peer.waitForFinished(kPeerTimeoutMs) && peer.exitStatus() == QProcess::NormalExit &&
                         peer.exitCode() == 0;
    EXPECT_TRUE(written) << peer.readAllStandardError().toStdString();
    return written ? fileBytes(path) : QByteArray();
}

inline QByteArray qtStoreFile(const QByteArray& data, const QVariant& datalength)
{
    return qtStoreFile(data, QStringList{datalength.isValid() ? datalength.toString() : QStringLiteral("invalid")});
}
