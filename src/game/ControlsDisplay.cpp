// The in-game touch controls: top bar with the menu button, and the bottom panel with buttons or a slider.
#include "graphics/Graphics.h"
#include "shell/GameLoop.h"
#include "sprites/Sprodel.h"

namespace {
// Frames of the button sprite; each button's held frame is the one after it.
enum {
    FRAME_LEFT = 5,
    FRAME_RIGHT = 7,
    FRAME_FIRE = 9,
    FRAME_MENU_OPEN = 11,
    FRAME_MENU = 12,
    FRAME_FIRE_LEFT = 13,
    FRAME_FIRE_RIGHT = 15
};
enum { FRAME_TOP_BAR = 0, FRAME_BOTTOM_PANEL = 1 };
enum { FRAME_KNOB = 0, FRAME_TRACK = 1 };
const ULONG64 kMenuMask = 0x1000;
}

// A sprite that isn't loaded measures 0 here and in controlsFrameHeight, so the layout code can
// run before the sprites exist; paintControlsFrame then draws nothing.
int GameLoop::controlsFrameWidth(int entry, int frame) const
{
    return m_SpritesList && m_SpritesList[entry] ? m_SpritesList[entry]->getFrameWidth(frame) : 0;
}

int GameLoop::controlsFrameHeight(int entry, int frame) const
{
    return m_SpritesList && m_SpritesList[entry] ? m_SpritesList[entry]->getFrameHeight(frame) : 0;
}

void GameLoop::paintControlsFrame(Graphics* g, int entry, int frame, int x, int y)
{
    if (m_SpritesList && m_SpritesList[entry])
        m_SpritesList[entry]->paintFrame(g, frame, x, y, 0);
}

// Picks at most one button to show as held: the first flag set in this order wins, so leftPressed
// hides shootPressed. The result is the normal frame number, to which paintButtonScheme adds 1; -1
// matches no button.
int GameLoop::heldControlFrame() const
{
    if (isIngameMenu)
        return -1;
    if (leftPressed)
        return FRAME_LEFT;
    if (rightPressed)
        return FRAME_RIGHT;
    if (shootPressed)
        return FRAME_FIRE;
    if (leftShootPressed)
        return FRAME_FIRE_LEFT;
    if (rightShootPressed)
        return FRAME_FIRE_RIGHT;
    return -1;
}

// Paints the controls and registers their touch areas from the same measurements, so that a layout
// change moves both together. While the in-game menu is open the controls are still painted, but
// none of their areas are registered.
void GameLoop::paintTouchScreen(Graphics* g)
{
    const int W = m_nScreenWidth, H = m_nScreenHeight;
    const int topHeight = controlsFrameHeight(kSpriteBars, FRAME_TOP_BAR);
    const int panelHeight = controlsFrameHeight(kSpriteBars, FRAME_BOTTOM_PANEL);
    const int barX = (W - controlsFrameWidth(kSpriteBars, FRAME_BOTTOM_PANEL)) / 2;

    // The black strip spans the whole width because the panel sprite is centred and may be
    // narrower than the screen: with W = 320 and a 240-pixel panel, barX is 40 and 40 pixels
    // remain on either side.
    g->setColor(0);
    g->fillRect(0, H - panelHeight, W, panelHeight);
    paintControlsFrame(g, kSpriteBars, FRAME_TOP_BAR, barX, 0);
    paintControlsFrame(g, kSpriteBars, FRAME_BOTTOM_PANEL, barX, H - panelHeight);

    const int menuW = controlsFrameWidth(kSpriteButtons, FRAME_MENU);
    const int menuH = controlsFrameHeight(kSpriteButtons, FRAME_MENU);
    const int menuX = (W - menuW) / 2, menuY = (topHeight - menuH) / 2;
    paintControlsFrame(g, kSpriteButtons, isIngameMenu ? FRAME_MENU_OPEN : FRAME_MENU, menuX, menuY);
    if (!isIngameMenu)
        addTouchButton(menuX, menuY, menuW, menuH, kMenuMask);

    if (touchMode == TOUCH_MODE_SLIDER)
        paintSliderScheme(g);
    else
        paintButtonScheme(g);
}

void GameLoop::paintSliderScheme(Graphics* g)
{
    const int W = m_nScreenWidth, H = m_nScreenHeight;
    const int panelHeight = controlsFrameHeight(kSpriteBars, FRAME_BOTTOM_PANEL);
    const int trackW = controlsFrameWidth(kSpriteSlider, FRAME_TRACK);
    const int trackX = (W - trackW) / 2;
    // The area is as wide as the track but as high as the whole panel, so a finger may stray above
    // or below the track. Its mask is 0; the TOUCH_SLIDER kind tells it apart from the buttons.
    if (!isIngameMenu)
        addTouchButton(trackX, H - panelHeight, trackW, panelHeight, 0, TOUCH_SLIDER);
    const int middle = H - panelHeight / 2;
    paintControlsFrame(g, kSpriteSlider, FRAME_TRACK, trackX,
                       middle - controlsFrameHeight(kSpriteSlider, FRAME_TRACK) / 2);
    // The clamp works on a copy and leaves gameScrollX as it is. With trackX = 40 and trackW =
    // 160, a scroll of 10 paints the knob at 40 and one of 230 at 200.
    int knobX = gameScrollX;
    if (knobX < trackX)
        knobX = trackX;
    else if (knobX > trackX + trackW)
        knobX = trackX + trackW;
    paintControlsFrame(g, kSpriteSlider, FRAME_KNOB, knobX, middle - controlsFrameHeight(kSpriteSlider, FRAME_KNOB) / 2);
}

void GameLoop::paintButtonScheme(Graphics* g)
{
    const int W = m_nScreenWidth, H = m_nScreenHeight;
    const int panelHeight = controlsFrameHeight(kSpriteBars, FRAME_BOTTOM_PANEL);
    const int panelY = H - panelHeight;
    const int barX = (W - controlsFrameWidth(kSpriteBars, FRAME_BOTTOM_PANEL)) / 2;
    const int leftW = controlsFrameWidth(kSpriteButtons, FRAME_LEFT);
    const int rightW = controlsFrameWidth(kSpriteButtons, FRAME_RIGHT);
    const int fireW = controlsFrameWidth(kSpriteButtons, FRAME_FIRE);
    const int fireRightW = controlsFrameWidth(kSpriteButtons, FRAME_FIRE_RIGHT);
    const int moveY = panelY + (panelHeight - controlsFrameHeight(kSpriteButtons, FRAME_LEFT)) / 2;
    // The height of the fire-and-left frame also places fire-and-right, so both frames need the
    // same height to sit centred.
    const int comboY = panelY + (panelHeight - controlsFrameHeight(kSpriteButtons, FRAME_FIRE_LEFT)) / 2;
    const int fireY = panelY + (panelHeight - controlsFrameHeight(kSpriteButtons, FRAME_FIRE)) / 2;

    const int held = heldControlFrame();
    auto paintButton = [&](int frame, int x, int y) {
        paintControlsFrame(g, kSpriteButtons, frame == held ? frame + 1 : frame, x, y);
    };
    // The fire buttons overlap: fire lies over fire-and-right, fire-and-left over fire.
    paintButton(FRAME_LEFT, barX, moveY);
    paintButton(FRAME_RIGHT, barX + leftW + 5, moveY);
    paintButton(FRAME_FIRE_RIGHT, W - fireRightW - barX, comboY);
    // The fire buttons are staggered by thirds of fireRightW. With W = 240, barX = 0, fireW = 40
    // and fireRightW = 30 they start at 210 (fire-and-right), 179 (fire) and 161 (fire-and-left),
    // which is why the painting order matters.
    paintButton(FRAME_FIRE, W - fireW - 2 * fireRightW / 3 - barX - 1, fireY);
    paintButton(FRAME_FIRE_LEFT, W - fireW - 4 * fireRightW / 3 - barX + 1, comboY);

    if (isIngameMenu)
        return;
    const ULONG64 left = touchLeftMask(), right = touchRightMask(), fire = touchFireMask();
    // The areas take the panel's whole height; where they overlap the one registered last wins.
    addTouchButton(barX, panelY, leftW, panelHeight, left, TOUCH_CONTROL);
    addTouchButton(barX + leftW + 5, panelY, rightW, panelHeight, right, TOUCH_CONTROL);
    // Adding barX to the width carries this area to the right screen edge. Its mask joins two
    // controls, so one finger can fire and steer.
    addTouchButton(W - fireRightW - barX, panelY, barX + fireRightW, panelHeight, fire | right, TOUCH_CONTROL);
    addTouchButton(W - fireW - fireRightW / 3 - barX + 1, panelY, fireW - fireRightW / 3 - barX, panelHeight, fire,
                   TOUCH_CONTROL);
    // This area ends exactly where the fire area begins: with the numbers above it covers 161 to
    // 190 and fire starts at 191. Change the two offsets together, or a gap or an overlap appears.
    addTouchButton(W - fireW - 4 * fireRightW / 3 - 2 * barX + 1, panelY, barX + fireRightW, panelHeight, fire | left,
                   TOUCH_CONTROL);
}
