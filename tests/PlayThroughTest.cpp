// A new player's first game in the real window: the front end, moving, firing, the in-game menu and quitting.
#include "RealWindow.h"
#include "SimProcess.h"
#include "menus/MenuIds.h"
#include "shell/GameLoop.h"
#include <QFile>
#include <QMap>
#include <algorithm>
#include <vector>

namespace {

// One step of the walk the runner plays with keys; a named step leaves the screen of that name.
struct Step {
    int frame;
    int key;
    const char* screen;
};
const Step kWalk[] = {
    {20, Qt::Key_Return, "sound"},      // its first answer: no sound
    {100, Qt::Key_Return, "title"},     // a key acts as a tap there
    {130, Qt::Key_Return, "main"},      // NEW GAME
    {160, Qt::Key_Return, "new-game"},  // START
    {260, Qt::Key_Escape, "game"},      // the in-game menu
    {280, Qt::Key_Down, nullptr},
    {290, Qt::Key_Down, nullptr},
    {300, Qt::Key_Down, nullptr},
    {310, Qt::Key_Return, "in-game"},   // QUIT GAME
    {330, Qt::Key_Down, nullptr},
    {340, Qt::Key_Return, "quit-game"}, // YES
    {360, Qt::Key_Return, "title-again"},
    {370, Qt::Key_Down, nullptr},
    {380, Qt::Key_Down, nullptr},
    {390, Qt::Key_Down, nullptr},
    {400, Qt::Key_Down, nullptr},
    {410, Qt::Key_Down, nullptr},
    {420, Qt::Key_Return, "main-again"}, // EXIT
    {440, Qt::Key_Down, nullptr},
    {450, Qt::Key_Return, "quit"},       // YES
};
constexpr int kWalkFrames = 460;
// A tap or press the window has not answered after this long is made again.
constexpr int kRetryMs = 2000;
// A screen is pictured this many frames after it first shows, once it has settled.
constexpr int kSettleFrames = 3;
// The trace's columns: the phase, and the menu shown with its selected position.
enum { TRACE_FRAME, TRACE_PHASE, TRACE_MENU = 9, TRACE_POS, TRACE_COLUMNS };
// The touch areas' columns.
enum { AREA_FRAME, AREA_X, AREA_Y, AREA_W, AREA_H, AREA_KEY, AREA_OPTION, AREA_COLUMNS };

struct Area {
    QRect rect; // logical pixels, right and bottom edges included as the hit test has them
    qulonglong key;
    int option;
    QPoint centre() const { return rect.center(); }
};

// What the runner showed of one screen of the walk: its picture once settled, the touch areas
// registered then, and the area the walk's key chose (the selected item).
struct Screen {
    QImage picture;
    std::vector<Area> areas;
    Area chosen{};
};

// The walk in the runner: where the real window's items lie and what its screens show.
class RunnerWalk {
public:
    bool run(QString& error)
    {
        QFile script(dir.filePath("walk.txt"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        for (const Step& s : kWalk)
            script.write(QString("%1 key %2\n%1 keyup %2\n").arg(s.frame).arg(s.key).toUtf8());
        script.close();
        const QStringList walk = {"--frames", QString::number(kWalkFrames), "--input", script.fileName(),
                                  "--trace", dir.filePath("trace.txt"), "--areas", dir.filePath("areas.txt")};
        if (runSim(walk).exitCode != 0 || !readTrace() || !readAreas()) {
            error = "the runner did not play the walk";
            return false;
        }
        // The settled frame of each named step's screen, pictured in a second run.
        QStringList shots = walk;
        for (const Step& s : kWalk) {
            if (!s.screen)
                continue;
            int first = s.frame - 1;
            while (first > 1 && sameScreen(first - 1, s.frame - 1))
                --first;
            settled[s.screen] = first + kSettleFrames;
            const QString picture = dir.filePath(QString(s.screen) + ".png");
            shots << "--shot" << QString("%1=%2").arg(first + kSettleFrames).arg(picture);
        }
        if (runSim(shots).exitCode != 0) {
            error = "the runner drew no pictures";
            return false;
        }
        for (const Step& s : kWalk) {
            if (!s.screen)
                continue;
            Screen& screen = screens[s.screen];
            screen.picture = QImage(dir.filePath(QString(s.screen) + ".png"));
            screen.areas = areas.value(settled[s.screen]);
            // The key acted on the layout the frame before it showed, on the item selected then.
            const int pos = trace[s.frame - 1][TRACE_POS];
            for (const Area& a : areas.value(s.frame - 1))
                if (pos >= 0 && a.option == pos)
                    screen.chosen = a;
            if (screen.picture.isNull() || (pos >= 0 && screen.chosen.rect.isEmpty())) {
                error = QString("no picture or chosen item for the screen %1").arg(s.screen);
                return false;
            }
        }
        return true;
    }
    // The phase and menu the runner shows at a frame.
    QPair<int, int> shownAt(int frame) const { return {trace[frame][TRACE_PHASE], trace[frame][TRACE_MENU]}; }
    const Screen& screen(const char* name) const { return screens.find(name).value(); }

private:
    bool sameScreen(int a, int b) const { return shownAt(a) == shownAt(b); }
    bool readTrace()
    {
        const QStringList lines = readLines(dir.filePath("trace.txt"));
        trace.assign(lines.size(), {});
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList f = lines[i].split('\t');
            if (f.size() != TRACE_COLUMNS || f[TRACE_FRAME].toInt() != i)
                return false;
            for (const QString& v : f)
                trace[i].push_back(v.toInt());
        }
        return trace.size() == kWalkFrames + 1;
    }
    bool readAreas()
    {
        const QStringList lines = readLines(dir.filePath("areas.txt"));
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList f = lines[i].split('\t');
            if (f.size() != AREA_COLUMNS)
                return false;
            // The screen's edge cuts the areas that reach it.
            const QRect rect(f[AREA_X].toInt(), f[AREA_Y].toInt(), f[AREA_W].toInt() + 1, f[AREA_H].toInt() + 1);
            areas[f[AREA_FRAME].toInt()].push_back(
                {rect & QRect(0, 0, kLogicalW, kLogicalH), f[AREA_KEY].toULongLong(), f[AREA_OPTION].toInt()});
        }
        return !areas.isEmpty();
    }

    QTemporaryDir dir;
    std::vector<std::vector<int>> trace; // by frame; row 0 is the header
    QMap<int, std::vector<Area>> areas;  // by frame
    QMap<QString, int> settled;
    QMap<QString, Screen> screens;
};

// A sprite as the runner drew it: the window pixels of its box that are not black. The sprite
// shows wherever those pixels show, whatever the star field does behind it.
struct Sprite {
    QImage image;
    bool empty() const { return image.isNull(); }
    bool at(const QImage& window, int x, int y) const
    {
        bool any = false;
        for (int j = 0; j < image.height(); ++j)
            for (int i = 0; i < image.width(); ++i) {
                const QRgb p = image.pixel(i, j);
                if (p == 0xFF000000u)
                    continue;
                if (window.pixel(x + i, y + j) != p)
                    return false;
                any = true;
            }
        return any;
    }
    // The top left corner of the lowest place in `band` where the sprite shows; (-1, -1) for none.
    QPoint find(const QImage& window, const QRect& band) const
    {
        for (int y = std::min(band.bottom(), window.height() - image.height()); y >= band.top(); --y)
            for (int x = band.left(); x <= std::min(band.right(), window.width() - image.width()); ++x)
                if (at(window, x, y))
                    return QPoint(x, y);
        return QPoint(-1, -1);
    }
};

// The box of the window pixels in which two pictures differ.
QRect difference(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The ship and a shot of it, cut from the runner's pictures of a game: idle, after the ship moved
// right, and just after it fired.
struct GameSprites {
    Sprite ship, bullet;
    int shipTop = 0, shipHeight = 0;

    bool make()
    {
        QTemporaryDir dir;
        QFile right(dir.filePath("right.txt")), fire(dir.filePath("fire.txt"));
        if (!right.open(QIODevice::WriteOnly) || !fire.open(QIODevice::WriteOnly))
            return false;
        right.write(QString("30 key %1\n45 keyup %1\n").arg(Qt::Key_Right).toUtf8());
        fire.write(QString("45 key %1\n46 keyup %1\n").arg(Qt::Key_Space).toUtf8());
        right.close();
        fire.close();
        runSim({"--start-game", "--frames", "47", "--shot", "45=" + dir.filePath("idle45.png"), "--shot",
                "47=" + dir.filePath("idle47.png")});
        runSim({"--start-game", "--frames", "45", "--input", right.fileName(), "--shot", "45=" + dir.filePath("right.png")});
        runSim({"--start-game", "--frames", "47", "--input", fire.fileName(), "--shot", "47=" + dir.filePath("fire.png")});
        const QImage idle(dir.filePath("idle45.png")), moved(dir.filePath("right.png"));
        const QImage idle47(dir.filePath("idle47.png")), fired(dir.filePath("fire.png"));
        if (idle.isNull() || moved.isNull() || idle47.isNull() || fired.isNull())
            return false;
        // The ship moved right of where it stood: its columns start at the left of the change and
        // run on while the idle picture has something drawn in them.
        const QRect change = difference(idle, moved);
        auto columnDrawn = [&](int x) {
            for (int y = change.top(); y <= change.bottom(); ++y)
                if (idle.pixel(x, y) != 0xFF000000u)
                    return true;
            return false;
        };
        int last = change.left();
        while (last + 1 < idle.width() && columnDrawn(last + 1))
            ++last;
        ship.image = idle.copy(change.left(), change.top(), last - change.left() + 1, change.height());
        shipTop = change.top();
        shipHeight = change.height();
        bullet.image = fired.copy(difference(idle47, fired));
        return !change.isEmpty() && ship.image.width() < change.width() && !bullet.image.isNull();
    }
};

class PlayThroughTest : public RealWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        if (!VirtualDisplay::toolsInstalled())
            return;
        walk = new RunnerWalk;
        walkReady = walk->run(walkError);
        spritesReady = sprites.make();
    }
    static void TearDownTestSuite()
    {
        delete walk;
        walk = nullptr;
    }
    void SetUp() override
    {
        RealWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(walkReady) << walkError.toStdString();
        ASSERT_TRUE(spritesReady) << "the runner's pictures show no ship or no shot";
    }

    // The window shows the runner's screen: every touch area of its items as the runner drew it.
    static bool showsMenu(const QImage& s, const Screen& screen)
    {
        bool any = false;
        for (const Area& a : screen.areas)
            if (a.option >= 0) {
                if (!shows(s, kHandsetPicture, screen.picture, a.rect))
                    return false;
                any = true;
            }
        return any;
    }
    // The window shows a game: its control buttons and menu button as the runner drew them.
    static bool showsGame(const QImage& s, const Screen& game)
    {
        for (const Area& a : game.areas)
            if ((a.option == GameLoop::TOUCH_CONTROL || a.option == GameLoop::TOUCH_PLAIN)
                && !shows(s, kHandsetPicture, game.picture, a.rect))
                return false;
        return true;
    }
    // The share of logical pixels the window shows as the picture has them.
    static int percentAlike(const QImage& s, const QImage& picture)
    {
        int same = 0;
        for (int y = 0; y < kLogicalH; ++y)
            for (int x = 0; x < kLogicalW; ++x)
                same += s.pixel(2 * x, 2 * y) == picture.pixel(2 * x, 2 * y);
        return 100 * same / (kLogicalW * kLogicalH);
    }
    // The title: all but the moving stars as the runner drew it.
    static bool showsTitle(const QImage& s) { return percentAlike(s, walk->screen("title").picture) >= 97; }

    // The game's touch area of a kind; the first when there are more.
    static Area gameArea(int option)
    {
        for (const Area& a : walk->screen("game").areas)
            if (a.option == option)
                return a;
        return Area{};
    }
    // The control buttons: fire is the mask the two moving fire buttons hold besides their own
    // move; left and right are the move buttons without it, by their places.
    void findControls()
    {
        std::vector<Area> controls, moves;
        for (const Area& a : walk->screen("game").areas)
            if (a.option == GameLoop::TOUCH_CONTROL)
                controls.push_back(a);
        for (const Area& a : controls) {
            int within = 0;
            for (const Area& b : controls)
                within += (b.key & a.key) == a.key;
            if (within == 3)
                fireButton = a;
        }
        for (const Area& a : controls)
            if (!(a.key & fireButton.key))
                moves.push_back(a);
        std::sort(moves.begin(), moves.end(), [](const Area& a, const Area& b) { return a.rect.x() < b.rect.x(); });
        if (moves.size() == 2) {
            leftButton = moves.front();
            rightButton = moves.back();
        }
        menuButton = gameArea(GameLoop::TOUCH_PLAIN);
        playfield = gameArea(GameLoop::TOUCH_PLAYFIELD);
    }

    int shipX(const QImage& s) const
    {
        return sprites.ship.find(s, QRect(0, sprites.shipTop - 2, s.width(), sprites.shipHeight + 4)).x();
    }
    bool bulletShows(const QImage& s) const
    {
        const int top = 2 * playfield.rect.y();
        return sprites.bullet.find(s, QRect(0, top, s.width(), sprites.shipTop - top)).x() >= 0;
    }

    void clickArea(const Area& a) { click(kHandsetPicture, a.centre().x(), a.centre().y()); }
    void press(const Area& a, const char* upOrDown)
    {
        const QPoint at = windowPoint(kHandsetPicture, a.centre().x(), a.centre().y());
        xdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), upOrDown, "1"});
    }
    // Clicks a point off every item of the next screen until the title gives way to it.
    bool tapTitle(const Screen& next, const QString& keepAs)
    {
        QPoint off(kLogicalW / 2, 2);
        for (const Area& a : next.areas)
            if (a.rect.contains(off))
                return false;
        QElapsedTimer sinceClick;
        return waitForShot(
            [&](const QImage& s) {
                if (showsMenu(s, next))
                    return true;
                if (showsTitle(s) && (!sinceClick.isValid() || sinceClick.elapsed() > kRetryMs)) {
                    click(kHandsetPicture, off.x(), off.y());
                    sinceClick.start();
                }
                return false;
            },
            keepAs);
    }
    // Holds a key or a button until the ship has moved the way asked from where it was.
    bool moveShip(const QImage& from, int direction, const std::function<void(bool)>& hold, const QString& keepAs)
    {
        const int start = shipX(from);
        if (start < 0)
            return false;
        hold(true);
        const bool moved = waitForShot(
            [&](const QImage& s) {
                const int x = shipX(s);
                return x >= 0 && (x - start) * direction >= 4;
            },
            keepAs);
        hold(false);
        return moved;
    }
    // Holds a fire key or button until a shot shows above the ship, lifting and pressing again now
    // and then: a held fire control fires once per press.
    bool fire(const std::function<void(bool)>& hold, const QString& keepAs)
    {
        hold(true);
        QElapsedTimer sincePress;
        sincePress.start();
        const bool fired = waitForShot(
            [&](const QImage& s) {
                if (bulletShows(s))
                    return true;
                if (sincePress.elapsed() > kRetryMs) {
                    hold(false);
                    hold(true);
                    sincePress.start();
                }
                return false;
            },
            keepAs);
        hold(false);
        return fired;
    }
    bool waitForGame(const QString& keepAs)
    {
        return waitForShot([&](const QImage& s) { return showsGame(s, walk->screen("game")); }, keepAs);
    }
    bool waitForMenu(const char* name, const QString& keepAs)
    {
        return waitForShot([&](const QImage& s) { return showsMenu(s, walk->screen(name)); }, keepAs);
    }

    static RunnerWalk* walk;
    static bool walkReady, spritesReady;
    static QString walkError;
    static GameSprites sprites;
    Area fireButton{}, leftButton{}, rightButton{}, menuButton{}, playfield{};
};

RunnerWalk* PlayThroughTest::walk = nullptr;
bool PlayThroughTest::walkReady = false;
bool PlayThroughTest::spritesReady = false;
QString PlayThroughTest::walkError;
GameSprites PlayThroughTest::sprites;

TEST_F(PlayThroughTest, ANewPlayerPlaysAGameAndQuits)
{
    // The walk the window is led through is the one the runner took: each named step left the
    // screen the test waits for.
    const struct {
        int frame;
        QPair<int, int> shown;
    } kWalkShows[] = {
        {19, {PHASE_MENU, MENU_SOUND_QUESTION}}, {90, {PHASE_SPLASH, -1}},     {129, {PHASE_MENU, MENU_MAIN}},
        {159, {PHASE_MENU, MENU_NEW_GAME}},      {259, {PHASE_GAME, -1}},      {309, {PHASE_MENU, MENU_INGAME}},
        {339, {PHASE_MENU, MENU_QUIT_GAME_CONFIRM}}, {359, {PHASE_SPLASH, -1}}, {419, {PHASE_MENU, MENU_MAIN}},
        {449, {PHASE_MENU, MENU_QUIT_CONFIRM}},
    };
    for (const auto& e : kWalkShows)
        ASSERT_EQ(walk->shownAt(e.frame), e.shown) << "the runner's walk went elsewhere at frame " << e.frame;

    findControls();
    ASSERT_FALSE(fireButton.rect.isEmpty() || leftButton.rect.isEmpty() || rightButton.rect.isEmpty()
                 || menuButton.rect.isEmpty() || playfield.rect.isEmpty())
        << "the runner's game registered no control buttons";

    ASSERT_TRUE(waitForMenu("sound", "play-01-sound")) << "the sound question never showed";
    clickArea(walk->screen("sound").chosen);
    ASSERT_TRUE(waitForShot(showsTitle, "play-02-title")) << "the title never showed after the logo";
    ASSERT_TRUE(tapTitle(walk->screen("main"), "play-03-main-menu")) << "the title did not open the main menu";
    QImage mainMenu = shot();
    clickArea(walk->screen("main").chosen);
    ASSERT_TRUE(waitForMenu("new-game", "play-04-new-game"));
    clickArea(walk->screen("new-game").chosen);
    ASSERT_TRUE(waitForGame("play-05-game")) << "START did not start a game";

    QImage gameShot = shot();
    EXPECT_FALSE(allBlack(mainMenu));
    EXPECT_FALSE(allBlack(gameShot));
    EXPECT_LT(percentAlike(gameShot, mainMenu), 70) << "the game looks like the main menu";

    // Moving: the arrow keys, then the buttons; the ship is found where the runner drew it.
    ASSERT_TRUE(waitForShot([&](const QImage& s) { return shipX(s) >= 0; }, "play-06-ship")) << "no ship in view";
    auto key = [&](const char* name) { return [this, name](bool down) { xdotool({down ? "keydown" : "keyup", name}); }; };
    auto button = [&](const Area& a) { return [this, a](bool down) { press(a, down ? "mousedown" : "mouseup"); }; };
    EXPECT_TRUE(moveShip(shot(), -1, key("Left"), "play-07-left-key")) << "Left did not move the ship";
    EXPECT_TRUE(moveShip(shot(), +1, key("Right"), "play-08-right-key")) << "Right did not move the ship";
    EXPECT_TRUE(moveShip(shot(), +1, button(rightButton), "play-09-right-button"))
        << "the right button did not move the ship";
    EXPECT_TRUE(moveShip(shot(), -1, button(leftButton), "play-10-left-button")) << "the left button did not move the ship";

    // Firing: Space, then the fire button; nothing has fired before.
    EXPECT_FALSE(bulletShows(shot())) << "a shot flies before the player fired";
    EXPECT_TRUE(fire(key("space"), "play-11-fire-key")) << "Space fired no shot";
    EXPECT_TRUE(waitForShot([&](const QImage& s) { return !bulletShows(s); }, "play-12-shot-gone"));
    EXPECT_TRUE(fire(button(fireButton), "play-13-fire-button")) << "the fire button fired no shot";

    // The in-game menu: Escape opens it and closes it, the menu button opens it and RESUME closes it.
    ASSERT_TRUE(waitForGame("play-14-game"));
    gameShot = shot();
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitForMenu("in-game", "play-15-in-game-menu-by-key")) << "Escape opened no in-game menu";
    EXPECT_LT(percentAlike(shot(), gameShot), 90) << "the in-game menu looks like the game";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitForGame("play-16-resumed-by-key")) << "Escape did not resume";
    // The menu button acts while a frame sees it held, as under a finger.
    press(menuButton, "mousedown");
    ASSERT_TRUE(waitForMenu("in-game", "play-17-in-game-menu-by-button")) << "the menu button opened no in-game menu";
    press(menuButton, "mouseup");
    // RESUME is the first item.
    Area resume{};
    for (const Area& a : walk->screen("in-game").areas)
        if (a.option >= 0 && (resume.rect.isEmpty() || a.option < resume.option))
            resume = a;
    clickArea(resume);
    ASSERT_TRUE(waitForGame("play-18-resumed-by-button")) << "RESUME did not resume";

    // Quitting: QUIT GAME, YES; the title again, EXIT, YES; the game ends well.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitForMenu("in-game", "play-19-in-game-menu"));
    clickArea(walk->screen("in-game").chosen);
    ASSERT_TRUE(waitForMenu("quit-game", "play-20-quit-game-question"));
    clickArea(walk->screen("quit-game").chosen);
    ASSERT_TRUE(tapTitle(walk->screen("main-again"), "play-21-main-menu-again"));
    clickArea(walk->screen("main-again").chosen);
    ASSERT_TRUE(waitForMenu("quit", "play-22-quit-question"));
    clickArea(walk->screen("quit").chosen);
    ASSERT_TRUE(game.waitForFinished(kTimeoutMs)) << "YES did not end the game";
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);
}

} // namespace
