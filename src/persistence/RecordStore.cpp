// The record store: numbered byte records kept as the "save" array of the platform settings store.
#include "persistence/SettingsRecord.h"
#include "resources/ByteArrayStream.h"
#include "shell/GameLoop.h"
#include "shell/Platform.h"
#include "shell/Log.h"
#include <QByteArray>
#include <QDebug>
#include <QSettings>

namespace {
const char* kSaveArray = "save";
const char* kDataLengthKey = "datalength";
const char* kDataKey = "data";

// The store is named here rather than through the application's names, so that it is the same
// whether or not a window has named the application (the tests' game objects have none).
struct Store : QSettings {
    Store() : QSettings(Platform::kOrganizationName, Platform::kApplicationName) {}
};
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
    store.beginWriteArray(kSaveArray);
    store.setArrayIndex(iRecordID);
    store.setValue(kDataLengthKey, rBos->capacity());
    store.setValue(kDataKey, QByteArray(reinterpret_cast<const char*>(rBos->buffer()), rBos->capacity()));
    store.endArray();
    store.sync();
    // The store reports only its first error. A damaged file shows as a format error and is
    // rewritten whole all the same; an access error means nothing was written (one that follows a
    // format error goes unseen).
    if (store.status() == QSettings::AccessError) {
        // The game goes on with the values it holds; they are written again with the next change.
        qCDebug(lcVyrnox, "record store: record %d could not be written", iRecordID);
        eLastSaveError = CAN_NOT_WRITE;
        return 0;
    }
    if (store.status() == QSettings::FormatError)
        qCDebug(lcVyrnox, "record store: the damaged settings store was written anew");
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
    const int size = store.beginReadArray(kSaveArray);
    if (store.status() != QSettings::NoError)
        qCDebug(lcVyrnox, "record store: the settings store is damaged; what could be read of it is used");
    // A record never saved is not there: the caller takes its first-start values.
    if (iRecordID < size) {
        store.setArrayIndex(iRecordID);
        bool isNumber = false;
        const int datalength = store.value(kDataLengthKey).toInt(&isNumber);
        record = savRecordFromStore(isNumber ? datalength : -1, store.value(kDataKey).toByteArray(),
                                    m_pRMSRecordsLength[iRecordID]);
    }
    store.endArray();
    eLastSaveError = record || iRecordID >= size ? NO_ERROR_SAVE : CAN_NOT_READ;
    return record;
}
