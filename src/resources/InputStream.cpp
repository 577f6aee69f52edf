// A sequential reader over one resource file inside the executable.
#include "resources/InputStream.h"
#include "shell/Log.h"
#include <QDebug>
#include <QFile>

// Reads one file at a time through a QFile, front to back or by jumps. Opening comes first: until
// it succeeds, reads return -1 and moves do nothing. The position is counted here beside QFile's
// own, so whatever moves one must move the other.
QString InputStream::resBase = ":/resources";

InputStream::~InputStream() { close(); }

QString InputStream::getResPath(const QString& name)
{
    return resBase + (name.startsWith('/') ? name : "/" + name);
}

QString InputStream::versionText()
{
    static constexpr int kVersionLineMax = 1024;
    QFile file(getResPath("version.bar"));
    QString version;
    if (!file.open(QIODevice::ReadOnly))
        return version;
    for (char c : file.readLine(kVersionLineMax + 1)) {
        if (c == '\r' || c == '\n')
            break;
        // Going through uchar keeps bytes above 127 from being sign-extended: 0xE9 becomes U+00E9.
        version += QChar(static_cast<uchar>(c));
    }
    return version;
}

bool InputStream::open(const char* name)
{
    // Releases the file of an earlier open, so one object can serve several files in turn.
    close();
    ifile = new QFile(getResPath(QString::fromLatin1(name)));
    if (!ifile->open(QIODevice::ReadOnly)) {
        qCDebug(lcVyrnox, "resource file %s is missing", qPrintable(getResPath(QString::fromLatin1(name))));
        close();
        return false;
    }
    ifile->seek(0);
    file_size = static_cast<uint32_t>(ifile->size());
    file_pos = 0;
    return true;
}

int InputStream::read()
{
    char c = 0;
    if (!ifile || !ifile->getChar(&c))
        return -1;
    ++file_pos;
    return static_cast<signed char>(c);
}

int InputStream::read(void* buf, int off, int len)
{
    if (!ifile)
        return -1;
    const qint64 got = ifile->read(static_cast<char*>(buf) + off, len);
    // The end of the file gives 0 here, while the single-byte read gives -1.
    if (got <= 0)
        return got < 0 ? -1 : 0;
    file_pos += static_cast<uint32_t>(got);
    return static_cast<int>(got);
}

void InputStream::skip(int n)
{
    if (!ifile || n == 0)
        return;
    // Stops at the end of the file: at position 90 of 100, a skip of 20 becomes 10.
    if (file_pos + static_cast<uint32_t>(n) > file_size)
        n = static_cast<int>(file_size - file_pos);
    if (!ifile->seek(file_pos + n))
        qCDebug(lcVyrnox, "errr!!!!!!!!!!!!!1 ");
    file_pos += static_cast<uint32_t>(n);
}

void InputStream::seek(int pos)
{
    if (!ifile)
        return;
    ifile->seek(pos);
    file_pos = static_cast<uint32_t>(pos);
}

void InputStream::close()
{
    if (ifile) {
        ifile->close();
        delete ifile;
        // Null marks the stream as closed, so a second close, such as the destructor's, does
        // nothing.
        ifile = nullptr;
    }
}
