// Taps scripted through the runner's window across screen changes: the keys a screen's buttons held,
// double taps on a flashing menu item, and clicks quicker than one frame.
#include "SimProcess.h"
#include "game/GameRecord.h"
#include "shell/GameLoop.h"
#include <QMap>
#include <QPoint>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Columns of the runner's trace and touch-area files.
enum { TRACE_FRAME, TRACE_PHASE, TRACE_DG_STATE, TRACE_PLAYER_STATE, TRACE_MENU = 9, TRACE_POS };
enum { AREA_FRAME, AREA_X, AREA_Y, AREA_W, AREA_H, AREA_KEY, AREA_OPTION };

// Items of the menus the walks tap (positions in the menu rows).
constexpr int kMainNewGame = 2, kMainOptions = 3, kMainHighScores = 4, kMainHelp = 5;
constexpr int kHighScoresBack = 5;
constexpr int kOptionsTouchMode = 3;
constexpr int kOptionsSound = 2;
constexpr int kHelpControls = 5;
// Masks of the buttons tapped: the in-game menu button and the back arrow, the middle fire button,
// the right half of a value item.
constexpr qulonglong kSoftKey1 = 0x1000, kSoftKey2 = 0x2000, kFire = 0x4020, kRight = 0x10040;
// A released item acts in the seventh frame after its release.
constexpr int kFlashFrames = 7;
// Frames a walk waits at most for the screen it tapped its way to.
constexpr int kScreenWait = 200;
// The touch mode of a first start.
constexpr int kFirstTouchMode = 1;
// What Shown::optionAt answers where no touch area lies.
constexpr int kNoArea = -100;

// What one run of a script showed: its trace, the touch areas each frame registered, the settings
// the game kept, those a restart in the same home reads back, and the game record at the end.
struct Shown {
    QStringList trace; // frame n is line n - 1
    QMap<int, std::vector<QStringList>> areas;
    QMap<QString, int> kept, saved;
    QStringList record; // `dg INDEX VALUE` lines and the game's object rows

    int at(int frame, int column) const
    {
        return frame >= 1 && frame <= trace.size() ? trace[frame - 1].split('\t').value(column).toInt() : -1;
    }
    int recorded(int index) const
    {
        for (const QString& line : record)
            if (line.startsWith(QString("dg %1 ").arg(index)))
                return line.section(' ', 2).toInt();
        return -1;
    }
    // The first frame after `after` whose column holds the value; -1 when none does.
    int firstFrame(int column, int value, int after = 0) const
    {
        for (int frame = after + 1; frame <= trace.size(); ++frame)
            if (at(frame, column) == value)
                return frame;
        return -1;
    }
    // The window point at the middle of the first area with this option (and mask, when given)
    // that the frame's paint registered; (-1, -1) when there is none.
    QPoint areaCentre(int frame, int option, qulonglong key = 0) const
    {
        for (const QStringList& a : areas.value(frame))
            if (a.value(AREA_OPTION).toInt() == option && (key == 0 || a.value(AREA_KEY).toULongLong() == key))
                return QPoint(2 * (a[AREA_X].toInt() + a[AREA_W].toInt() / 2),
                              2 * (a[AREA_Y].toInt() + a[AREA_H].toInt() / 2));
        return QPoint(-1, -1);
    }
    // The option of the first area holding the window point; kNoArea when none does.
    int optionAt(int frame, QPoint window) const
    {
        const QPoint p = window / 2;
        for (const QStringList& a : areas.value(frame)) {
            const int x = a[AREA_X].toInt(), y = a[AREA_Y].toInt();
            if (p.x() >= x && p.x() <= x + a[AREA_W].toInt() && p.y() >= y && p.y() <= y + a[AREA_H].toInt())
                return a[AREA_OPTION].toInt();
        }
        return kNoArea;
    }
    // The menus shown from frame `from` on, each visit once, and whether a game ran.
    QList<int> menusShown(int from) const
    {
        QList<int> menus;
        for (int frame = from; frame <= trace.size(); ++frame) {
            const int menu = at(frame, TRACE_MENU);
            if (menu >= 0 && (menus.isEmpty() || menus.last() != menu))
                menus << menu;
        }
        return menus;
    }
    bool gameRan() const { return firstFrame(TRACE_PHASE, PHASE_GAME) > 0; }
};

// The first line in which two files differ, with its number; empty when they are the same.
std::string firstDifference(const QStringList& a, const QStringList& b)
{
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QString("line %1: '%2' against '%3'").arg(i + 1).arg(a.value(i), b.value(i)).toStdString();
    return {};
}

QMap<QString, int> readSettings(const QString& path)
{
    QMap<QString, int> values;
    for (const QString& line : readLines(path)) {
        const QStringList f = line.split(' ');
        values[f.value(0)] = f.value(1).toInt();
    }
    return values;
}

// Pointer events for the runner's window, played from a cold start (or a started game) in a home
// of their own.
class TapScript {
public:
    explicit TapScript(QStringList options = {}) : options(options) {}
    // Pressed before frame `down` and lifted before frame `up`: with both in one frame, the click
    // is quicker than a frame.
    void tap(QPoint at, int down, int up)
    {
        lines << QString("%1 press %2 %3").arg(down).arg(at.x()).arg(at.y())
              << QString("%1 release %2 %3").arg(up).arg(at.x()).arg(at.y());
    }
    Shown run(int frames) const
    {
        QTemporaryDir dir;
        QFile script(dir.filePath("taps.txt"));
        script.open(QIODevice::WriteOnly);
        script.write(lines.join('\n').toUtf8() + '\n');
        script.close();
        const QString home = dir.filePath("home"), record = dir.filePath("record.txt");
        const SimRun r = runSim(QStringList(options)
                                << "--home" << home << "--frames" << QString::number(frames) << "--input"
                                << script.fileName() << "--trace" << dir.filePath("trace.tsv") << "--areas"
                                << dir.filePath("areas.tsv") << "--dump-settings" << dir.filePath("kept.txt")
                                << "--dump" << QString("%1=%2").arg(frames).arg(record));
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
        Shown shown;
        shown.trace = readLines(dir.filePath("trace.tsv")).mid(1);
        QStringList areas = readLines(dir.filePath("areas.tsv"));
        for (int i = 1; i < areas.size(); ++i) {
            const QStringList a = areas[i].split('\t');
            shown.areas[a[AREA_FRAME].toInt()].push_back(a);
        }
        shown.kept = readSettings(dir.filePath("kept.txt"));
        shown.record = readLines(record);
        // A restart reads the settings back in its seventh frame.
        runSim({"--home", home, "--frames", "8", "--dump-settings", dir.filePath("saved.txt")});
        shown.saved = readSettings(dir.filePath("saved.txt"));
        return shown;
    }

private:
    QStringList options, lines;
};

// Taps the item at `option` of the screen shown at frame `shown`, a press held over one frame, and
// returns the first frame the menu shows after it; -1 when it does not.
int tapItemFor(TapScript& script, int shown, int option, int menu)
{
    if (shown <= 0)
        return -1;
    const Shown before = script.run(shown);
    const QPoint at = before.areaCentre(shown, option);
    EXPECT_GE(at.x(), 0) << "no item " << option << " at frame " << shown;
    script.tap(at, shown + 1, shown + 2);
    return script.run(shown + kScreenWait).firstFrame(TRACE_MENU, menu, shown);
}

// A cold start to the main menu: the sound question answered with its first answer (no sound),
// the title tapped. Returns the frame the main menu first shows in.
int toMainMenu(TapScript& script)
{
    const Shown start = script.run(kScreenWait);
    const int question = start.firstFrame(TRACE_MENU, MENU_SOUND_QUESTION);
    EXPECT_GT(question, 0);
    script.tap(start.areaCentre(question, kMenuFirstItem), question + 1, question + 2);
    const int title = script.run(question + kScreenWait).firstFrame(TRACE_PHASE, PHASE_SPLASH);
    EXPECT_GT(title, 0);
    script.tap(QPoint(240, 400), title + 1, title + 2);
    return script.run(title + kScreenWait).firstFrame(TRACE_MENU, MENU_MAIN);
}

// A flashed menu item leaves the key it raised held, and a plain button whose key is held ignores a
// press, so after HIGH SCORE, BACK, HELP and a help page the back arrow (same button index and key)
// took two taps; entering a menu or a phase lets go of every key touch buttons raised.
TEST(TapRunnerTest, TheBackArrowOfAHelpPageReachedFromTheHighScoresActsAtTheFirstTap)
{
    // The BACK item of the high scores left its key held, and the back arrow is the same button
    // index and key: a held key is not pressed again, so the arrow took two taps.
    TapScript script;
    int shown = toMainMenu(script);
    ASSERT_GT(shown, 0);
    for (const auto& step : {std::make_pair(kMainHighScores, int(MENU_HIGH_SCORES)),
                             std::make_pair(kHighScoresBack, int(MENU_MAIN)), std::make_pair(kMainHelp, int(MENU_HELP)),
                             std::make_pair(int(kMenuFirstItem), int(MENU_HELP_PAGE_FIRST))}) {
        shown = tapItemFor(script, shown, step.first, step.second);
        ASSERT_GT(shown, 0) << "menu " << step.second;
    }
    const QPoint arrow = script.run(shown).areaCentre(shown, GameLoop::TOUCH_PLAIN, kSoftKey2);
    ASSERT_GE(arrow.x(), 0);
    script.tap(arrow, shown + 1, shown + 2);
    const Shown after = script.run(shown + kScreenWait);
    // A plain button acts in the frame the finger comes down.
    EXPECT_EQ(after.at(shown + 1, TRACE_MENU), MENU_HELP);
    EXPECT_EQ(after.menusShown(shown), (QList<int>{MENU_HELP_PAGE_FIRST, MENU_HELP}));
}

// A second tap on a main menu item whose first tap is flashing, by when it comes down and up,
// counted from the frame in which the first tap's flash acts.
struct SecondTap {
    const char* when;
    int down, up;
    bool onTheNewScreen; // pressed and lifted after the new menu showed
};
const SecondTap kSecondTaps[] = {
    {"released while the item flashes", -5, -4, false},
    {"released in the frame before the flash acts", -2, -1, false},
    {"released in the frame the flash acts", -1, 0, false},
    {"clicked quicker than a frame, in the frame the flash acts", 0, 0, false},
    {"pressed before the flash acts and released after it", -1, 1, false},
    {"pressed in the frame the flash acts and released after it", 0, 1, false},
    {"pressed and released on the new menu", 1, 2, true},
};

// The item double-tapped, the menu it opens, and what a tap made on that menu where the finger
// lies does there (the menu then shown, the sound option then saved).
struct DoubleTapped {
    const char* item;
    int pos, opens;
    int optionUnderTheFinger; // in the menu opened
    int menuAfterATapThere, soundAfterATapThere;
};
const DoubleTapped kDoubleTapped[] = {
    {"OPTIONS", kMainOptions, MENU_OPTIONS, kOptionsSound, MENU_OPTIONS, 1},
    {"HELP", kMainHelp, MENU_HELP, kHelpControls, MENU_HELP_CONTROLS, 0},
    {"NEW GAME", kMainNewGame, MENU_NEW_GAME, kNoArea, MENU_NEW_GAME, 0},
};

// A release in the frame a flash acts would start it again with the old screen's button index, so
// the new screen's button of that index acted by itself (OPTIONS switched the sound on, NEW GAME
// started a game); entering a menu or a phase drops the pending flash, so a screen acts only on a
// touch made on it.
TEST(TapRunnerTest, ADoubleTapOpensTheMenuOnceAndTheNewMenuActsOnlyOnATapMadeOnIt)
{
    TapScript start;
    const int shown = toMainMenu(start);
    ASSERT_GT(shown, 0);
    const Shown mainMenu = start.run(shown);
    for (const DoubleTapped& item : kDoubleTapped) {
        const QPoint at = mainMenu.areaCentre(shown, item.pos);
        ASSERT_GE(at.x(), 0) << item.item;
        for (const SecondTap& second : kSecondTaps) {
            const std::string name = std::string(item.item) + ", second tap " + second.when;
            TapScript script = start;
            const int firstUp = shown + 2, flash = firstUp + kFlashFrames;
            script.tap(at, shown + 1, firstUp);
            script.tap(at, flash + second.down, flash + second.up);
            const Shown r = script.run(flash + 3 * kFlashFrames);
            // A release while the item flashes starts the flash again.
            const int opened = second.up < 0 ? flash + second.up + kFlashFrames : flash;
            EXPECT_EQ(r.firstFrame(TRACE_MENU, item.opens, shown), opened) << name;
            if (second.onTheNewScreen) {
                ASSERT_EQ(r.optionAt(flash, at), item.optionUnderTheFinger) << name;
                EXPECT_EQ(r.at(flash + 3 * kFlashFrames, TRACE_MENU), item.menuAfterATapThere) << name;
                EXPECT_EQ(r.saved.value("soundOption"), item.soundAfterATapThere) << name;
            } else {
                EXPECT_EQ(r.menusShown(shown), (QList<int>{MENU_MAIN, item.opens})) << name;
                EXPECT_EQ(r.saved.value("soundOption"), 0) << name;
                EXPECT_EQ(r.kept.value("soundOption"), 0) << name;
            }
            EXPECT_FALSE(r.gameRan()) << name;
        }
    }
}

// A target of a click quicker than a frame: the script up to it, the click, and what one click does.
struct QuickClick {
    const char* target;
    QStringList options;
    std::function<bool(TapScript&, int& frame, QPoint& at)> reach;
    std::function<bool(const Shown&, int clicked)> actedOnce;
};

// The game started by the runner, at the first frame of the first stage's entry with the ship on screen.
bool inTheGame(TapScript& script, int& frame, QPoint& at, int option, qulonglong key)
{
    const Shown r = script.run(kScreenWait);
    for (frame = 1; frame <= kScreenWait; ++frame)
        if (r.at(frame, TRACE_DG_STATE) == GS_ENTRY && r.at(frame, TRACE_PLAYER_STATE) == PS_CONTROL)
            break;
    at = r.areaCentre(frame, option, key);
    return frame < kScreenWait && at.x() >= 0;
}

const QuickClick kQuickClicks[] = {
    {"the in-game menu button", {"--start-game"},
     [](TapScript& s, int& frame, QPoint& at) { return inTheGame(s, frame, at, GameLoop::TOUCH_PLAIN, kSoftKey1); },
     [](const Shown& r, int clicked) {
         return r.at(clicked, TRACE_MENU) == MENU_INGAME && r.menusShown(1) == QList<int>{MENU_INGAME};
     }},
    {"the fire button", {"--start-game", "--touch-mode", "1"},
     [](TapScript& s, int& frame, QPoint& at) { return inTheGame(s, frame, at, GameLoop::TOUCH_CONTROL, kFire); },
     [](const Shown& r, int) { return r.recorded(DG_SHOTS_FIRED) == 1; }},
    {"the back arrow of a help page", {},
     [](TapScript& s, int& frame, QPoint& at) {
         frame = tapItemFor(s, toMainMenu(s), kMainHelp, MENU_HELP);
         frame = tapItemFor(s, frame, kMenuFirstItem, MENU_HELP_PAGE_FIRST);
         at = s.run(frame).areaCentre(frame, GameLoop::TOUCH_PLAIN, kSoftKey2);
         return frame > 0 && at.x() >= 0;
     },
     [](const Shown& r, int clicked) {
         return r.at(clicked, TRACE_MENU) == MENU_HELP &&
                r.menusShown(clicked - 1) == (QList<int>{MENU_HELP_PAGE_FIRST, MENU_HELP});
     }},
    {"the right half of the touch-mode item", {},
     [](TapScript& s, int& frame, QPoint& at) {
         frame = tapItemFor(s, toMainMenu(s), kMainOptions, MENU_OPTIONS);
         at = s.run(frame).areaCentre(frame, kOptionsTouchMode, kRight);
         return frame > 0 && at.x() >= 0;
     },
     [](const Shown& r, int) { return r.saved.value("touchMode") == kFirstTouchMode + 1; }},
};

// With one pointer state, a press lifted before the next frame reaches the buttons as a bare
// release, which the in-game menu button, the back arrow, the fire buttons and the swipe tap do not
// act on. A release that follows a press no frame has seen yet waits for the frame after the one
// that sees the press, so such a click acts once, frame for frame as a press held over one frame;
// the title and the pause screen, which wait for the release, answer it a frame later.
TEST(TapRunnerTest, AClickQuickerThanAFrameActsOnceAsAPressHeldOverOneFrameDoes)
{
    for (const QuickClick& c : kQuickClicks) {
        TapScript base(c.options);
        int frame = 0;
        QPoint at;
        ASSERT_TRUE(c.reach(base, frame, at)) << c.target;
        const int clicked = frame + 1, end = clicked + 3 * kFlashFrames;
        TapScript quick = base, held = base;
        quick.tap(at, clicked, clicked);
        held.tap(at, clicked, clicked + 1);
        const Shown q = quick.run(end), h = held.run(end);
        EXPECT_TRUE(c.actedOnce(h, clicked)) << c.target << ", held over one frame";
        EXPECT_TRUE(c.actedOnce(q, clicked)) << c.target << ", quicker than a frame";
        // Frame for frame the same game: either way the press is seen in one frame, the release in the next.
        EXPECT_EQ(firstDifference(q.trace, h.trace), "") << c.target << ", the traces";
        EXPECT_EQ(firstDifference(q.record, h.record), "") << c.target << ", the games";
        EXPECT_EQ(q.saved, h.saved) << c.target;
    }
}

} // namespace
