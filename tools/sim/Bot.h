// A simple player for whole-game runs: from what the playfield shows, the control to touch next.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What a person sees of the playfield (logical-screen pixels, top-left corners).
struct BotScreen {
    int width = 0, height = 0;
    int cell = 16; // the size of a ship on screen
    bool shipShown = false;
    int shipX = 0, shipY = 0, shipWidth = 0;
    int spareShips = 0; // the ships the score panel shows in reserve
    struct Thing {
        int x, y;
        bool redFighter = false; // a captured fighter: shooting it loses the ship for good
        bool boss = false;
    };
    std::vector<Thing> enemies;
    struct Point {
        int x, y;
    };
    std::vector<Point> bullets;
    // A capture beam on screen: its left edge and width.
    bool beamShown = false;
    int beamX = 0, beamWidth = 0;
};

// The bottom panel's controls; a combined one moves and fires with one finger.
enum class BotControl { None, Left, Right, Fire, LeftFire, RightFire };

inline bool botControlFires(BotControl c)
{
    return c == BotControl::Fire || c == BotControl::LeftFire || c == BotControl::RightFire;
}

// One finger on the controls. A fire control fires once per touch, so to fire again the bot
// lifts its finger for a frame (BotControl::None). It shoots the enemy nearest above it, steps
// aside from bullets and divers, and, with a ship in reserve, now and then lets a beam take its
// ship to win it back as a double ship. With an odd seed it plays for the double ship: it spares
// the bosses, while many enemies are left, until one has taken a ship. The seed varies its choices from game to game.
class Bot {
public:
    explicit Bot(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u), wantsDoubleShip_(seed % 2 == 1)
    {
        if (state_ == 0)
            state_ = 1;
    }

    BotControl decide(const BotScreen& screen)
    {
        if (!screen.shipShown || screen.cell <= 0)
            return release();
        const int half = screen.shipWidth / 2;
        const int centre = screen.shipX + half;
        if (!screen.beamShown)
            beamChoice_ = BeamUndecided;
        else if (beamChoice_ == BeamUndecided)
            beamChoice_ = screen.spareShips > 0 && screen.shipWidth <= screen.cell && nextRandom() % 2 == 0
                              ? BeamEnter
                              : BeamAvoid;
        if (beamChoice_ == BeamEnter)
            return walkTo(screen.beamX + screen.beamWidth / 2, centre);

        // Where the ship could be a few frames from now, and how dangerous each place is.
        const int reach = 3 * kShipSpeed;
        const int here = danger(screen, centre);
        const int left = screen.shipX - reach >= 1 ? danger(screen, centre - reach) : kBlocked;
        const int right = screen.shipX + screen.shipWidth + reach < screen.width ? danger(screen, centre + reach)
                                                                                  : kBlocked;
        int move = 0;
        if (here > 0 && (left < here || right < here))
            move = left < right || (left == right && centre > screen.width / 2) ? -1 : 1;
        const int target = pickTarget(screen, centre);
        if (move == 0 && target >= 0) {
            const int gap = target - centre;
            if (gap < -kAimSlack && left <= here)
                move = -1;
            else if (gap > kAimSlack && right <= here)
                move = 1;
        }
        const bool aligned = target >= 0 && centre - target <= half && target - centre <= half;
        const bool wantFire = aligned && nextRandom() % 8 != 0;
        if (wantFire && fired_)
            return release();
        if (wantFire) {
            fired_ = true;
            return move < 0 ? BotControl::LeftFire : move > 0 ? BotControl::RightFire : BotControl::Fire;
        }
        if (move == 0)
            return release();
        // Sliding onto a move button does not lift the finger: the fire guard stays as it was.
        return move < 0 ? BotControl::Left : BotControl::Right;
    }

private:
    static constexpr int kShipSpeed = 6;
    static constexpr int kAimSlack = 3;
    static constexpr int kBlocked = 1 << 20;
    // Bullets fall a few pixels a frame; this many pixels above the ship is enough to step aside.
    static constexpr int kBulletLookAhead = 90;
    static constexpr size_t kSpareBossesWhileMoreThan = 10;
    enum BeamChoice { BeamUndecided, BeamEnter, BeamAvoid };

    BotControl release()
    {
        fired_ = false;
        return BotControl::None;
    }

    BotControl walkTo(int x, int centre)
    {
        if (x < centre - kAimSlack)
            return BotControl::Left;
        if (x > centre + kAimSlack)
            return BotControl::Right;
        return release();
    }

    uint32_t nextRandom()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    // Bullets, diving enemies and a beam that would meet a ship centred at x.
    int danger(const BotScreen& s, int x) const
    {
        int d = 0;
        const int half = s.shipWidth / 2;
        for (const BotScreen::Point& b : s.bullets) {
            if (b.y > s.shipY + s.cell || b.y < s.shipY - kBulletLookAhead)
                continue;
            const int dx = b.x - x;
            if (dx > -half - 4 && dx < half + 4)
                d += 2 + (b.y - (s.shipY - kBulletLookAhead)) / 16;
        }
        for (const BotScreen::Thing& e : s.enemies) {
            if (e.y + s.cell < s.shipY - 3 * s.cell || e.y > s.shipY + s.cell)
                continue;
            const int dx = e.x + s.cell / 2 - x;
            if (dx > -half - s.cell && dx < half + s.cell)
                d += 6;
        }
        if (s.beamShown && x + half >= s.beamX && x - half <= s.beamX + s.beamWidth)
            d += 10;
        return d;
    }

    // The centre x of the enemy to shoot at: the nearest one above the ship, now and then another.
    int pickTarget(const BotScreen& s, int centre)
    {
        int best = -1, bestCost = 0;
        const int wobble = static_cast<int>(nextRandom() % 5) - 2;
        bool fighterTaken = false;
        for (const BotScreen::Thing& e : s.enemies)
            fighterTaken = fighterTaken || e.redFighter;
        // Bosses are spared only while plenty of others are left to shoot at.
        const bool spareBosses = wantsDoubleShip_ && !fighterTaken && s.spareShips > 0 &&
                                 s.shipWidth <= s.cell && s.enemies.size() > kSpareBossesWhileMoreThan;
        for (const BotScreen::Thing& e : s.enemies) {
            if (e.y >= s.shipY - s.cell || e.redFighter || (spareBosses && e.boss))
                continue;
            const int x = e.x + s.cell / 2 + wobble;
            const int cost = (x > centre ? x - centre : centre - x) - e.y / 4;
            if (best < 0 || cost < bestCost) {
                best = x;
                bestCost = cost;
            }
        }
        return best;
    }

    uint32_t state_;
    bool wantsDoubleShip_;
    bool fired_ = false;
    BeamChoice beamChoice_ = BeamUndecided;
};
