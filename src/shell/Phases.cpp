// The phase machine: requests applied after the update, and the per-phase update and paint dispatch.
#include "graphics/Graphics.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/TextIds.h"

// Moves the application between phases in two stages: a request is only noted here, and runGame
// applies it once the current phase's update is done. Entering a phase runs its loader, if it has
// one, before paintGame can draw it. The last request before that point wins, but asking for the
// phase already current changes nothing, not even a request still pending.
void GameLoop::setCurrentPhase(int new_phase)
{
    if (new_phase != m_iCurrentPhase)
        m_iPhaseToSet = new_phase;
}

void GameLoop::applyCurrentPhase()
{
    if (m_iPhaseToSet == m_iCurrentPhase)
        return;
    m_iLastPhase = m_iCurrentPhase;
    m_iCurrentPhase = m_iPhaseToSet;
    touchScreenChanged();
    switch (m_iCurrentPhase) {
    // The phase is already current here, so the setCurrentPhase inside initLoading has no effect
    // and the call just resets the step counter and its maximum.
    case PHASE_LOADING: initLoading(PHASE_LOADING, 10); break;
    case PHASE_LOGO: loadOrbekLogo(); break;
    case PHASE_SPLASH: loadGameSplash(); break;
    default: break;
    }
}

void GameLoop::runGame(long time)
{
    updateTouchButtons();
    resetTouchButtons();
    switch (m_iCurrentPhase) {
    case PHASE_INIT:
        // Applied at the end of this same call, so the first loading step runs on the next one.
        setCurrentPhase(PHASE_LOADING);
        break;
    case PHASE_LOADING:
        if (updateInitApp())
            setFirstMenu();
        break;
    case PHASE_LOGO: updateOrbekLogo(time); break;
    case PHASE_3RDPARTY_SPLASH: update3rdPartySplash(); break;
    case PHASE_SPLASH: updateGameSplash(); break;
    case PHASE_MENU: menuUpdate(); break;
    case PHASE_GAME: UpdateLevelAndObjects(); break;
    case PHASE_EXIT:
        quitApp(false);
        break;
    default:
        break;
    }
    // Kept last so that the update which asked for a change finishes in its own phase, and the
    // next update and paint both see the new one.
    applyCurrentPhase();
}

void GameLoop::paintGame(Graphics* g)
{
    switch (m_iCurrentPhase) {
    case PHASE_INIT:
        g->setClip(0, 0, m_nScreenWidth, m_nScreenHeight);
        g->setColor(0);
        g->fillRect(0, 0, m_nScreenWidth, m_nScreenHeight);
        break;
    case PHASE_LOADING:
        paintLoading(g);
        break;
    case PHASE_LOGO: paintOrbekLogo(g); break;
    case PHASE_3RDPARTY_SPLASH: paint3rdPartySplash(g); break;
    case PHASE_SPLASH: paintGameSplash(g, true); break;
    case PHASE_MENU: menuPaint(g); break;
    case PHASE_GAME:
        paintLevelAndObjects(g);
        break;
    // PHASE_EXIT has no case, so nothing is drawn while the application quits.
    default:
        break;
    }
}

void GameLoop::appPaintPause(Graphics* rG)
{
    rG->setClip(0, 0, m_nScreenWidth, m_nScreenHeight);
    rG->setColor(0);
    rG->fillRect(0, 0, m_nScreenWidth, m_nScreenHeight);
    // Selected anew because another font may be current; loadFonts, for one, ends with the title
    // font.
    fntFontSet(FNT_TEXT);
    txtDrawTextInBox(rG, TXT_PAUSED, 5, 0, m_nScreenWidth - 10, m_nScreenHeight - 20, 0, HCENTER | VCENTER);
}
