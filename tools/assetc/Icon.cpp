// The desktop icon: pixel art drawn at the small sizes, enlarged by whole factors to the sizes desktops look for.
#include "Icon.h"
#include "Assetc.h"
#include "Picture.h"
#include "SpriteSource.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

const char* kIconSource = "/desktop/icon.spr";
const char* kPiecePrefix = "icon_"; // icon_16 is the picture drawn at 16 x 16
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// The preview shows the drawn pieces this many times enlarged, on grounds of these colours.
constexpr int kPreviewZoom = 8;
constexpr int kPreviewGap = 8;
const QRgb kPreviewGrounds[] = {0xFF303030, 0xFFF0F0F0};

// The drawn pictures by size, in the source's first palette with its key transparent.
bool loadDrawnIcons(const std::string& assetsDir, std::map<int, QImage>& drawn)
{
    const std::string path = assetsDir + kIconSource;
    SpriteSource source;
    if (!parseSpriteFile(path, source, SpriteNumber::None))
        return false;
    for (const SpritePiece& piece : source.pieces) {
        if (piece.width != piece.height || piece.name != kPiecePrefix + std::to_string(piece.width))
            return sourceError(path, 0, "piece " + piece.name + " is " + std::to_string(piece.width) + " x "
                                            + std::to_string(piece.height) + ": an icon piece is icon_N, N x N");
        QImage image(piece.width, piece.height, QImage::Format_ARGB32);
        for (int y = 0; y < piece.height; ++y)
            for (int x = 0; x < piece.width; ++x) {
                const uint32_t rgb = source.palettes[0][piece.pixels[static_cast<size_t>(y) * piece.width + x]];
                image.setPixel(x, y, rgb == kKeyColour ? 0u : 0xFF000000u | rgb);
            }
        drawn[piece.width] = image;
    }
    if (drawn.empty())
        return sourceError(path, 0, "draws no icon piece");
    return true;
}

bool renderFrom(const std::map<int, QImage>& drawn, int size, QImage& out)
{
    // The largest drawn size that divides this one, so the enlargement is a whole factor.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (size % it->first == 0) {
            out = it->second.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            return true;
        }
    std::fprintf(stderr, "vyrnox-assetc: no drawn icon is a whole fraction of %d pixels\n", size);
    return false;
}

bool savePng(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "vyrnox-assetc: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

bool writeIcons(const std::string& assetsDir, const QString& iconDir, const QString& name)
{
    std::map<int, QImage> drawn;
    if (!loadDrawnIcons(assetsDir, drawn))
        return false;
    for (int size : kIconSizes) {
        QImage icon;
        if (!renderFrom(drawn, size, icon))
            return false;
        const QString dir = QString("%1/hicolor/%2x%2/apps").arg(iconDir).arg(size);
        if (!QDir().mkpath(dir) || !savePng(icon, dir + "/" + name + ".png"))
            return false;
    }
    return true;
}

bool previewIcons(const std::string& assetsDir, const std::string& previewDir)
{
    // An assets folder without the icon (a test's) has no icon to show.
    if (!QFile::exists(QString::fromStdString(assetsDir + kIconSource)))
        return true;
    std::map<int, QImage> drawn;
    if (!loadDrawnIcons(assetsDir, drawn))
        return false;
    // One band per ground: the installed sizes side by side, then the drawn pieces enlarged.
    int width = kPreviewGap, bandHeight = 0;
    for (int size : kIconSizes) {
        width += size + kPreviewGap;
        bandHeight = std::max(bandHeight, size);
    }
    for (const auto& piece : drawn) {
        width += piece.first * kPreviewZoom + kPreviewGap;
        bandHeight = std::max(bandHeight, piece.first * kPreviewZoom);
    }
    const int bands = static_cast<int>(sizeof kPreviewGrounds / sizeof kPreviewGrounds[0]);
    QImage sheet(width, bands * (bandHeight + 2 * kPreviewGap), QImage::Format_ARGB32);
    QPainter p(&sheet);
    for (int band = 0; band < bands; ++band) {
        const int top = band * (bandHeight + 2 * kPreviewGap);
        p.fillRect(0, top, width, bandHeight + 2 * kPreviewGap, QColor::fromRgba(kPreviewGrounds[band]));
        int x = kPreviewGap;
        for (int size : kIconSizes) {
            QImage icon;
            if (!renderFrom(drawn, size, icon))
                return false;
            p.drawImage(x, top + kPreviewGap, icon);
            x += size + kPreviewGap;
        }
        for (const auto& piece : drawn) {
            const int side = piece.first * kPreviewZoom;
            p.drawImage(x, top + kPreviewGap, piece.second.scaled(side, side));
            x += side + kPreviewGap;
        }
    }
    p.end();
    return savePng(sheet, QString::fromStdString(previewDir + "/icon.png"));
}
