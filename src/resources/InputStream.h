// A sequential reader over one resource file inside the executable.
#pragma once
#include "shell/Types.h"
#include <QString>

class QFile;

class InputStream {
public:
    InputStream() = default;
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Opens ":/resources/<name>"; false (with a debug line) when there is no such resource.
    bool open(const char* name);
    static QString getResPath(const QString& name);
    // The first line of the version resource, one byte one character, up to its first carriage
    // return or line feed; empty when there is no such resource.
    static QString versionText();
    // One byte as -128..127, or -1 at the end of the file.
    int read();
    // Up to len bytes into buf + off; the number read, or -1 with no file open.
    int read(void* buf, int off, int len);
    void skip(int n);
    void seek(int pos);
    void close();

    bool isOpen() const { return ifile != nullptr; }
    uint32_t size() const { return file_size; }
    uint32_t position() const { return file_pos; }

    // Where resource files are found: the executable's own resources; tests point it at a folder.
    static QString resBase;

private:
    QFile* ifile = nullptr;
    uint32_t file_size = 0;
    uint32_t file_pos = 0;
};
