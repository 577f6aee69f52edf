// Pictures of the compiled sounds for a person to look at, and the WAV files themselves to listen to.
#include "SoundPack.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 200;
constexpr int kLabelHeight = 20;

QImage waveform(const CompiledSound& sound)
{
    QImage picture(kWidth, kHeight + kLabelHeight, QImage::Format_RGB32);
    picture.fill(QColor(16, 16, 24));
    QPainter p(&picture);
    const int mid = kLabelHeight + kHeight / 2;
    p.setPen(QColor(60, 60, 80));
    p.drawLine(0, mid, kWidth, mid);
    // One column per slice of samples: a line from its lowest to its highest sample, the slice
    // taken with the last sample before it so that a short sound draws as a joined trace.
    const size_t n = sound.samples.size();
    p.setPen(QColor(80, 220, 255));
    int low = 255, high = 0;
    for (int x = 0; x < kWidth; ++x) {
        const size_t a = n * static_cast<size_t>(x) / kWidth, b = std::max(a + 1, n * static_cast<size_t>(x + 1) / kWidth);
        int lo = 255, hi = 0;
        for (size_t i = a > 0 ? a - 1 : a; i < b && i < n; ++i) {
            lo = std::min<int>(lo, sound.samples[i]);
            hi = std::max<int>(hi, sound.samples[i]);
        }
        low = std::min(low, lo);
        high = std::max(high, hi);
        auto y = [&](int v) { return kLabelHeight + (255 - v) * kHeight / 256; };
        p.drawLine(x, y(hi), x, y(lo));
    }
    p.setPen(Qt::white);
    p.drawText(6, 15,
               QString("%1   %2 ms   samples %3..%4")
                   .arg(QString::fromStdString(sound.name))
                   .arg(n * 1000 / kSoundRate)
                   .arg(low)
                   .arg(high));
    return picture;
}

} // namespace

bool previewSounds(const std::string& assetsDir, const std::string& previewDir)
{
    // A folder of other assets alone (as some tests compile) has no sounds to draw.
    if (!QDir(QString::fromStdString(assetsDir + "/sounds")).exists())
        return true;
    std::vector<CompiledSound> sounds;
    if (!compileSounds(assetsDir, sounds))
        return false;
    const QString dir = QString::fromStdString(previewDir) + "/";
    for (const CompiledSound& s : sounds) {
        const QString base = dir + "sound-" + QString::fromStdString(s.name);
        const Bytes wav = waveFile(s.samples);
        QFile file(base + ".wav");
        if (!waveform(s).save(base + ".png", "PNG") || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(wav.data()), static_cast<qint64>(wav.size()))
                   != static_cast<qint64>(wav.size()))
            return sourceError(base.toStdString(), 0, "cannot write the sound preview");
    }
    return true;
}
