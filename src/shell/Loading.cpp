// Start-up loading: one numbered step per frame behind a growing row of dots.
#include "graphics/Graphics.h"
#include "resources/ResourceManager.h"
#include "shell/GameLoop.h"
#include "sprites/Sprodel.h"
#include "text/FontIds.h"
#include "shell/Log.h"
#include <QDebug>
#include <memory>

// Spreads start-up work over frames by a counter that this method resets. On each update
// updateInitApp does the work numbered by the counter, then updateLoading advances it and reports
// whether loading is over. paintLoading draws its dots from the same counter and divides by the
// maximum set here, so this must run first with a nonzero count.
void GameLoop::initLoading(int phase, int loadingSteps)
{
    loadingStep = 0;
    maxLoadingSteps = loadingSteps;
    setCurrentPhase(phase);
}

bool GameLoop::updateLoading()
{
    ++loadingStep;
    // The counter rises before the comparison: with a maximum of 10, steps 0 to 10 all run and the
    // eleventh call returns true.
    return loadingStep > maxLoadingSteps;
}

bool GameLoop::updateInitApp()
{
    switch (loadingStep) {
    case 0:
        initAudio();
        break;
    case 1:
        loadFonts();
        break;
    case 2:
        menuInit();
        break;
    case 5:
        loadSettings();
        break;
    case 7:
        loadSpriteSets();
        break;
    case 8:
        txtTextModuleInit();
        txtLoadLanguageIndex();
        txtSetTextLanguage(iTxtStartLanguage_ >= 0 ? iTxtStartLanguage_ : LANGUAGE_ENGLISH);
        txtTextPackLoad(0);
        break;
    // Numbers without a case load nothing but still take a frame and lengthen the row of dots.
    default:
        break;
    }
    return updateLoading();
}

void GameLoop::loadFonts()
{
    fntFontInit();
    fntFontLoad(FNT_TEXT);
    fntFontSet(FNT_TEXT);
    // The height belongs to the font selected just before, so each fntFontSet must come ahead of
    // its reading.
    FONT_TEXT_HEIGHT = FONT_MENU_HEIGHT = iFntFontHeight_();
    fntFontLoad(FNT_TITLE);
    fntFontSet(FNT_TITLE);
    FONT_TITLE_HEIGHT = iFntFontHeight_();
}

void GameLoop::loadSpriteSets()
{
    freeSpriteSets();
    m_SpritesList = new Sprodel*[kSpriteListSize];
    m_pRM->resManagerInit("s", kSpriteListSize, aryPACKAGE_SPRODEL);
    // Resources come in pairs, the description at k and its picture at k + 1, so the sprite for k
    // = 6 is read from elements 6 and 7.
    for (int k = 2; k < kSpriteListSize; k += 2) {
        m_SpritesList[k] = loadSprite(k, false);
        if (k == 6 && m_SpritesList[k])
            spriteHeight = m_SpritesList[k]->getFrameWidth(100);
    }
    m_pRM->resManagerClose();
}

Sprodel* GameLoop::loadSprite(int element, boolean bCachePal)
{
    int descriptionLength = 0, pictureLength = 0;
    // Both buffers are freed on return, whether or not the sprite loaded; the sprite itself passes
    // to the caller.
    std::unique_ptr<byte[]> description(m_pRM->resManagerRead(element, &descriptionLength));
    std::unique_ptr<byte[]> picture(m_pRM->resManagerRead(element + 1, &pictureLength));
    Sprodel* sprite = new Sprodel();
    if (!sprite)
        return nullptr;
    // A sprite that does not load stays empty: it paints nothing and has no frames.
    if (!description || !sprite->loadAnims(description.get(), 0, descriptionLength))
        qCDebug(lcVyrnox, "sprite set %d has no description", element);
    else if (!picture || !sprite->loadImage(picture.get(), 0, pictureLength, bCachePal))
        qCDebug(lcVyrnox, "sprite set %d has no picture", element);
    return sprite;
}

void GameLoop::freeSpriteSets()
{
    if (!m_SpritesList)
        return;
    for (int k = 0; k < kSpriteListSize; ++k)
        delete m_SpritesList[k];
    delete[] m_SpritesList;
    m_SpritesList = nullptr;
}

void GameLoop::paintLoading(Graphics* g)
{
    g->setClip(0, 0, m_nScreenWidth, m_nScreenHeight);
    g->setColor(0);
    g->fillRect(0, 0, m_nScreenWidth, m_nScreenHeight);
    const int dotsWidth = ((m_nScreenWidth - 4) / 2) * 2;
    int dotX = (m_nScreenWidth - dotsWidth) / 2;
    // Multiplying before dividing keeps the fraction in integer arithmetic. On a screen 240 wide,
    // dotX starts at 2 and dotsWidth is 236, so step 5 of 10 gives 237 * 5 / 10 = 118 and draws 20
    // dots, at 2, 8 and so on to 116.
    const int maxDotX = (dotX + dotsWidth - 1) * loadingStep / maxLoadingSteps;
    g->setColor(0x00FFFFFF);
    for (; dotX <= maxDotX; dotX += 6)
        g->fillRect(dotX, m_nScreenHeight - 5, 4, 4);
}
