// What the menu entries do: moving between menus, settings, starting and leaving games, the store hand-over.
#include "resources/ResourceManager.h"
#include "shell/GameLoop.h"
#include "shell/Platform.h"
#include "sprites/Sprodel.h"
#include "shell/Log.h"
#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

// Carries out the action codes of menu entries. Except on the sound question, ACT_SELECT looks up
// the selected entry's code in menuActions_ and calls menuDoAction again with it; the other codes
// open a menu, change a setting or set the phase. What ACT_YES and ACT_BACK do depends on the menu
// open at the time.
void GameLoop::menuDoAction(int action)
{
    qCDebug(lcVyrnox, "menuDoAction(%d);", action);
    switch (action) {
    case ACT_SELECT: {
        if (iMenuIndex_ == MENU_SOUND_QUESTION) {
            saveSettings();
            setCurrentPhase(PHASE_LOGO);
            break;
        }
        const int selected = menuActions_[iMenuIndex_][iMenuPos_];
        // Items never select again; the test keeps a damaged table from recursing.
        if (selected != ACT_SELECT)
            menuDoAction(selected);
        break;
    }
    case ACT_BACK:
    case ACT_NO:
        if (iMenuIndex_ == MENU_MAIN) {
            setCurrentPhase(PHASE_SPLASH);
        } else {
            // Both stacks are popped together to stay in step, and false keeps this menu from
            // being pushed again.
            const int menu = menuPop(iMenuLastIndex_);
            menuSet(menu, menuPop(iMenuLastPos_), false);
        }
        break;
    case ACT_YES:
        if (iMenuIndex_ == MENU_QUIT_CONFIRM) {
            saveSettings();
            setCurrentPhase(PHASE_EXIT);
        } else if (iMenuIndex_ == MENU_QUIT_GAME_CONFIRM) {
            // loadSplash enters the main menu, which sets the menu phase, so the splash phase has
            // to be set after it.
            loadSplash();
            setCurrentPhase(PHASE_SPLASH);
        } else if (iMenuIndex_ == MENU_STORE_CONFIRM) {
            menuOpenStore();
        }
        break;
    case ACT_SOUND: menuToggleSound(); break;
    case ACT_OPTIONS: menuSet(MENU_OPTIONS); break;
    case ACT_HELP: menuSet(MENU_HELP); break;
    case ACT_QUIT_CONFIRM: menuSet(MENU_QUIT_CONFIRM); break;
    case ACT_STORE_CONFIRM: menuSet(MENU_STORE_CONFIRM, kMenuFirstItem); break;
    case ACT_QUIT_GAME_CONFIRM: menuSet(MENU_QUIT_GAME_CONFIRM); break;
    case ACT_NEW_GAME: menuSet(MENU_NEW_GAME); break;
    case ACT_START_GAME: startGameFromMenu(); break;
    case ACT_STAGE_STEP: menuStepStage(1); break;
    case ACT_HIGH_SCORES: menuSet(MENU_HIGH_SCORES); break;
    case ACT_RESUME:
        // Otherwise the key that chose to resume could still count as held in the game.
        menuResetKeys();
        isIngameMenu = false;
        setCurrentPhase(PHASE_GAME);
        break;
    case ACT_ABOUT: menuSet(MENU_ABOUT); break;
    case ACT_DIFFICULTY_STEP: menuStepDifficulty(1); break;
    case ACT_PLAYERS_TOGGLE: gamePlayers = gamePlayers == 1 ? 2 : 1; break;
    case ACT_SOUND_ANSWER:
        // Position 2 gives option 0, position 3 gives option 1.
        changeSoundOption(iMenuPos_ - kMenuFirstItem);
        saveSettings();
        setCurrentPhase(PHASE_LOGO);
        break;
    case ACT_TOUCH_MODE_STEP: menuStepTouchMode(1); break;
    case ACT_LANGUAGE_STEP: menuStepLanguage(1); break;
    default:
        // Action 22 opens menu 11 + 22 - 20 = 13; a code outside the range does nothing.
        if (action >= ACT_HELP_PAGE_FIRST && action <= ACT_HELP_PAGE_LAST)
            menuSet(MENU_HELP_PAGE_FIRST + action - ACT_HELP_PAGE_FIRST);
        break;
    }
}

// The browser hides the application: pausing is disarmed for the hand-over and armed again if it fails.
void GameLoop::menuOpenStore()
{
    iAppFlags_ &= ~APP_FLAG_PAUSE_ARMED;
    if (QDesktopServices::openUrl(QUrl(QString::fromLatin1(Platform::kStorePageUrl)))) {
        qCDebug(lcVyrnox, "browser launched");
        setCurrentPhase(PHASE_EXIT);
        return;
    }
    qCDebug(lcVyrnox, "browser failed to launch");
    // The store question goes on the stack, so back returns to it.
    menuSet(MENU_BROWSER_FAILED);
    iAppFlags_ |= APP_FLAG_PAUSE_ARMED;
}

void GameLoop::loadSplash()
{
    if (m_SpritesList) {
        m_pRM->resManagerInit("s", kSpriteListSize, aryPACKAGE_SPRODEL);
        for (int k : {kSpriteTitleLogo, kSpriteTitleBottom, kSpriteTitleTop}) {
            // The old sprite is freed before its slot is filled again, so repeated visits do not
            // pile up sprites.
            delete m_SpritesList[k];
            m_SpritesList[k] = loadSprite(k, false);
        }
        m_pRM->resManagerClose();
    }
    // Through menuSet this also clears isIngameMenu, even when there is no sprite list.
    menuSet(MENU_MAIN);
}
