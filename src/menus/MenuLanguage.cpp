// Languages a player can choose: the set-up before the first menu, the options menu's language item,
// and the language a first start takes from the system's locale.
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include <QLocale>

void GameLoop::setLanguage(int index)
{
    // The runner's --language names a language over the player's choice.
    if (iTxtStartLanguage_ >= 0)
        index = menuLanguagePosition(iTxtStartLanguage_);
    iLanguageIndex_ = index;
    if (iMenuLastIndex_ && iMenuLastIndex_[0] != kMenuStackEmpty && byTxtLanguage_ == txtGetLanguageIndex(index))
        menuDoAction(ACT_BACK);
    txtTextPackUnloadAll();
    txtSetTextLanguage(txtGetLanguageIndex(iLanguageIndex_));
    txtTextPackLoad(0);
    setFirstSoundMenu();
    saveSettings();
}

// Without a settings record the game speaks the system's language when it has its pack (the
// default locale, which is the system's unless the application sets another).
int GameLoop::menuLocaleLanguagePosition()
{
    int id = LANGUAGE_ENGLISH;
    switch (QLocale().language()) {
    case QLocale::French: id = LANGUAGE_FRENCH; break;
    case QLocale::Italian: id = LANGUAGE_ITALIAN; break;
    case QLocale::German: id = LANGUAGE_GERMAN; break;
    case QLocale::Spanish: id = LANGUAGE_SPANISH; break;
    default: break;
    }
    return menuLanguagePosition(id);
}

int GameLoop::menuLanguagePosition(int languageId) const
{
    for (int pos = 0; pos < iTxtLanguagesUsedIndexCount; ++pos)
        if (txtGetLanguageIndex(pos) == languageId)
            return pos;
    return 0;
}

wchar_t* GameLoop::menuLanguageName(int listPos)
{
    if (listPos < 0 || listPos >= iTxtLanguagesUsedIndexCount || !vTxtWordsLanguage_)
        return nullptr;
    const int id = txtGetLanguageIndex(listPos);
    if (id < 0 || id >= vTxtWordsLanguageCount_)
        return nullptr;
    const FNT_STRING_FORMAT* name = vTxtWordsLanguage_[id];
    return name ? txtConvertFromFontFormat(name) : nullptr;
}

// Steps through the list positions and reloads the pack at once; the options menu stays, re-measured
// in the new language, and the choice is saved.
void GameLoop::menuStepLanguage(int step)
{
    const int count = iTxtLanguagesUsedIndexCount;
    if (count <= 0)
        return;
    iLanguageIndex_ = ((iLanguageIndex_ + step) % count + count) % count;
    txtSetTextLanguage(txtGetLanguageIndex(iLanguageIndex_));
    computeMenuMaxWidth();
    computeMenuItemWidth();
    saveSettings();
}
