// The record store: numbered byte records kept as the "save" array of the platform settings store.
#include "persistence/SettingsRecord.h"
#include "persistence/StoreFile.h"
#include "resources/ByteArrayStream.h"
#include "shell/GameLoop.h"
#include "shell/Platform.h"
#include "shell/Log.h"
#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QSettings>

namespace {
// Where a damaged store is kept, beside the store's file, before the store is written over.
const char* kDamagedCopySuffix = ".damaged";

// The store is named here rather than through the application's names, so that it is the same
// whether or not a window has named the application (the tests' game objects have none). Its own
// format reads the file as Qt's INI store writes it, but never decodes a variant from it.
struct Store : QSettings {
    Store() : QSettings(storeFormat(), QSettings::UserScope, Platform::kOrganizationName, Platform::kApplicationName) {}
};

// A file the reader does not take whole would lose what it left out if it were written over.
bool isDamaged(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !readStoreFile(file).intact;
}

// A copy of the store's file beside it, in place of an older copy; false when it cannot be made.
bool keepCopy(const QString& path, const QString& copy)
{
    // QFile::copy never replaces a file.
    QFile::remove(copy);
    return QFile::copy(path, copy);
}
} // namespace

void GameLoop::savInitSaveModule()
{
    m_nNumRMSRecords = 1;
    delete[] m_pRMSRecordsLength;
    m_pRMSRecordsLength = new int[m_nNumRMSRecords];
    if (m_pRMSRecordsLength)
        m_pRMSRecordsLength[kSettingsRecordId] = kSettingsRecordSize;
    else
        m_nNumRMSRecords = 0;
    eLastSaveError = savCreateSaveFile();
}

void GameLoop::savReleaseSaveModule()
{
    delete[] m_pRMSRecordsLength;
    m_pRMSRecordsLength = nullptr;
    m_nNumRMSRecords = 0;
}

// The settings store needs no preparation: it creates its file on the first write.
GameLoop::SaveError GameLoop::savCreateSaveFile() { return NO_ERROR_SAVE; }

int GameLoop::savSaveRMS(int iRecordID, ByteArrayStream* rBos)
{
    if (iRecordID < 0 || iRecordID >= m_nNumRMSRecords) {
        qCDebug(lcVyrnox, "record store: no record %d to save", iRecordID);
        eLastSaveError = RECORD_OUT_OF_BOUNDS;
        return 0;
    }
    Store store;
    if (isDamaged(store.fileName())) {
        // The scores a damaged store still holds stay within reach of the player and of a bug report.
        const QString copy = store.fileName() + kDamagedCopySuffix;
        if (!keepCopy(store.fileName(), copy)) {
            qCDebug(lcVyrnox, "record store: the damaged settings store could not be kept as %s; record %d not written",
                    qPrintable(copy), iRecordID);
            eLastSaveError = CAN_NOT_WRITE;
            return 0;
        }
        qCDebug(lcVyrnox, "record store: the damaged settings store was kept as %s", qPrintable(copy));
    }
    store.beginWriteArray(kSaveArray);
    store.setArrayIndex(iRecordID);
    store.setValue(kDataLengthKey, rBos->capacity());
    store.setValue(kDataKey, QByteArray(reinterpret_cast<const char*>(rBos->buffer()), rBos->capacity()));
    store.endArray();
    store.sync();
    // The store's reader takes what it can of any file, so the one error left is an access error:
    // nothing was written.
    if (store.status() != QSettings::NoError) {
        // The game goes on with the values it holds; they are written again with the next change.
        qCDebug(lcVyrnox, "record store: record %d could not be written", iRecordID);
        eLastSaveError = CAN_NOT_WRITE;
        return 0;
    }
    eLastSaveError = NO_ERROR_SAVE;
    return 1;
}

ByteArrayStream* GameLoop::savLoadRMS(int iRecordID)
{
    if (iRecordID < 0 || iRecordID >= m_nNumRMSRecords) {
        qCDebug(lcVyrnox, "record store: no record %d to load", iRecordID);
        eLastSaveError = RECORD_OUT_OF_BOUNDS;
        return nullptr;
    }
    Store store;
    ByteArrayStream* record = nullptr;
    if (store.status() != QSettings::NoError || isDamaged(store.fileName()))
        qCDebug(lcVyrnox, "record store: the settings store is damaged; what could be read of it is used");
    const int size = store.beginReadArray(kSaveArray);
    store.setArrayIndex(iRecordID);
    // A record never saved is not there: the caller takes its first-start values. Stored data
    // count as a saved record whatever a damaged array size says.
    const bool saved = iRecordID < size || store.contains(kDataKey);
    if (saved) {
        // The reader gives the length as a 64-bit number, so no length wraps into the record's range.
        record = savRecordFromStore(store.value(kDataLengthKey, -1).toLongLong(), store.value(kDataKey).toByteArray(),
                                    m_pRMSRecordsLength[iRecordID]);
    }
    store.endArray();
    eLastSaveError = record || !saved ? NO_ERROR_SAVE : CAN_NOT_READ;
    return record;
}
