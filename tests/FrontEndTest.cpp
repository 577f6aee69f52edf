// The front end as a player meets it: the logo, the partner and title splashes, the in-game menu, the store
// hand-over, the stage arrows held down, and a whole run from the first frame to the exit.
#include "MenuFixture.h"
#include "game/GameRecord.h"
#include "shell/Platform.h"
#include "sprites/GameObject.h"
#include "sprites/Sprodel.h"
#include <QDesktopServices>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace {

// Stands in for the platform browser: records what it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened.push_back(url.toString()); }

public:
    std::vector<QString> opened;
};

class FrontEnd : public MenuFixture {
protected:
    // Actions as a key raises them: collected now, seen by the next frame.
    void key(ULONG64 mask) { app->m_iKeysPressedOld |= mask; }
    QImage screen() const { return *static_cast<QImage*>(app->m_screenBuffer->getQImage()); }
    // The brightest channel of any pixel inside the rectangle.
    int brightest(int x, int y, int w, int h) const
    {
        const QImage s = screen();
        int most = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const QRgb p = s.pixel(i, j);
                most = std::max({most, qRed(p), qGreen(p), qBlue(p)});
            }
        return most;
    }
    void toTitle()
    {
        key(kActSoftKey1); // select in the sound question
        frame();
        ASSERT_EQ(app->getCurrentPhase(), PHASE_LOGO);
        while (app->getCurrentPhase() != PHASE_SPLASH)
            frame();
    }
    // A click quicker than a frame: its press is seen in one frame, its release (which the title
    // waits for) in the next.
    void tap(int x, int y)
    {
        fingerDown(x, y);
        fingerUp(x, y);
        frame();
        frame();
    }
};

} // namespace

TEST_F(FrontEnd, LogoLastsSixtyUpdatesFadesThroughItsCoverAndIsReleased)
{
    key(kActSoftKey1);
    frame(); // the sound question's select: the logo is loaded and painted in this frame
    ASSERT_EQ(app->getCurrentPhase(), PHASE_LOGO);
    ASSERT_NE(app->m_GameObject_OrbekLogo, nullptr);
    const Sprodel* logo = app->m_SpritesList[0];
    ASSERT_NE(logo, nullptr);
    const int x = (app->m_GameObject_OrbekLogo->m_nX >> 10) - logo->getFramePosX(0);
    const int y = (app->m_GameObject_OrbekLogo->m_nY >> 10) - logo->getFramePosY(0);
    const int w = logo->getFrameWidth(0), h = logo->getFrameHeight(0);
    EXPECT_LE(brightest(x, y, w, h), 2) << "the first frame's cover is at 254";
    EXPECT_EQ(app->m_oldAlphaRectColor >> 24 & 0xFF, 254);
    int updates = 0, clearest = 255;
    while (app->getCurrentPhase() == PHASE_LOGO) {
        frame();
        ++updates;
        if (app->getCurrentPhase() == PHASE_LOGO) {
            EXPECT_EQ(app->m_nOrbekLogoCounter, 595 - 10 * updates);
            clearest = std::min(clearest, app->m_oldAlphaRectColor >> 24 & 0xFF);
        }
        if (app->m_nOrbekLogoCounter == 305) {
            EXPECT_GT(brightest(x, y, w, h), 150) << "the logo shows through the thinnest cover";
        }
        ASSERT_LE(updates, 100);
    }
    EXPECT_EQ(updates, 60);
    EXPECT_EQ(clearest, 5);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_3RDPARTY_SPLASH);
    EXPECT_EQ(app->m_GameObject_OrbekLogo, nullptr);
    EXPECT_EQ(app->m_SpritesList[0], nullptr);
    EXPECT_EQ(app->m_arrAlphaRectBuffer, nullptr);
    EXPECT_EQ(app->m_oldAlphaRectColor, -1);
    frame();
    EXPECT_EQ(app->getCurrentPhase(), PHASE_SPLASH) << "the partner splash lasts one frame";
}

TEST_F(FrontEnd, TitlePromptBlinksTenOnTenOffAfterNineDarkFrames)
{
    ASSERT_NO_FATAL_FAILURE(toTitle());
    // The prompt's band: the text lines just above the bottom furniture and the text line under it.
    const int bottom = app->m_nScreenHeight - app->m_SpritesList[10]->getFrameHeight(0) - app->FONT_MENU_HEIGHT;
    auto promptInk = [&] {
        const QImage s = screen();
        int ink = 0;
        for (int y = bottom - 2 * app->FONT_TEXT_HEIGHT; y < bottom; ++y)
            for (int x = 0; x < s.width(); ++x)
                ink += qRed(s.pixel(x, y)) > 200 && qGreen(s.pixel(x, y)) > 200 && qBlue(s.pixel(x, y)) > 200;
        return ink;
    };
    std::string shown, drawn;
    for (int i = 0; i < 40; ++i) {
        frame();
        shown += app->iSplashTextTimer_ > 0 ? '#' : '.';
        drawn += promptInk() > 40 ? '#' : '.';
    }
    EXPECT_EQ(shown, std::string(9, '.') + std::string(10, '#') + std::string(10, '.') + std::string(10, '#') + ".");
    EXPECT_EQ(drawn, shown) << "the prompt is painted exactly while its timer is positive";
}

TEST_F(FrontEnd, TapBeforeThePromptShowsOpensTheMainMenu)
{
    ASSERT_NO_FATAL_FAILURE(toTitle());
    frame();
    frame();
    tap(120, 200);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU);
    EXPECT_EQ(app->iMenuIndex_, MENU_MAIN);
    EXPECT_EQ(app->iSplashTextTimer_, -1);
}

TEST_F(FrontEnd, InGameMenuResumesTheGameExactlyWhereItStopped)
{
    show(MENU_MAIN);
    show(MENU_NEW_GAME, 2);
    key(kActSoftKey1);
    frame();
    ASSERT_EQ(app->getCurrentPhase(), PHASE_GAME);
    for (int i = 0; i < 80; ++i)
        frame();
    key(kActSoftKey1); // the game's pause key
    frame();
    ASSERT_EQ(app->getCurrentPhase(), PHASE_MENU);
    EXPECT_EQ(app->iMenuIndex_, MENU_INGAME);
    EXPECT_TRUE(app->isIngameMenu);
    // The frozen picture behind the menu keeps drawing: its stars' twinkle and scroll and the objects'
    // drawn marks are the painter's; everything else of the game must stand still.
    auto gameState = [&] {
        std::vector<int> state(app->data_game, app->data_game + DG_RECORD_SIZE);
        state[DG_STAR_TWINKLE] = state[DG_STAR_SCROLL] = 0;
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot)
            for (int f = 0; f < OBJ_FIELDS; ++f)
                state.push_back(f == OBJ_VISIBLE ? 0 : app->object_game[slot][f]);
        return state;
    };
    const std::vector<int> paused = gameState();
    const int pausedFrame = app->data_game[DG_FRAME];
    for (int i = 0; i < 30; ++i)
        frame();
    key(kActSoftKey2); // the in-game menu's second soft key resumes
    frame();
    EXPECT_EQ(app->getCurrentPhase(), PHASE_GAME);
    EXPECT_FALSE(app->isIngameMenu);
    EXPECT_EQ(gameState(), paused);
    frame();
    EXPECT_EQ(app->data_game[DG_FRAME], pausedFrame + 1) << "the game runs on from there";
}

TEST_F(FrontEnd, AbandoningAGameReloadsTheTitleArtworkAndGoesToTheTitle)
{
    show(MENU_MAIN);
    act(ACT_START_GAME);
    ASSERT_EQ(app->getCurrentPhase(), PHASE_GAME);
    ASSERT_EQ(app->m_SpritesList[8], nullptr);
    key(kActSoftKey1);
    frame();
    ASSERT_EQ(app->iMenuIndex_, MENU_INGAME);
    act(ACT_QUIT_GAME_CONFIRM);
    EXPECT_EQ(app->iMenuIndex_, MENU_QUIT_GAME_CONFIRM);
    act(ACT_YES);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_SPLASH);
    EXPECT_EQ(app->iMenuIndex_, MENU_MAIN);
    EXPECT_FALSE(app->isIngameMenu);
    for (int k : {8, 10, 12})
        EXPECT_NE(app->m_SpritesList[k], nullptr) << k;
    // A second game releases the artwork again, once.
    act(ACT_START_GAME);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_GAME);
    EXPECT_EQ(app->m_SpritesList[8], nullptr);
}

TEST_F(FrontEnd, StoreHandOverLeavesWhenTheBrowserOpensAndShowsTheNoticeWhenItFails)
{
    UrlRecorder browser;
    QDesktopServices::setUrlHandler("https", &browser, "open");
    show(MENU_MAIN);
    show(MENU_STORE_CONFIRM, 2);
    act(ACT_YES);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_EXIT);
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0], QString(Platform::kStorePageUrl));
    EXPECT_EQ(app->iAppFlags_ & GameLoop::APP_FLAG_PAUSE_ARMED, 0)
        << "the browser hiding the window must not pause the game";

    // A handler that cannot take the address: the platform reports the page as not opened.
    QDesktopServices::setUrlHandler("https", &browser, "refuse");
    app->iAppFlags_ |= GameLoop::APP_FLAG_PAUSE_ARMED;
    app->setCurrentPhase(PHASE_MENU);
    app->applyCurrentPhase();
    show(MENU_STORE_CONFIRM, 2);
    act(ACT_YES);
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU);
    EXPECT_EQ(app->iMenuIndex_, MENU_BROWSER_FAILED);
    EXPECT_NE(app->iAppFlags_ & GameLoop::APP_FLAG_PAUSE_ARMED, 0) << "pause handling armed again";
    act(ACT_BACK);
    EXPECT_EQ(app->iMenuIndex_, MENU_STORE_CONFIRM);
}

// The repeat comes 200 ms after the press and then every 100 ms, 248 ms and every 124 ms on the 62
// ms clock; sliding onto anything but a stage arrow stops it as a lift does, and a lift after a
// repeat does not step again.
TEST_F(FrontEnd, HeldStageArrowRepeatsAt248MsThenEvery124MsAndStopsOnReleaseOrSlideOff)
{
    show(MENU_MAIN);
    show(MENU_NEW_GAME);
    app->gameMaxLevel = 30;
    app->gameSelectLevel = 10;
    frame(); // paints the menu and registers its buttons
    const int stage = posOf(65);
    int x = 0, y = 0;
    ASSERT_TRUE(findButton(stage, kActRight, x, y));
    // Times (ms after the press) of every step while the finger rests, then after it is lifted.
    auto steps = [&](int frames) {
        std::vector<long> at;
        const long start = appClockNow();
        for (int i = 0; i < frames; ++i) {
            const int before = app->gameSelectLevel;
            frame();
            if (app->gameSelectLevel != before)
                at.push_back(appClockNow() - 62 - start);
        }
        return at;
    };
    fingerDown(x, y);
    EXPECT_EQ(steps(10), (std::vector<long>{248, 372, 496}));
    EXPECT_EQ(app->gameSelectLevel, 13);
    fingerUp(x, y);
    EXPECT_TRUE(steps(12).empty()) << "lifting the finger after a repeat steps no more";
    EXPECT_EQ(app->gameSelectLevel, 13);

    ASSERT_TRUE(findButton(stage, kActLeft, x, y));
    fingerDown(x, y);
    EXPECT_EQ(steps(5), (std::vector<long>{248}));
    fingerMove(x, 5); // off both arrows, onto no button
    EXPECT_TRUE(steps(10).empty()) << "the finger slid off";
    fingerUp(x, 5);
    EXPECT_TRUE(steps(10).empty());
    EXPECT_EQ(app->gameSelectLevel, 12);

    // A quick tap steps once, through the blink.
    fingerDown(x, y);
    frame();
    fingerUp(x, y);
    EXPECT_EQ(steps(10).size(), 1u);
    EXPECT_EQ(app->gameSelectLevel, 11);
}

TEST_F(FrontEnd, RunFromTheFirstFrameToTheExitAndTeardownReleasesEverything)
{
    ASSERT_NO_FATAL_FAILURE(toTitle());
    tap(120, 200);
    ASSERT_EQ(app->iMenuIndex_, MENU_MAIN);
    key(kActUp); // round to the back item
    frame();
    key(kActUp); // the exit item
    frame();
    key(kActSoftKey1);
    frame();
    ASSERT_EQ(app->iMenuIndex_, MENU_QUIT_CONFIRM);
    key(kActDown); // from "no" to "yes"
    frame();
    key(kActSoftKey1);
    frame();
    ASSERT_EQ(app->getCurrentPhase(), PHASE_EXIT);
    frame(); // quits

    app->freeAppData();
    EXPECT_EQ(app->menus_, nullptr);
    EXPECT_EQ(app->menuActions_, nullptr);
    EXPECT_EQ(app->menuIcons_, nullptr);
    EXPECT_EQ(app->iMenuTextData_, nullptr);
    EXPECT_EQ(app->iMenuTextSingleData_, nullptr);
    EXPECT_EQ(app->iMenuLastIndex_, nullptr);
    EXPECT_EQ(app->iMenuLastPos_, nullptr);
    EXPECT_EQ(app->m_SpritesList, nullptr);
    EXPECT_EQ(app->nTouchButtonX, nullptr);
    EXPECT_EQ(app->nTouchButtonK, nullptr);
    EXPECT_EQ(app->data_game, nullptr);
    EXPECT_EQ(app->data_game_Player1, nullptr);
    EXPECT_EQ(app->data_game_Player2, nullptr);
    EXPECT_EQ(app->object_bullet, nullptr);
    EXPECT_EQ(app->object_effect, nullptr);
    EXPECT_EQ(app->object_game, nullptr);
    EXPECT_EQ(app->stage_setup[0], nullptr);
    EXPECT_EQ(app->data_anim[0], nullptr);
    EXPECT_EQ(app->object_base, nullptr);
    EXPECT_EQ(app->m_pRM, nullptr);
    EXPECT_EQ(app->m_screenBuffer, nullptr);
    EXPECT_EQ(app->m_GameObject_OrbekLogo, nullptr);
    EXPECT_EQ(app->m_arrAlphaRectBuffer, nullptr);
    // The texts, fonts, sounds and record store are released too.
    EXPECT_EQ(app->vTxtStringList_, nullptr);
    EXPECT_EQ(app->vTxtWordsLanguage_, nullptr);
    EXPECT_EQ(app->sTxtLastPrecalc_, nullptr);
    EXPECT_EQ(app->cFntCharList_, nullptr);
    EXPECT_EQ(app->imFntCurFont_(), nullptr);
    EXPECT_EQ(app->m_pSounds, nullptr);
    EXPECT_EQ(app->m_pRMSRecordsLength, nullptr);
}

#include "FrontEndTest.moc"
