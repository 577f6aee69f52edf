// Plots of the flight paths as built on the design screen: entries, attacks and challenging stages.
#include "GameDataPack.h"
#include "FontPack.h"
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMargin = 40; // logical pixels around the screen, for flights that leave it
constexpr int kScale = 2;
constexpr int kTopBar = 22;
constexpr int kBottomPanel = 66;
// Counted in built steps, not pixels, so the gaps between ticks also show how fast the flight
// moves.
constexpr int kTickEvery = 6; // steps between the heading ticks drawn along a path

const QColor kPathColour(80, 220, 255);
const QColor kMirrorColour(255, 150, 40);
const QColor kMoveColour(170, 170, 170);
const QColor kJumpColour(110, 110, 110);
// Indexed by a path's place, 0..3, among the four of its challenging stage.
const QColor kChallengeColours[4] = {QColor(80, 220, 255), QColor(255, 150, 40), QColor(120, 255, 120),
                                     QColor(255, 110, 200)};

// The top left corner of a ship's cell in logical pixels. Flights are added up on corners, and
// Plot::centre moves them to the middle of the cell for drawing.
struct Point {
    int x;
    int y;
};

// The tables of the design screen as the game scales them, and every path built.
struct Design {
    DesignScreen screen;
    int base = 0;
    int offset = 0; // (W - 240) / 2
    // Both are indexed by formation slot, in the row order of the object_home table: rest is a
    // slot's first position and open its second.
    std::vector<Point> rest, open;
    std::vector<int> side;
    std::vector<std::vector<short>> paths; // built steps of paths 0..55
    // depth2 and depth12 are screen rows at which paths 10 and 12 start, while depth3 is a drop
    // measured from where the ship is. The calls to aimed() must pass the matching 'absolute'
    // flag.
    int depth2 = 0, depth12 = 0, distance2 = 0, distance3 = 0, distance12 = 0, depth3 = 0;
    // Rows keep the column order of the source table (SS_...), but their start positions are
    // already scaled and shifted for the design screen.
    std::vector<std::vector<int>> setups[STAGE_SETUPS];
};

// Turns one path's control points into the per-step dx, dy and heading that the plots follow.
// Paths 2k and 2k + 1 read the same table; the odd one is built like the even one and mirrored at
// the end.
std::vector<short> buildPath(const GameDataSource& src, int d, const DesignScreen& screen)
{
    const auto& control = src.tables[GT_PATH + d / 2];
    std::vector<int> points;
    for (const auto& c : control) {
        // Coordinates are multiplied up to fixed point, where 512 is one pixel. Headings go in
        // unscaled, as the third value of each point.
        points.push_back(static_cast<int>(c[PC_X]) * pathScaleX(screen.width));
        points.push_back(static_cast<int>(c[PC_Y]) * pathScaleY(screen.height));
        points.push_back(static_cast<int>(c[PC_DIR]));
    }
    int spacing = 1;
    if (d >= FIRST_CHALLENGE_PATH) {
        // One row covers four paths and each column a mirrored pair. The seventh path of the
        // challenging ones (6 past the first) reads row 1, column 1, and so does its mirror, 7
        // past.
        const auto& row = src.tables[GT_CHSTAGE_ADJUST][(d - FIRST_CHALLENGE_PATH) / 4];
        spacing = challengeSpacing(static_cast<int>(row[(d - FIRST_CHALLENGE_PATH) % 4 / 2]));
    }
    int n = 0;
    // subdividePath hands back an array that this function must free and sets n to its number of
    // points. The limit passed here and the one inside the callback must be the same spacing.
    int* built = subdividePath(points.data(), static_cast<int>(control.size()), spacing * 512, MAX_PATH_POINTS, n,
                               [spacing](int** p, int& c, int x0, int y0, int x1, int y1, int x2, int y2, int x3,
                                         int y3, int d1, int d2) {
                                   return splineMidpoint(spacing * 512, p, c, x0, y0, x1, y1, x2, y2, x3, y3, d1, d2);
                               });
    // n points have n - 1 steps between them. The test for 0 stops an empty result from turning
    // into a huge unsigned size.
    std::vector<short> steps(static_cast<size_t>(n > 0 ? n - 1 : 0) * ANIM_STEP_VALUES);
    // built is tested before pathSteps reads it, and mirroring happens only once the steps are
    // there. It writes to a second buffer, which then replaces the first.
    if (built && pathSteps(built, n, steps.data()) && d % 2 == 1) {
        std::vector<short> mirrored(steps.size());
        mirrorSteps(steps.data(), n - 1, mirrored.data());
        steps = mirrored;
    }
    delete[] built;
    return steps;
}

// Steps are relative, so they are summed to find the furthest point down, as y grows downwards: dy
// of 5, 8, -4 passes 5, 13, 9 and gives 13. The start counts as 0, so a path that only climbs
// gives 0.
int lowestY(const std::vector<short>& steps)
{
    int y = 0, lowest = 0;
    for (size_t i = 0; i < steps.size(); i += ANIM_STEP_VALUES)
        lowest = std::max(lowest, y += steps[i + ANIM_DY]);
    return lowest;
}

// Scales everything once for all the plots. The order matters: the slots need base, which needs
// the smallest home row, and the depths need the finished paths 10 and 12.
Design layOut(const GameDataSource& src, int fontMenuHeight)
{
    Design d;
    d.screen.fontMenuHeight = fontMenuHeight;
    const DesignScreen& s = d.screen;
    d.offset = (s.width - DESIGN_WIDTH) / 2;
    const auto& home = src.tables[GT_OBJECT_HOME];
    int smallest = static_cast<int>(home[0][OH_Y1]);
    for (const auto& r : home)
        smallest = std::min(smallest, static_cast<int>(r[OH_Y1]));
    d.base = formationBase(s.fontMenuHeight, s.height, smallest);
    for (const auto& r : home) {
        d.rest.push_back({static_cast<int>(r[OH_X1]) + d.offset, static_cast<int>(r[OH_Y1]) - d.base});
        d.open.push_back({static_cast<int>(r[OH_X2]) + d.offset, static_cast<int>(r[OH_Y2]) - d.base});
        d.side.push_back(static_cast<int>(r[OH_SIDE]));
    }
    for (int p = 0; p < PATHS; ++p)
        d.paths.push_back(buildPath(src, p, s));
    const auto& base = src.tables[GT_OBJECT_BASE];
    // The starting depths are worked backwards so that the lowest point of the dive lands one and
    // a half cells below the player's row. With the default screen tail is 267 + 16 + 8 = 291, so
    // a path that drops 120 has to start at 171.
    const int tail = s.playerRowY + s.cell + s.cell / 2;
    d.depth2 = tail - lowestY(d.paths[10]);
    d.depth12 = tail - lowestY(d.paths[12]);
    d.distance2 = static_cast<int>(base[2][OB_SIDE_DISTANCE]) + d.offset;
    d.distance3 = static_cast<int>(base[3][OB_SIDE_DISTANCE]) + d.offset;
    d.depth3 = static_cast<int>(base[3][OB_DEPTH]);
    d.distance12 = static_cast<int>(base[12][OB_SIDE_DISTANCE]) + d.offset;
    for (int k = 0; k < STAGE_SETUPS; ++k) {
        // Starting from the smallest int means a set-up whose rows are all above the screen is
        // measured correctly, and one without rows is not shifted.
        int lowest = INT32_MIN;
        for (const auto& r : src.tables[GT_STAGE_SETUP + k]) {
            std::vector<int> row(r.begin(), r.end());
            row[SS_START_X] = setupScaleX(row[SS_START_X], s.width);
            row[SS_START_Y] = setupScaleY(row[SS_START_Y], s.height, k >= FIRST_CHALLENGE_SETUP);
            lowest = std::max(lowest, row[SS_START_Y]);
            d.setups[k].push_back(row);
        }
        // No flight may start lower than one cell above the player's row, 251 on the default
        // screen. The whole set-up is raised by the excess of its lowest row, so a lowest start at
        // 270 moves every row up 19 and their spacing is kept.
        const int limit = s.playerRowY - s.cell;
        if (lowest > limit)
            for (auto& row : d.setups[k])
                row[SS_START_Y] -= lowest - limit;
    }
    return d;
}

// One plot: the screen with its bars, the player's row and the formation, and flights drawn on it.
class Plot {
public:
    // Draws the fixed background. The default screen with its margins is 320 x 480 logical pixels,
    // which makes an image of 640 x 960.
    Plot(const Design& design, const std::string& title)
        : m_d(design), m_image((design.screen.width + 2 * kMargin) * kScale, (design.screen.height + 2 * kMargin) * kScale,
                               QImage::Format_RGB32),
          m_p(&m_image)
    {
        const DesignScreen& s = design.screen;
        m_image.fill(QColor(30, 30, 30));
        m_p.setRenderHint(QPainter::Antialiasing);
        // From here on all drawing is in logical pixels with the origin at the screen's top left
        // corner. Scaling comes first so that the margin, too, is counted in logical pixels.
        m_p.scale(kScale, kScale);
        m_p.translate(kMargin, kMargin);
        m_p.fillRect(0, 0, s.width, s.height, Qt::black);
        m_p.fillRect(0, 0, s.width, kTopBar, QColor(20, 30, 60));
        const int fieldBottom = s.height - kBottomPanel - s.cell - 16;
        m_p.fillRect(0, fieldBottom, s.width, s.height - fieldBottom, QColor(20, 30, 60));
        m_p.setPen(QPen(QColor(60, 80, 140), 0.5));
        m_p.drawRect(QRectF(0, 0, s.width, s.height));
        // The rest position is drawn after the open one, so it stays visible where the two
        // overlap.
        for (size_t slot = 0; slot < design.rest.size(); ++slot) {
            m_p.setPen(QPen(QColor(70, 70, 70), 0.5));
            m_p.drawRect(QRectF(design.open[slot].x, design.open[slot].y, s.cell, s.cell));
            m_p.setPen(QPen(QColor(150, 150, 150), 0.5));
            m_p.drawRect(QRectF(design.rest[slot].x, design.rest[slot].y, s.cell, s.cell));
        }
        m_p.setPen(QPen(QColor(240, 220, 60), 0.8));
        m_p.drawRect(QRectF((s.width - s.cell) / 2, s.playerRowY, s.cell, s.cell));
        m_p.drawLine(QPointF(0, s.playerRowY), QPointF(s.width, s.playerRowY));
        m_p.setPen(Qt::white);
        QFont font = m_p.font();
        font.setPixelSize(8);
        m_p.setFont(font);
        m_p.drawText(QRectF(-kMargin + 2, -kMargin + 2, s.width + 2 * kMargin, 14), QString::fromStdString(title));
        m_legendY = -kMargin + 14;
    }

    // Lines run down from y = -26 in steps of 9, so the first three start in the margin above the
    // screen and a fourth starts at 1, inside the top bar.
    void legend(const QColor& colour, const std::string& text)
    {
        m_p.setPen(colour);
        m_p.drawText(QRectF(-kMargin + 2, m_legendY, s().width + 2 * kMargin, 10), QString::fromStdString(text));
        m_legendY += 9;
    }

    // Follows built path p from a cell position; draws it with heading ticks and returns the end.
    Point path(Point from, int p, const QColor& colour)
    {
        const std::vector<short>& steps = m_d.paths[static_cast<size_t>(p)];
        QPainterPath line;
        line.moveTo(centre(from));
        Point at = from;
        m_p.setPen(QPen(colour, 0.8));
        // Each step is added to the last position in whole pixels, as the offsets are relative. A
        // path without steps draws no line and returns its starting point.
        for (size_t i = 0; i < steps.size(); i += ANIM_STEP_VALUES) {
            at.x += steps[i + ANIM_DX];
            at.y += steps[i + ANIM_DY];
            line.lineTo(centre(at));
            // Marks the 6th, 12th, 18th step and so on, after the move, so the tick sits where the
            // ship arrives with that heading.
            if ((i / ANIM_STEP_VALUES) % kTickEvery == kTickEvery - 1)
                tick(at, steps[i + ANIM_DIR], colour.lighter(150));
        }
        // tick() leaves its own pen behind, so the path's has to be set again. drawPath also fills
        // with the current brush, hence none: the curve would otherwise be closed and filled.
        m_p.setPen(QPen(colour, 0.8));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawPath(line);
        // A green dot marks the start and a red ring the end, which tells the direction of flight
        // without following the ticks.
        m_p.setBrush(QColor(60, 230, 90));
        m_p.setPen(Qt::NoPen);
        m_p.drawEllipse(centre(from), 2.2, 2.2);
        m_p.setBrush(Qt::NoBrush);
        m_p.setPen(QPen(QColor(255, 60, 60), 0.8));
        m_p.drawEllipse(centre(at), 2.5, 2.5);
        // Returning the end lets callers chain the legs of a flight, each starting where the one
        // before stopped.
        return at;
    }

    // A straight move (dashed) or a jump the game makes without flying (dotted).
    Point move(Point from, Point to, bool jump = false)
    {
        m_p.setPen(QPen(jump ? kJumpColour : kMoveColour, 0.6, jump ? Qt::DotLine : Qt::DashLine));
        m_p.drawLine(centre(from), centre(to));
        return to;
    }

    // The painter must be ended before the image is written, so this is the last call on a Plot;
    // nothing can be drawn afterwards.
    bool save(const std::string& file)
    {
        m_p.end();
        if (m_image.save(QString::fromStdString(file)))
            return true;
        return sourceError(file, 0, "cannot write the preview");
    }

private:
    const DesignScreen& s() const { return m_d.screen; }
    QPointF centre(Point p) const { return QPointF(p.x + s().cell / 2.0, p.y + s().cell / 2.0); }
    void tick(Point at, int dir, const QColor& colour)
    {
        const double a = (dir - 1) * 15.0 * M_PI / 180.0;
        const QPointF c = centre(at);
        m_p.setPen(QPen(colour, 0.6));
        m_p.drawLine(c, c + QPointF(-std::sin(a) * 5.0, -std::cos(a) * 5.0));
    }

    // Held by reference, so the Design has to outlive every Plot made from it.
    const Design& m_d;
    // Must stay declared before m_p: the painter is constructed on this image and has to be
    // destroyed before it.
    QImage m_image;
    QPainter m_p;
    double m_legendY = 0;
};

std::string pathName(int p) { return "path " + std::to_string(p); }

// The x where a dive from (x, y) through the player's ship meets the screen's bottom.
int aimAtBottom(const Design& d, Point from)
{
    const DesignScreen& s = d.screen;
    const int px = (s.width - s.cell) / 2, py = s.playerRowY;
    // A flight level with the ship would divide by zero below, so its x is kept.
    if (from.y == py)
        return from.x;
    // Extends the line from the flight's end through the ship by the remaining height. On the
    // default screen the ship is at (112, 267), so from (32, 187) the slope is 80 to 80 and the
    // result 112 + 133 * 80 / 80 = 245. Multiplying first loses less to integer division.
    return px + (s.height - py) * (px - from.x) / (py - from.y);
}

// The point where an attack path begins. Side 0 moves right and side 1 left, both towards the
// other half; 'absolute' decides whether depth is a screen row or is added to the current one.
Point aimed(Point from, int side, int distance, int depth, bool absolute)
{
    const int dx = side ? -distance : distance;
    return {from.x + dx, absolute ? depth : from.y + depth};
}

// Shows how set-up 0 brings ships in: each pair of rows gets a plot, then the first four rows are
// flown again with the exit of the extras attached. Row numbers here are tied to the order of that
// table.
bool entryPlots(const Design& d, const std::string& dir)
{
    struct Entry {
        const char* file;
        const char* title;
        int rowA, rowB;
    };
    const Entry entries[] = {{"paths-00-01-entry-top.png", "paths 0, 1: entry from the top centre, then home", 0, 1},
                             {"paths-02-03-entry-sides.png", "paths 2, 3: entry from the lower sides, then home", 2, 3}};
    for (const Entry& e : entries) {
        Plot plot(d, e.title);
        for (int row : {e.rowA, e.rowB}) {
            const auto& r = d.setups[0][static_cast<size_t>(row)];
            const QColor colour = r[SS_PATH] % 2 ? kMirrorColour : kPathColour;
            // The four members fly the same path from the same point, so their curves lie on top
            // of each other and only the dashed lines to their slots fan out.
            for (int member = 0; member < 4; ++member) {
                const Point end = plot.path({r[SS_START_X], r[SS_START_Y]}, r[SS_PATH], colour);
                plot.move(end, d.rest[static_cast<size_t>(r[SS_SLOTS + member])]);
            }
            // Dividing by 3 turns the number of stored values into steps, so it must agree with
            // ANIM_STEP_VALUES. The other legends count the same way.
            plot.legend(colour, pathName(r[SS_PATH]) + ": " + std::to_string(d.paths[r[SS_PATH]].size() / 3) +
                                    " steps, set-up 0 row " + std::to_string(row));
        }
        if (!plot.save(dir + "/" + e.file))
            return false;
    }
    Plot plot(d, "paths 4, 5: extras leave after their entry");
    for (int row = 0; row < 4; ++row) {
        const auto& r = d.setups[0][static_cast<size_t>(row)];
        // The parity of the row's first extra slot picks the exit: an even slot leaves on path 4,
        // an odd one on its mirror, path 5.
        const int leave = 4 + r[SS_EXTRA_SLOTS] % 2;
        const QColor colour = leave % 2 ? kMirrorColour : kPathColour;
        // The entry is drawn darker so that the exit, which starts at its end, stands out.
        const Point entered = plot.path({r[SS_START_X], r[SS_START_Y]}, r[SS_PATH], colour.darker(160));
        const Point left = plot.path(entered, leave, colour);
        plot.move(left, {aimAtBottom(d, left), d.screen.height});
    }
    plot.legend(kPathColour, "path 4: " + std::to_string(d.paths[4].size() / 3) + " steps after paths 0 and 2");
    plot.legend(kMirrorColour, "path 5: after paths 1 and 3");
    return plot.save(dir + "/paths-04-05-extras.png");
}

// An attacker's flight out of its slot: the leaving path, then what its kind does next.
struct Attack {
    const char* file;
    const char* title;
    int slotLeft, slotRight;
    int path; // the attack path of the left half (the right half flies path + 1)
};

// Each attack is flown for both halves: out of the slot on path 6 or 7, then along the attack path
// for its kind, with the odd path for side 1. The slot numbers are picked by hand, so the legends
// and titles must be changed with them.
bool attackPlots(const Design& d, const std::string& dir)
{
    const DesignScreen& s = d.screen;
    // Subtracting this puts a ship that ends at the screen's bottom, y = 400, at -16: exactly one
    // cell above the top edge and out of sight.
    const int putBack = s.height + s.cell;
    {
        Plot plot(d, "paths 6, 8: a boss attacks with escorts and a captured ship");
        for (int side = 0; side < 2; ++side) {
            const int boss = side ? 2 : 1;
            const QColor colour = side ? kMirrorColour : kPathColour;
            // For side 0 this gives slots 1, 6, 7 and 41, for side 1 slots 2, 9, 8 and 42. All
            // four fly the same two paths, each from its own slot.
            for (int slot : {boss, boss + 5 + 2 * side, boss + 6, boss + 40}) {
                const Point from = d.rest[static_cast<size_t>(slot)];
                const Point left = plot.path(from, 6 + side, colour.darker(130));
                const Point end = plot.path(left, 8 + side, colour);
                plot.move(end, {d.rest[static_cast<size_t>(slot)].x, end.y - putBack}, true);
            }
        }
        plot.legend(kPathColour, "path 6: " + std::to_string(d.paths[6].size() / 3) + " steps, path 8: " +
                                     std::to_string(d.paths[8].size() / 3) + " steps (boss 1, escorts 6, 7, ship 41)");
        plot.legend(kMirrorColour, "paths 7, 9: boss 2, escorts 9, 8, ship 42");
        if (!plot.save(dir + "/paths-06-08-boss.png"))
            return false;
    }
    {
        Plot plot(d, "paths 10, 22: the kind 2 attack, and its final-assault turn");
        for (int side = 0; side < 2; ++side) {
            const int slot = side ? 27 : 22;
            const QColor colour = side ? kMirrorColour : kPathColour;
            const Point from = d.rest[static_cast<size_t>(slot)];
            const Point left = plot.path(from, 6 + side, colour.darker(130));
            // depth2 is a screen row, so the straight move ends at that height whatever the slot's
            // own row.
            const Point start = plot.move(left, aimed(left, side, d.distance2 + 4, d.depth2, true));
            const Point end = plot.path(start, 10 + side, colour);
            // The result is dropped on purpose: the return home and the assault below are two
            // alternatives that both begin at the end of path 10.
            plot.move(end, from);
            const Point assault = plot.path(end, 22 + side, colour.darker(170));
            plot.move(assault, {from.x, assault.y - s.height - 20}, true);
        }
        plot.legend(kPathColour, "path 10: " + std::to_string(d.paths[10].size() / 3) + " steps, depth " +
                                     std::to_string(d.depth2) + "; slot 22");
        plot.legend(kPathColour.darker(170),
                    "path 22 (final assault, after 10): " + std::to_string(d.paths[22].size() / 3) + " steps");
        plot.legend(kMirrorColour, "paths 11, 23: slot 27");
        if (!plot.save(dir + "/paths-10-22-kind2.png"))
            return false;
    }
    {
        Plot plot(d, "paths 12, 14: a transformed enemy and its two copies");
        for (int side = 0; side < 2; ++side) {
            const int slot = side ? 17 : 14;
            const QColor colour = side ? kMirrorColour : kPathColour;
            const Point from = d.rest[static_cast<size_t>(slot)];
            const Point left = plot.path(from, 6 + side, colour.darker(130));
            const Point start = plot.move(left, aimed(left, side, d.distance12, d.depth12, true));
            // The copies begin at the same point as the transformed enemy. They are drawn first
            // and darker, so the main flight lies on top.
            plot.path(start, 14 + side, colour.darker(170));
            const Point end = plot.path(start, 12 + side, colour);
            plot.move(end, from);
        }
        plot.legend(kPathColour, "path 12: " + std::to_string(d.paths[12].size() / 3) + " steps, depth " +
                                     std::to_string(d.depth12) + "; slot 14");
        plot.legend(kPathColour.darker(170), "path 14 (the copies): " + std::to_string(d.paths[14].size() / 3) + " steps");
        plot.legend(kMirrorColour, "paths 13, 15: slot 17");
        if (!plot.save(dir + "/paths-12-14-transform.png"))
            return false;
    }
    // The three variants are paths 16, 18 and 20, each with its mirror, and each pair gets its own
    // picture.
    for (int variant = 0; variant < 3; ++variant) {
        const int p = 16 + 2 * variant;
        Plot plot(d, "path " + std::to_string(p) + ": a kind 3 attack, then put back above the screen");
        for (int side = 0; side < 2; ++side) {
            const QColor colour = side ? kMirrorColour : kPathColour;
            for (int slot : side ? std::vector<int>{11, 17} : std::vector<int>{4, 14}) {
                const Point from = d.rest[static_cast<size_t>(slot)];
                const Point left = plot.path(from, 6 + side, colour.darker(130));
                // Here the depth is relative, so ships from higher slots also begin their attack
                // path higher up, unlike the two plots above.
                const Point start = plot.move(left, aimed(left, side, d.distance3 + 4, d.depth3, false));
                const Point end = plot.path(start, p + side, colour);
                plot.move(end, {from.x, end.y - putBack}, true);
            }
        }
        plot.legend(kPathColour, pathName(p) + ": " + std::to_string(d.paths[static_cast<size_t>(p)].size() / 3) +
                                     " steps; slots 4, 14");
        plot.legend(kMirrorColour, pathName(p + 1) + ": slots 11, 17");
        char file[64];
        std::snprintf(file, sizeof file, "/paths-%02d-kind3.png", p);
        if (!plot.save(dir + file))
            return false;
    }
    return true;
}

// One plot for each challenging set-up. The r-th of them (from 0) owns the four paths from
// FIRST_CHALLENGE_PATH + 4 * r on, and its title gives stage 4 * r + 3: 3, 7, 11 and so on.
bool challengePlots(const Design& d, const std::string& dir)
{
    for (int k = FIRST_CHALLENGE_SETUP; k < STAGE_SETUPS; ++k) {
        const int r = k - FIRST_CHALLENGE_SETUP;
        Plot plot(d, "challenging set-up " + std::to_string(k) + " (stage " + std::to_string(4 * r + 3) +
                         "): every row's start and path");
        bool shown[4] = {};
        for (const auto& row : d.setups[k]) {
            // The path's place within the stage's own four: with r = 1, a path 6 past the first
            // challenging one gives q = 2. The test below must come before q is used, since it
            // indexes two arrays of four.
            const int q = row[SS_PATH] - FIRST_CHALLENGE_PATH - 4 * r;
            if (q < 0 || q > 3)
                return sourceError("set-up " + std::to_string(k), 0, "uses a path of another challenging stage");
            plot.path({row[SS_START_X], row[SS_START_Y]}, row[SS_PATH], kChallengeColours[q]);
            shown[q] = true;
        }
        // The legend waits until all rows are drawn, so each path is listed once and in path order
        // however many rows use it.
        for (int q = 0; q < 4; ++q)
            if (shown[q]) {
                const int p = FIRST_CHALLENGE_PATH + 4 * r + q;
                plot.legend(kChallengeColours[q],
                            pathName(p) + ": " + std::to_string(d.paths[static_cast<size_t>(p)].size() / 3) + " steps");
            }
        char file[64];
        std::snprintf(file, sizeof file, "/challenge-%02d.png", k);
        if (!plot.save(dir + file))
            return false;
    }
    return true;
}

} // namespace

bool previewGameData(const std::string& assetsDir, const std::string& previewDir)
{
    // A folder of other assets alone (as some tests compile) has no paths to plot.
    if (!QDir(QString::fromStdString(assetsDir + "/game")).exists())
        return true;
    GameDataSource source;
    // The formation sits below the menu line, whose height is the text font's (font 0).
    std::vector<FontSource> fonts;
    // The fonts are read only if the tables parse, and either failure ends the preview before a
    // picture is written.
    if (!readGameDataSource(assetsDir, source) || !readFontSources(assetsDir, kFontCount, fonts))
        return false;
    const Design design = layOut(source, fonts[0].height);
    // Stops at the first group that fails; pictures saved before that stay in the folder.
    return entryPlots(design, previewDir) && attackPlots(design, previewDir) && challengePlots(design, previewDir);
}
