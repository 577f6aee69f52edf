// The application loaded up to its first menu on the shipped packs, with helpers that act as keys and fingers do.
#pragma once
#include "AppFixture.h"
#include <cctype>
#include <functional>
#include <string>

class MenuFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The init frame, then the eleven loading frames; the last shows the sound question.
        for (int i = 0; i < 12; ++i)
            frame();
        ASSERT_EQ(app->getCurrentPhase(), PHASE_MENU);
        ASSERT_EQ(app->iMenuIndex_, MENU_SOUND_QUESTION);
    }
    // One menu update with these actions newly pressed, as a touch button's blink raises them.
    void press(ULONG64 mask)
    {
        app->m_iKeys |= mask;
        app->m_iKeysPressed |= mask;
        app->menuUpdate();
        app->menuResetKeys();
        app->applyCurrentPhase();
    }
    void act(int code)
    {
        app->menuDoAction(code);
        app->applyCurrentPhase();
    }
    // Shows a menu as the menus do, and applies the phase it asks for.
    void show(int menu, int pos = kMenuTitleEntry)
    {
        app->menuSet(menu, pos);
        app->applyCurrentPhase();
    }
    // A finger in logical-screen pixels (the window takes twice these).
    void fingerDown(int x, int y) { app->pointerPressed(2 * x, 2 * y); }
    void fingerMove(int x, int y) { app->pointerDragged(2 * x, 2 * y); }
    void fingerUp(int x, int y) { app->pointerReleased(2 * x, 2 * y); }
    // The first touch button painted last frame with this option and mask; false when there is none.
    bool findButton(int option, ULONG64 mask, int& x, int& y) const
    {
        for (int i = 0; i < app->nTouchButtonCount; ++i)
            if (app->nTouchButtonOption[i] == option && app->nTouchButtonK[i] == mask) {
                x = app->nTouchButtonX[i] + app->nTouchButtonW[i] / 2;
                y = app->nTouchButtonY[i] + app->nTouchButtonH[i] / 2;
                return true;
            }
        return false;
    }
    // The position of the first entry of the current menu with this text id.
    int posOf(int text) const
    {
        for (int pos = kMenuFirstItem; pos <= app->menu_[0]; ++pos)
            if ((app->menu_[pos] & kMenuTextIdMask) == text)
                return pos;
        return -1;
    }
};

// Tables of menu inputs: each case is shown from the main menu (its NEW GAME item selected) at
// c.menu and c.pos, arranged by c.arrange, and must leave c.wantPhase, c.wantMenu and c.wantPos
// (-1: not checked) and whatever c.holds says.
class MenuCaseFixture : public MenuFixture {
protected:
    template <class Case> void arrange(const Case& c)
    {
        show(MENU_MAIN);
        app->menuSet(c.menu, c.pos);
        app->applyCurrentPhase();
        ASSERT_EQ(app->iMenuPos_, c.pos);
        if (c.arrange)
            c.arrange(app);
    }
    template <class Case> void expectOutcome(const Case& c)
    {
        EXPECT_EQ(app->getCurrentPhase(), c.wantPhase);
        if (c.wantMenu >= 0) {
            EXPECT_EQ(app->iMenuIndex_, c.wantMenu);
        }
        if (c.wantPos >= 0) {
            EXPECT_EQ(app->iMenuPos_, c.wantPos);
        }
        if (c.holds) {
            EXPECT_TRUE(c.holds(app));
        }
    }
};

// A case's name as a test's: letters and digits, the rest underscores.
template <class Case> std::string menuCaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string testName;
    for (const char* p = info.param.name; *p; ++p)
        testName += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return testName;
}
