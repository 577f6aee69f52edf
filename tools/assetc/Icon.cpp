// The desktop icon, drawn from the title logo's art at the sizes desktops look for.
#include "Icon.h"
#include "Assetc.h"
#include "Picture.h"
#include "SpriteSource.h"
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdio>

namespace {

const char* kLogoSource = "/sprites/08-title-logo.spr";
const char* kLogoPiece = "letter_V";
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr QRgb kBackground = 0xFF0A0A24; // the logo's own outline colour
constexpr QRgb kRim = 0xFF2A6CE0;         // and its deep chrome blue
// The letter fills this share of the icon's height, in percent, at most.
constexpr int kLetterShare = 80;

// The piece in the source's first palette, its key transparent.
bool loadLetter(const std::string& assetsDir, QImage& letter)
{
    const std::string path = assetsDir + kLogoSource;
    SpriteSource source;
    if (!parseSpriteFile(path, source))
        return false;
    for (const SpritePiece& piece : source.pieces) {
        if (piece.name != kLogoPiece)
            continue;
        letter = QImage(piece.width, piece.height, QImage::Format_ARGB32);
        for (int y = 0; y < piece.height; ++y)
            for (int x = 0; x < piece.width; ++x) {
                const uint32_t rgb = source.palettes[0][piece.pixels[static_cast<size_t>(y) * piece.width + x]];
                letter.setPixel(x, y, rgb == kKeyColour ? 0u : 0xFF000000u | rgb);
            }
        return true;
    }
    return sourceError(path, 0, std::string("has no piece ") + kLogoPiece);
}

} // namespace

bool renderIcon(const std::string& assetsDir, int size, QImage& out)
{
    QImage letter;
    if (!loadLetter(assetsDir, letter))
        return false;
    out = QImage(size, size, QImage::Format_ARGB32);
    out.fill(0u);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath square;
    const qreal rim = std::max(1, size / 32);
    square.addRoundedRect(QRectF(rim / 2, rim / 2, size - rim, size - rim), size / 6.0, size / 6.0);
    p.fillPath(square, QColor::fromRgba(kBackground));
    p.setPen(QPen(QColor::fromRgba(kRim), rim));
    p.drawPath(square);
    // Whole factors keep the pixel art sharp; below its own size the letter is smoothed down.
    const int room = size * kLetterShare / 100;
    const int whole = room / letter.height();
    const QImage scaled = whole >= 1 ? letter.scaled(letter.size() * whole)
                                     : letter.scaledToHeight(room, Qt::SmoothTransformation);
    p.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    p.end();
    return true;
}

bool writeIcons(const std::string& assetsDir, const QString& iconDir, const QString& name)
{
    for (int size : kIconSizes) {
        QImage icon;
        if (!renderIcon(assetsDir, size, icon))
            return false;
        const QString dir = QString("%1/hicolor/%2x%2/apps").arg(iconDir).arg(size);
        const QString path = dir + "/" + name + ".png";
        if (!QDir().mkpath(dir) || !icon.save(path, "PNG")) {
            std::fprintf(stderr, "vyrnox-assetc: cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}
