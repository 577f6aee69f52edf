// The settings record: the sound option, language, touch mode, high scores and highest stage.
#include "persistence/SettingsRecord.h"
#include "resources/ByteArrayStream.h"
#include "shell/GameLoop.h"
#include "shell/Log.h"
#include <QDebug>
#include <memory>

void GameLoop::saveSettings()
{
    StoredSettings s;
    s.soundOption = soundOption;
    s.languageIndex = iLanguageIndex_;
    s.maxLevel = gameMaxLevel;
    s.highscoreEasy = gameHighscoreEasy;
    s.highscoreNormal = gameHighscoreNormal;
    s.highscoreOriginal = gameHighscoreOriginal;
    s.touchMode = touchMode;
    ByteArrayStream record(kSettingsRecordSize);
    // Without memory for the record, the stored one stays as it was rather than being emptied.
    if (record.capacity() != kSettingsRecordSize) {
        qCDebug(lcVyrnox, "settings: no memory for the record; not saved");
        return;
    }
    writeSettingsRecord(&record, s);
    savSaveRMS(kSettingsRecordId, &record);
}

void GameLoop::loadSettings()
{
    std::unique_ptr<ByteArrayStream> record(savLoadRMS(kSettingsRecordId));
    StoredSettings s;
    if (!record || !readSettingsRecord(record.get(), s)) {
        setInitialSettings();
        return;
    }
    changeSoundOption(s.soundOption);
    iLanguageIndex_ = s.languageIndex;
    gameMaxLevel = s.maxLevel;
    gameHighscoreEasy = s.highscoreEasy;
    gameHighscoreNormal = s.highscoreNormal;
    gameHighscoreOriginal = s.highscoreOriginal;
    touchMode = s.touchMode;
}

// The high scores, the highest stage and the touch mode keep the values gameInit gave them.
void GameLoop::setInitialSettings()
{
    changeSoundOption(0);
    iLanguageIndex_ = 0;
    // The first start speaks the system's language, chosen once the language list is read.
    bLanguageFromLocale_ = true;
}
