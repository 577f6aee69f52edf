// A replay's digest: the game's state and screen hashed each frame, written per run of frames.
#include "Digest.h"
#include "GameRun.h"
#include "game/GameRecord.h"
#include "graphics/Image.h"
#include "shell/GameLoop.h"
#include <QImage>

namespace {

// FNV-1a over 64 bits: simple, stable across compilers and builds, and good enough to tell two
// game states apart; each value is fed as its 32-bit two's complement, low byte first.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

struct Fnv {
    uint64_t h = kFnvOffset;
    void byte(uint8_t b)
    {
        h ^= b;
        h *= kFnvPrime;
    }
    void word(int64_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            byte(static_cast<uint8_t>(u >> shift));
    }
    void hash(uint64_t v)
    {
        for (int shift = 0; shift < 64; shift += 8)
            byte(static_cast<uint8_t>(v >> shift));
    }
    // A table that is not there (no game yet) hashes apart from one of zeros.
    template <typename Row>
    void rows(Row* const* table, int count, int fields)
    {
        word(table != nullptr);
        for (int r = 0; table && r < count; ++r)
            for (int f = 0; f < fields; ++f)
                word(table[r][f]);
    }
};

} // namespace

uint64_t gameStateHash(const GameLoop& game)
{
    Fnv f;
    f.word(game.getCurrentPhase());
    f.word(game.iMenuIndex_);
    f.word(game.iMenuPos_);
    f.word(game.data_game != nullptr);
    for (int i = 0; game.data_game && i < DG_RECORD_SIZE; ++i)
        f.word(game.data_game[i]);
    f.rows(game.object_game, OBJECT_SLOTS, OBJ_FIELDS);
    f.rows(game.object_bullet, BULLET_ROWS, BUL_FIELDS);
    f.rows(game.object_effect, EFFECT_ROWS, FX_FIELDS);
    for (const SettingValue& s : settingValues())
        f.word(game.*s.member);
    return f.h;
}

uint64_t screenHash(const GameLoop& game)
{
    Fnv f;
    const QImage* screen = game.m_screenBuffer ? static_cast<const QImage*>(game.m_screenBuffer->getQImage()) : nullptr;
    if (!screen)
        return f.h;
    f.word(screen->width());
    f.word(screen->height());
    // Only the pixels: the padding at the end of a scan line holds nothing drawn.
    const int rowBytes = screen->width() * screen->depth() / 8;
    for (int y = 0; y < screen->height(); ++y) {
        const uchar* line = screen->constScanLine(y);
        for (int x = 0; x < rowBytes; ++x)
            f.byte(line[x]);
    }
    return f.h;
}

bool DigestWriter::open(const QString& path, int frames)
{
    file.setFileName(path);
    runFrames = frames;
    framesInRun = 0;
    writeFailed = false;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void DigestWriter::frameRan(int frame, const GameLoop& game)
{
    Fnv f{framesInRun == 0 ? kFnvOffset : runHash};
    f.hash(gameStateHash(game));
    lastFrame = frame;
    ++framesInRun;
    // The screen of every 16th frame, and of the frame that ends a line, so that a line of one frame
    // holds its picture too.
    lastScreenHashed = frame % kScreenEvery == 0 || framesInRun == runFrames;
    if (lastScreenHashed)
        f.hash(screenHash(game));
    runHash = f.h;
    if (framesInRun == runFrames)
        writeRun();
}

void DigestWriter::writeRun()
{
    const QByteArray line = QString("%1 %2\n").arg(lastFrame).arg(runHash, 16, 16, QChar('0')).toLatin1();
    writeFailed = writeFailed || file.write(line) != line.size();
    framesInRun = 0;
}

bool DigestWriter::finish(const GameLoop& game)
{
    if (framesInRun > 0) {
        // The last line, however short, ends with the last frame's screen.
        if (!lastScreenHashed) {
            Fnv f{runHash};
            f.hash(screenHash(game));
            runHash = f.h;
        }
        writeRun();
    }
    file.close();
    return !writeFailed && file.error() == QFile::NoError;
}
