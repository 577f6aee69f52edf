// The game's overlay: the messages, the challenging-stage result, the score panel, the sound icon, the loading bar and the results screen.
#include "audio/SoundIds.h"
#include "game/GameRecord.h"
#include "graphics/Graphics.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include "sprites/Sprodel.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include <cwchar>

namespace {
// Indices into m_SpritesList.
enum { SPRITE_EFFECTS = 4, SPRITE_GAME = 6 };
// The two frames belong to different sprites: the sound icon is painted from SPRITE_EFFECTS, the
// small ship from SPRITE_GAME.
enum { FRAME_SOUND_ICON = 47, FRAME_SMALL_SHIP = 100 };
// Banner -6 shows the player line until its timer falls to this value, then the stage line.
constexpr int kFirstStagePlayerLineUntil = 54;
// The same count as FORMATION_SLOTS; the result screen compares for equality, so the two have to
// change together.
constexpr int kPerfectHits = 40;
constexpr int kCapturedMessageDy = 20;
constexpr int kMaxShipsShown = 5;
// Both distances are measured upwards from the bottom panel. The line also clears spriteHeight, so
// its two pixels end five above the tops of the ship icons (17 - 2 - 10).
constexpr int kWhiteLineAbovePanel = 17;
constexpr int kRowAbovePanel = 10;
constexpr int kLoadingBarWidth = 180, kLoadingBarHeight = 20;
// Strings are built in a buffer of 4096 bytes, released after drawing.
constexpr int kBufferChars = 4096 / sizeof(wchar_t);
} // namespace

// Paints the one layer chosen by `mode`; an unknown mode paints nothing. The playfield mode stacks
// its layers from back to front, so messages cover the playfield and the score panel covers both.
// Apart from this choice, the layers take their content from data_game, which must already exist.
void GameLoop::drawOverlay(Graphics* g, int mode)
{
    // Read before any layer is painted, so that paintScorePanel tests the clip the caller set,
    // even if a painter changes it on the way.
    const int clipHeightOnEntry = g->getClipHeight();
    switch (mode) {
    case OVERLAY_STARS:
        paintStarField(g);
        break;
    case OVERLAY_LOADING_BAR:
        paintLoadingBar(g);
        break;
    case OVERLAY_SOUND_ICON:
        paintSoundIcon(g);
        break;
    case OVERLAY_PLAYFIELD:
        paintPlayfieldLayer(g);
        paintMessages(g);
        paintScorePanel(g, clipHeightOnEntry);
        break;
    case OVERLAY_SCORE_PANEL:
        paintScorePanel(g, clipHeightOnEntry);
        break;
    default:
        break;
    }
}

// Sets font and palette on each call, so callers need not restore them; both stay current
// afterwards.
void GameLoop::drawHudText(Graphics* g, const wchar_t* text, int x, int y, int palette, int anchor)
{
    fntFontSet(FNT_TEXT);
    fntSetPalette(palette);
    fntDrawString(g, text, x, y, anchor);
}

// A text of the pack is drawn as it is stored, without a round trip through wide characters.
void GameLoop::drawHudText(Graphics* g, int textId, int x, int y, int palette, int anchor)
{
    fntFontSet(FNT_TEXT);
    fntSetPalette(palette);
    txtDrawText(g, textId, x, y, anchor);
}

// Builds "<text> <number>" (or another format taking the text and the number) and draws it.
void GameLoop::drawHudTextNumber(Graphics* g, const wchar_t* format, int textId, int number, int x, int y,
                                 int palette, int anchor)
{
    // The converted text is an array owned by this method and freed below. A null result prints as
    // an empty text, and delete[] accepts null.
    wchar_t* text = txtConvertTextToString(textId);
    wchar_t line[kBufferChars];
    std::swprintf(line, kBufferChars, format, text ? text : L"", number);
    drawHudText(g, line, x, y, palette, anchor);
    delete[] text;
}

// The buffer of 32 suits short formats only: the longest one used here, three spaces, an int of up
// to 11 characters and a percent sign, takes 15 and the terminator.
void GameLoop::drawHudNumber(Graphics* g, const wchar_t* format, int number, int x, int y, int palette, int anchor)
{
    wchar_t line[32];
    std::swprintf(line, 32, format, number);
    drawHudText(g, line, x, y, palette, anchor);
}

// Chooses the message from DG_BANNER, while DG_BANNER_TIMER decides whether it shows at all. The
// tick counts the timer down to -1, so 0 is the last value that still draws. Box state is tested
// first and hides any message whose timer is running.
void GameLoop::paintMessages(Graphics* g)
{
    const int* dg = data_game;
    const int W = m_nScreenWidth, H = m_nScreenHeight, F = FONT_MENU_HEIGHT;
    if (dg[DG_STATE] == GS_BOX) {
        g->setColor(0);
        // A margin of one sixth on each side leaves two thirds: a width of 240 gives x = 40 and a
        // box 160 wide.
        g->fillRect(W / 6, H / 6, 2 * W / 3, 2 * H / 3);
        g->setColor(0x80C8FF);
        g->drawRect(W / 6, H / 6, 2 * W / 3, 2 * H / 3);
        return;
    }
    if (dg[DG_BANNER_TIMER] < 0)
        return;
    const int cx = W / 2, upper = H / 2 - F, middle = H / 2;
    const int stageLinePalette = INK_CYAN;
    switch (dg[DG_BANNER]) {
    case BANNER_STAGE_START:
        // Only level 1 names the player above the stage number; later levels show the stage line
        // alone.
        if (dg[DG_LEVEL] == 1)
            drawHudTextNumber(g, L"%ls %d", TXT_PLAYER, currentPlayer, cx, upper, stageLinePalette, HCENTER);
        drawHudTextNumber(g, L"%ls %d", TXT_STAGE, dg[DG_LEVEL], cx, middle, stageLinePalette, HCENTER);
        break;
    case BANNER_CHALLENGE_START:
        drawHudText(g, TXT_CHALLENGING_STAGE, cx, upper, stageLinePalette, HCENTER);
        drawHudText(g, TXT_STAGE, cx, middle, stageLinePalette, HCENTER);
        break;
    case BANNER_FIRST_STAGE:
        if (dg[DG_BANNER_TIMER] > kFirstStagePlayerLineUntil)
            drawHudTextNumber(g, L"%ls %d", TXT_PLAYER, currentPlayer, cx, upper, stageLinePalette, HCENTER);
        else
            drawHudTextNumber(g, L"%ls %d", TXT_STAGE, dg[DG_LEVEL], cx, middle, stageLinePalette, HCENTER);
        break;
    case BANNER_GAME_OVER:
        drawHudText(g, TXT_GAME_OVER, cx, upper, stageLinePalette, HCENTER);
        break;
    case BANNER_CHALLENGE_RESULT:
        paintChallengeResult(g);
        break;
    case BANNER_SHIP_CAUGHT:
        drawHudText(g, TXT_FIGHTER_CAPTURED, cx, H / 2 + kCapturedMessageDy, INK_RED, HCENTER);
        // The jingle starts with the message's last frame.
        if (dg[DG_BANNER_TIMER] == 0)
            playAudio(SND_SHIP_CAPTURED_MESSAGE, kPlayOnce);
        break;
    case BANNER_READY:
        drawHudText(g, TXT_READY, cx, upper, stageLinePalette, HCENTER);
        break;
    case BANNER_PLAYER_READY:
        drawHudText(g, TXT_READY, cx, upper, stageLinePalette, HCENTER);
        drawHudTextNumber(g, L" %ls %d", TXT_PLAYER, currentPlayer, cx, middle, stageLinePalette, HCENTER);
        break;
    default:
        break;
    }
}

// Each result step adds its line to those of the steps before it.
void GameLoop::paintChallengeResult(Graphics* g)
{
    const int* dg = data_game;
    const int W = m_nScreenWidth, H = m_nScreenHeight, F = FONT_MENU_HEIGHT;
    // checkStageEnd starts the step at -1, where only the hits label shows. Step 1 adds the hit
    // count, step 2 the bonus label or the blinking "perfect" text, step 3 the bonus itself.
    const int step = dg[DG_RESULT_STEP];
    const bool perfect = dg[DG_BONUS_HITS] == kPerfectHits;
    // Must come before the measuring below, which uses the current font.
    fntFontSet(FNT_TEXT);
    wchar_t hits[32], bonus[32];
    // The leading space is part of the measured string, so the gap between label and number counts
    // towards the centring.
    std::swprintf(hits, 32, L" %d", dg[DG_BONUS_HITS]);
    // Despite its name, DG_GROUP_KILLS is shown here as the bonus amount.
    std::swprintf(bonus, 32, L" %d", dg[DG_GROUP_KILLS]);
    // With W = 240, a label of 100 and a number of 20, the label is centred on 110 and covers 60
    // to 160, the number is centred on 170 and covers 160 to 180. The label is shifted from the
    // start, so it does not jump when the number appears.
    const int hitsLabelWidth = txtGetStringWidth(TXT_CHALLENGE_HITS);
    const int bonusLabelWidth = txtGetStringWidth(TXT_BONUS);
    const int palette = INK_CYAN;
    // Label and number are each centred on a point shifted by half the other's width, so the two
    // join and the pair is centred on the screen.
    drawHudText(g, TXT_CHALLENGE_HITS, W / 2 - fntGetStringWidth(hits) / 2, H / 2, palette, HCENTER);
    if (step >= 1)
        drawHudText(g, hits, W / 2 + hitsLabelWidth / 2, H / 2, palette, HCENTER);
    if (!perfect) {
        if (step >= 2)
            drawHudText(g, TXT_BONUS, W / 2 - fntGetStringWidth(bonus) / 2, H / 2 + F, palette, HCENTER);
        if (step >= 3)
            drawHudText(g, bonus, W / 2 + bonusLabelWidth / 2, H / 2 + F, palette, HCENTER);
        return;
    }
    // In step 2 the text blinks, four timer values on and four off: 15 to 12 give 3 and show it,
    // 11 to 8 give 2 and hide it. From step 3 on it stays lit.
    if (step >= 3 || (step == 2 && (dg[DG_BANNER_TIMER] / 4) % 2 == 1))
        drawHudText(g, TXT_PERFECT, W / 2, H / 2 - F, INK_RED, HCENTER);
    if (step >= 3)
        paintPerfectBonusLine(g);
}

// "SPECIAL BONUS 10000 PTS": the bonus shown is the one awarded.
void GameLoop::paintPerfectBonusLine(Graphics* g)
{
    wchar_t* special = txtConvertTextToString(TXT_SPECIAL);
    wchar_t* bonus = txtConvertTextToString(TXT_BONUS);
    wchar_t* points = txtConvertTextToString(TXT_PTS);
    wchar_t line[kBufferChars];
    std::swprintf(line, kBufferChars, L"%ls %ls %d %ls", special ? special : L"", bonus ? bonus : L"",
                  data_game[DG_GROUP_KILLS], points ? points : L"");
    drawHudText(g, line, m_nScreenWidth / 2, m_nScreenHeight / 2 + FONT_MENU_HEIGHT, INK_YELLOW, HCENTER);
    delete[] points;
    delete[] bonus;
    delete[] special;
}

// Draws score, high score, sound icon, badges and spare ships. It is more than a painter: the
// extra-ship test runs from here, before the score and the ships are read, so a ship won now shows
// in the same frame.
void GameLoop::paintScorePanel(Graphics* g, int clipHeightOnEntry)
{
    const int* dg = data_game;
    const int W = m_nScreenWidth, H = m_nScreenHeight, F = FONT_MENU_HEIGHT;
    const int T = topBarHeight(), B = bottomPanelHeight();
    Sprodel* effects = m_SpritesList[SPRITE_EFFECTS];

    // The overlay tests for an extra ship each time it draws the score.
    checkExtraShip();

    // Widths are measured in the text font, whatever font the frame left current.
    fntFontSet(FNT_TEXT);
    const int labelX = 2 * txtGetStringWidth(TXT_UP) / 3;
    // The positional format prints the number before the text although the arguments keep the
    // helper's order of text, then number.
    drawHudTextNumber(g, L"%2$d%1$ls", TXT_UP, currentPlayer, labelX, T, INK_RED, LEFT);
    drawHudNumber(g, L"%d", dg[DG_SCORE], labelX, T + F, INK_WHITE, LEFT);

    const int playerState = dg[DG_PLAYER_STATE];
    // The high score is left out while the ships of two players change over.
    const bool switching = playerState == PS_SWITCH || playerState == PS_RETURN || playerState == PS_LEAVE;
    const bool shipFree = dg[DG_PARTNER_SLOT] >= 0 || clipHeightOnEntry == 350;
    if (shipFree && gameDifficulty != DIFFICULTY_CHALLENGE && !switching) {
        drawHudText(g, TXT_HIGH_SCORE, W / 2, T, INK_RED, HCENTER);
        // Shows the running score as soon as it passes the record; the stored high score is not
        // changed here.
        drawHudNumber(g, L"%d", dg[DG_SCORE] > dg[DG_HIGH_SCORE] ? dg[DG_SCORE] : dg[DG_HIGH_SCORE], W / 2, T + F,
                      INK_WHITE, HCENTER);
    }

    paintSoundIcon(g);

    g->setColor(0xFFFFFF);
    g->fillRect(0, H - B - spriteHeight - kWhiteLineAbovePanel, W, 2);

    // The badge row is right-aligned for the complete set, so badges appear from the left end of
    // their final place.
    int rowWidth = 0;
    // Measures every badge, including those not yet shown; measuring only the visible ones would
    // shift the row with each new badge.
    for (int i = 0; i < stage_icon_len; ++i)
        rowWidth += effects->getFrameWidth(stage_icon[i]) + 1;
    int x = W - rowWidth;
    for (int i = 0; i < dg[DG_ICON_SHOWN] && i < stage_icon_len; ++i) {
        const int frame = stage_icon[i];
        // An entry of 0 or less paints nothing but still takes up its width, as it did in the
        // measuring loop.
        if (frame > 0)
            effects->paintFrame(g, frame, x, H - B - effects->getFrameHeight(frame) - kRowAbovePanel, 0);
        x += effects->getFrameWidth(frame) + 1;
    }

    if (gameDifficulty == DIFFICULTY_CHALLENGE)
        return;
    // Lives drop to -1 at the game over; the loop then simply draws no ship.
    const int ships = dg[DG_LIVES] < kMaxShipsShown ? dg[DG_LIVES] : kMaxShipsShown;
    for (int j = 0; j < ships; ++j)
        m_SpritesList[SPRITE_GAME]->paintFrame(g, FRAME_SMALL_SHIP, 1 + j * spriteHeight,
                                               H - B - spriteHeight - kRowAbovePanel, 0);
}

void GameLoop::paintSoundIcon(Graphics* g)
{
    if (!isSoundActive())
        return;
    Sprodel* effects = m_SpritesList[SPRITE_EFFECTS];
    effects->paintFrame(g, FRAME_SOUND_ICON, m_nScreenWidth - effects->getFrameWidth(FRAME_SOUND_ICON), topBarHeight(),
                        0);
}

void GameLoop::paintLoadingBar(Graphics* g)
{
    const int x = m_nScreenWidth / 2 - kLoadingBarWidth / 2, y = m_nScreenHeight / 2 - kLoadingBarHeight / 2;
    g->setColor(0x202020);
    g->fillRect(x, y, kLoadingBarWidth, kLoadingBarHeight);
    g->setColor(0xFFFFFF);
    g->drawRect(x, y, kLoadingBarWidth, kLoadingBarHeight);
    // Multiplying before dividing keeps the integer result: 50 percent gives 90 pixels, whereas 50
    // / 100 would give 0. The percentage has to stay within 0 to 100 for the bar to fit its frame.
    g->fillRect(x, y, data_game[DG_LOAD_PERCENT] * kLoadingBarWidth / 100, kLoadingBarHeight);
}

// Reuses the star and score panel layers as background, then sets the text font again before
// measuring.
void GameLoop::paintResults(Graphics* g)
{
    const int* dg = data_game;
    const int W = m_nScreenWidth, H = m_nScreenHeight, F = FONT_MENU_HEIGHT;
    drawOverlay(g, OVERLAY_STARS);
    drawOverlay(g, OVERLAY_SCORE_PANEL);
    fntFontSet(FNT_TEXT);
    int labelWidth = txtGetStringWidth(TXT_SHOTS_FIRED);
    // The widest of the three labels sets the number column, so the numbers line up whatever the
    // language; the spaces in their formats make the gap.
    for (int id : {TXT_NUMBER_OF_HITS, TXT_HIT_MISS_RATIO})
        labelWidth = max(labelWidth, txtGetStringWidth(id));
    const int x1 = W / 4, x2 = x1 + labelWidth;
    drawHudText(g, TXT_RESULTS, W / 2, H / 2 - 2 * F, INK_RED, HCENTER);
    drawHudText(g, TXT_SHOTS_FIRED, x1, H / 2 - F, INK_YELLOW, LEFT);
    drawHudNumber(g, L"   %d", dg[DG_SHOTS_FIRED], x2, H / 2 - F, INK_YELLOW, LEFT);
    drawHudText(g, TXT_NUMBER_OF_HITS, x1, H / 2, INK_YELLOW, LEFT);
    drawHudNumber(g, L"   %d", dg[DG_HITS], x2, H / 2, INK_YELLOW, LEFT);
    drawHudText(g, TXT_HIT_MISS_RATIO, x1, H / 2 + F, INK_WHITE, LEFT);
    // Without a shot there is nothing to divide by, so the ratio shows 0. Otherwise it is cut off,
    // not rounded: 2 hits from 3 shots give 66%.
    const bool counted = dg[DG_HITS] != 0 && dg[DG_SHOTS_FIRED] != 0;
    drawHudNumber(g, L"   %d%%", counted ? dg[DG_HITS] * 100 / dg[DG_SHOTS_FIRED] : 0, x2, H / 2 + F, INK_WHITE, LEFT);
}
