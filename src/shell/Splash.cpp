// The maker's logo fading in and out, the one-frame partner splash, and the title splash with its blinking prompt.
#include "graphics/Graphics.h"
#include "graphics/ImageExt.h"
#include "resources/ResourceManager.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include "shell/MathUtils.h"
#include "sprites/GameObject.h"
#include "sprites/Sprodel.h"

// Runs the start-up screens as phases of the game loop. The logo's countdown sets both how long it
// stays and how strongly its painter covers it; when it runs out, the logo is freed and the
// partner phase begins. That phase prepares the stars the title is painted over and moves straight
// on. The title's timer swings between positive and negative to blink the prompt, until a stylus
// release opens the main menu.
void GameLoop::loadOrbekLogo()
{
    m_pRM->resManagerInit("s", kSpriteListSize, aryPACKAGE_SPRODEL);
    if (m_SpritesList) {
        delete m_SpritesList[kSpriteLogo];
        m_SpritesList[kSpriteLogo] = loadSprite(kSpriteLogo, true);
    }
    m_pRM->resManagerClose();
    // The old object still points to the sprite deleted above, so it is replaced before anything
    // can paint it.
    delete m_GameObject_OrbekLogo;
    m_GameObject_OrbekLogo = new GameObject(0, m_SpritesList ? m_SpritesList[kSpriteLogo] : nullptr);
    if (m_GameObject_OrbekLogo) {
        // A new object has animation -1, which its paint skips.
        m_GameObject_OrbekLogo->setAnim(0);
        m_GameObject_OrbekLogo->setPosition(m_nScreenWidth >> 1, m_nScreenHeight >> 1);
    }
    m_nOrbekLogoCounter = kOrbekLogoStart;
    m_oldAlphaRectColor = -1;
}

// The elapsed time is not used: the logo lasts a fixed number of updates, however long they take.
void GameLoop::updateOrbekLogo(long /*time*/)
{
    // Zero still counts as running: a start of 10 and a step of 4 would give 6, 2, -2 and end on
    // the third update.
    m_nOrbekLogoCounter -= kOrbekLogoStep;
    if (m_nOrbekLogoCounter >= 0)
        return;
    delete[] m_arrAlphaRectBuffer;
    m_arrAlphaRectBuffer = nullptr;
    m_nOrbekLogoCounter = kOrbekLogoStart;
    m_oldAlphaRectColor = -1;
    releaseOrbekLogo();
    setCurrentPhase(PHASE_3RDPARTY_SPLASH);
}

// The list owns the sprite and the object only points to it, so the object goes first. Cleared
// pointers make a second call harmless.
void GameLoop::releaseOrbekLogo()
{
    delete m_GameObject_OrbekLogo;
    m_GameObject_OrbekLogo = nullptr;
    if (m_SpritesList) {
        delete m_SpritesList[kSpriteLogo];
        m_SpritesList[kSpriteLogo] = nullptr;
    }
}

int GameLoop::getOrbekLogoBkColor() const
{
    Sprodel* logo = m_SpritesList ? m_SpritesList[kSpriteLogo] : nullptr;
    return logo && logo->m_pImage ? logo->m_pImage->getPaletteColor(0, 1) : 0;
}

void GameLoop::paintOrbekLogo(Graphics* g)
{
    if (!m_GameObject_OrbekLogo)
        return;
    const int bk = getOrbekLogoBkColor();
    g->setClip(0, 0, m_nScreenWidth, m_nScreenHeight);
    g->setColor(bk);
    g->fillRect(0, 0, m_nScreenWidth, m_nScreenHeight);
    m_GameObject_OrbekLogo->paint(g);
    // The cover is nearly opaque at both ends of the counter and thinnest in its middle.
    const bool down = (m_nOrbekLogoCounter / kOrbekLogoFadePeriod) % 2 == 0;
    // With period P, counter 2P - 1 gives P - 1 and P gives 0; below P the value is turned round,
    // so P - 1 gives 1 and 0 gives P, before the cap.
    int alpha = m_nOrbekLogoCounter % kOrbekLogoFadePeriod;
    if (down)
        alpha = kOrbekLogoFadePeriod - alpha;
    alpha = min(alpha, kOrbekLogoMaxAlpha);
    const Sprodel* logo = m_GameObject_OrbekLogo->m_pSprite;
    if (!logo)
        return;
    const int x = (m_GameObject_OrbekLogo->m_nX >> 10) - logo->getFramePosX(0);
    const int y = (m_GameObject_OrbekLogo->m_nY >> 10) - logo->getFramePosY(0);
    // The cover has the background's colour, so the logo fades into the screen around it.
    const unsigned argb = (static_cast<unsigned>(alpha) << 24) | (static_cast<unsigned>(bk) & RGB_MASK);
    FillAlphaRect(g, x, y, logo->getFrameWidth(0), logo->getFrameHeight(0), static_cast<int>(argb));
}

void GameLoop::update3rdPartySplash()
{
    initStars();
    setCurrentPhase(PHASE_SPLASH);
}

void GameLoop::loadGameSplash() { iSplashTextTimer_ = 0; }

void GameLoop::updateGameSplash()
{
    // With 3 blink frames the timer runs 3, 2, 1 (shown), 0, -1, -2 (hidden), then 3 again.
    if (--iSplashTextTimer_ <= -kSplashBlinkFrames)
        iSplashTextTimer_ = kSplashBlinkFrames;
    if (iStylusState == STYLUS_RELEASED) {
        iSplashTextTimer_ = -1;
        menuSet(MENU_MAIN);
    }
}

void GameLoop::paintGameSplash(Graphics* g, boolean isSplash)
{
    const int w = m_nScreenWidth, h = m_nScreenHeight, f = FONT_MENU_HEIGHT;
    g->setColor(0);
    g->fillRect(0, 0, w, h);
    paintStars(g);
    Sprodel* logo = menuSprite(kSpriteTitleLogo);
    Sprodel* bottom = menuSprite(kSpriteTitleBottom);
    Sprodel* top = menuSprite(kSpriteTitleTop);
    const int hLogo = logo ? logo->getFrameHeight(0) : 0;
    const int hBottom = bottom ? bottom->getFrameHeight(0) : 0;
    const int hTop = top ? top->getFrameHeight(0) : 0;
    if (bottom)
        bottom->paintFrame(g, 0, w / 2, h - f, 0);
    if (top)
        top->paintFrame(g, 0, w / 2, 0, 0);
    // Halves the height left over: h 320, f 10, bottom 40, top 30 and logo 50 give 180 / 2 + 30 =
    // 120.
    if (logo)
        logo->paintFrame(g, 0, w / 2, (h - 2 * f - hBottom - hTop - hLogo) / 2 + hTop, 0);
    fntFontSet(FNT_TEXT);
    fntSetPalette(INK_WHITE);
    if (isSplash && iSplashTextTimer_ > 0)
        txtDrawTextInBox(g, TXT_TAP_TO_START, 1, 0, w - 2, h - hBottom - f, 0, HCENTER | BOTTOM);
}
