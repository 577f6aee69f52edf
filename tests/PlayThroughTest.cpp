// A new player's first game in the real window: the front end, moving, firing, the in-game menu and quitting.
#include "RealWindow.h"
#include "SimProcess.h"
#include "menus/MenuIds.h"
#include "shell/GameLoop.h"
#include <QFile>
#include <QMap>
#include <algorithm>
#include <functional>
#include <memory>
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

    static QPoint windowCentre(const Area& a) { return windowPoint(kHandsetPicture, a.centre().x(), a.centre().y()); }
    WindowAction tapArea(const QString& name, const Area& a) const { return drive.clickAt(name, windowCentre(a)); }
    // A tap on the title, off every item of the next screen: the point, or none when an item lies there.
    static QPoint offTheItems(const Screen& next)
    {
        const QPoint off(kLogicalW / 2, 2);
        for (const Area& a : next.areas)
            if (a.rect.contains(off))
                return QPoint(-1, -1);
        return windowPoint(kHandsetPicture, off.x(), off.y());
    }
    // A key or a button held down or let go.
    using Hold = std::function<WindowAction(const QString& name, bool down)>;
    // Holds a key or a button until the ship has moved the way asked from where it was, then lets go.
    ::testing::AssertionResult moveShip(int direction, const Hold& hold, const QString& name)
    {
        const int start = shipX(shot());
        if (start < 0)
            return ::testing::AssertionFailure() << name.toStdString() << ": no ship in view";
        return drive.walk({
            {hold(name, true), pictureShows([this, start, direction](const QImage& s) {
                 const int x = shipX(s);
                 return x >= 0 && (x - start) * direction >= 4;
             })},
            {hold(name + "-let-go", false), {}},
        });
    }
    // Holds a fire key or button until a shot shows above the ship, then lets go; each retry lifts
    // it and presses again, as a held fire control fires once per press.
    ::testing::AssertionResult fire(const Hold& hold, const QString& name)
    {
        const WindowAction down = hold(name, true), up = hold(name, false);
        auto held = std::make_shared<bool>(false);
        const WindowAction press{name, [down, up, held] {
                                     if (*held)
                                         up.send();
                                     down.send();
                                     *held = true;
                                 },
                                 down.handedAs};
        return drive.walk({
            {press, pictureShows([this](const QImage& s) { return bulletShows(s); })},
            {hold(name + "-let-go", false), {}},
        });
    }
    static Effect gameShown()
    {
        return {[](const TraceRow& t) { return t.phase == PHASE_GAME; },
                [](const QImage& s) { return showsGame(s, walk->screen("game")); }};
    }
    static Effect menuOf(int menu, const char* screen)
    {
        return {[menu](const TraceRow& t) { return t.phase == PHASE_MENU && t.menu == menu; },
                [screen](const QImage& s) { return showsMenu(s, walk->screen(screen)); }};
    }
    static Effect left(int menu)
    {
        return traceShows([menu](const TraceRow& t) { return t.phase != PHASE_MENU || t.menu != menu; });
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

    const QPoint titleTap = offTheItems(walk->screen("main")), titleTapAgain = offTheItems(walk->screen("main-again"));
    ASSERT_TRUE(titleTap.x() >= 0 && titleTapAgain.x() >= 0) << "the tap on the title would land on an item";
    ASSERT_TRUE(drive.waitFor("play-01-sound", menuOf(MENU_SOUND_QUESTION, "sound"))) << "the sound question never showed";
    ASSERT_TRUE(drive.step(tapArea("play-02-answered", walk->screen("sound").chosen), left(MENU_SOUND_QUESTION)));
    ASSERT_TRUE(drive.waitFor("play-03-title", pictureShows(showsTitle))) << "the title never showed after the logo";
    ASSERT_TRUE(drive.step(drive.clickAt("play-04-main-menu", titleTap), menuOf(MENU_MAIN, "main")))
        << "the title did not open the main menu";
    QImage mainMenu = shot();
    ASSERT_TRUE(drive.step(tapArea("play-05-new-game", walk->screen("main").chosen), menuOf(MENU_NEW_GAME, "new-game")));
    ASSERT_TRUE(drive.step(tapArea("play-06-game", walk->screen("new-game").chosen), gameShown()))
        << "START did not start a game";

    QImage gameShot = shot();
    EXPECT_FALSE(allBlack(mainMenu));
    EXPECT_FALSE(allBlack(gameShot));
    EXPECT_LT(percentAlike(gameShot, mainMenu), 70) << "the game looks like the main menu";

    // Moving: the arrow keys, then the buttons; the ship is found where the runner drew it.
    ASSERT_TRUE(drive.waitFor("play-07-ship", pictureShows([&](const QImage& s) { return shipX(s) >= 0; })))
        << "no ship in view";
    const auto key = [&](const char* xKey, int qtKey) -> Hold {
        return [this, xKey, qtKey](const QString& name, bool down) { return drive.holdKey(name, xKey, qtKey, down); };
    };
    const auto button = [&](const Area& a) -> Hold {
        return [this, a](const QString& name, bool down) { return drive.mouse(name, windowCentre(a), down); };
    };
    EXPECT_TRUE(moveShip(-1, key("Left", Qt::Key_Left), "play-08-left-key")) << "Left did not move the ship";
    EXPECT_TRUE(moveShip(+1, key("Right", Qt::Key_Right), "play-09-right-key")) << "Right did not move the ship";
    EXPECT_TRUE(moveShip(+1, button(rightButton), "play-10-right-button")) << "the right button did not move the ship";
    EXPECT_TRUE(moveShip(-1, button(leftButton), "play-11-left-button")) << "the left button did not move the ship";

    // Firing: Space, then the fire button; nothing has fired before.
    EXPECT_FALSE(bulletShows(shot())) << "a shot flies before the player fired";
    EXPECT_TRUE(fire(key("space", Qt::Key_Space), "play-12-fire-key")) << "Space fired no shot";
    EXPECT_TRUE(drive.waitFor("play-13-shot-gone", pictureShows([&](const QImage& s) { return !bulletShows(s); })));
    EXPECT_TRUE(fire(button(fireButton), "play-14-fire-button")) << "the fire button fired no shot";

    // The in-game menu: Escape opens it and closes it, the menu button opens it and RESUME closes it.
    ASSERT_TRUE(drive.waitFor("play-15-game", gameShown()));
    gameShot = shot();
    const WindowAction escape = drive.key("escape", "Escape", Qt::Key_Escape);
    const auto named = [](WindowAction action, const QString& name) {
        action.name = name;
        return action;
    };
    ASSERT_TRUE(drive.step(named(escape, "play-16-in-game-menu-by-key"), menuOf(MENU_INGAME, "in-game")))
        << "Escape opened no in-game menu";
    EXPECT_LT(percentAlike(shot(), gameShot), 90) << "the in-game menu looks like the game";
    ASSERT_TRUE(drive.step(named(escape, "play-17-resumed-by-key"), gameShown())) << "Escape did not resume";
    // The menu button acts while a frame sees it held, as under a finger.
    ASSERT_TRUE(drive.step(drive.mouse("play-18-in-game-menu-by-button", windowCentre(menuButton), true),
                           menuOf(MENU_INGAME, "in-game")))
        << "the menu button opened no in-game menu";
    ASSERT_TRUE(drive.hand(drive.mouse("play-18-let-go", windowCentre(menuButton), false)));
    // RESUME is the first item.
    Area resume{};
    for (const Area& a : walk->screen("in-game").areas)
        if (a.option >= 0 && (resume.rect.isEmpty() || a.option < resume.option))
            resume = a;
    ASSERT_TRUE(drive.step(tapArea("play-19-resumed-by-button", resume), gameShown())) << "RESUME did not resume";

    // Quitting: QUIT GAME, YES; the title again, EXIT, YES; the game ends well.
    const auto gameEnded = traceShows([this](const TraceRow&) { return game.waitForFinished(10); });
    ASSERT_TRUE(drive.walk({
        {named(escape, "play-20-in-game-menu"), menuOf(MENU_INGAME, "in-game")},
        {tapArea("play-21-quit-game-question", walk->screen("in-game").chosen), menuOf(MENU_QUIT_GAME_CONFIRM, "quit-game")},
        {tapArea("play-22-title-again", walk->screen("quit-game").chosen), left(MENU_QUIT_GAME_CONFIRM)},
        {drive.clickAt("play-23-main-menu-again", titleTapAgain), menuOf(MENU_MAIN, "main-again")},
        {tapArea("play-24-quit-question", walk->screen("main-again").chosen), menuOf(MENU_QUIT_CONFIRM, "quit")},
        {tapArea("play-25-quit", walk->screen("quit").chosen), gameEnded},
    })) << "YES did not end the game";
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);
}

} // namespace
