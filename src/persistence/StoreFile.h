// The settings store's file: Qt's INI layout of the record store's keys, read and written without Qt's variants.
#pragma once
#include <QSettings>

class QByteArray;
class QIODevice;

// The store's array of records and the keys of each record's entry.
constexpr const char* kSaveArray = "save";
constexpr const char* kDataLengthKey = "datalength";
constexpr const char* kDataKey = "data";

// What the reader takes from a store file: record 0's keys with values of their own kind (the
// array size and the length as 64-bit numbers, the data as bytes), and whether that was the whole
// file. A file not taken whole (damaged, cut short, of another format, with keys of others) would
// lose what the reader left out if it were written over.
struct StoreFileContents {
    QSettings::SettingsMap values;
    bool intact = true;
};

// Anything else the file holds is left out unread: nothing in it is ever decoded as a QVariant.
StoreFileContents readStoreFile(QIODevice& device);
// Record 0's keys among `values`, byte for byte as Qt's INI store writes them; no other key.
QByteArray writeStoreFile(const QSettings::SettingsMap& values);
// The QSettings format of the two, registered on first use. Its files are named *.conf, so it
// reads and writes the very file Qt's native format keeps on Linux.
QSettings::Format storeFormat();
