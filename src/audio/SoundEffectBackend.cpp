// The sound back end over Qt Multimedia's QSoundEffect: each voice is one effect, loaded once and replayed from memory.
#include "audio/SoundBackend.h"
#include "shell/Log.h"
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

int64_t waveDurationMs(const QString& path)
{
    // The RIFF header's length field, which the chunks tell again; in the format chunk, the
    // encoding, channel count and sample rate before its bytes a second.
    constexpr int kRiffLength = 4, kFormatBeforeByteRate = 8;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    char riff[4], wave[4];
    if (in.readRawData(riff, 4) != 4 || qstrncmp(riff, "RIFF", 4) != 0 || in.skipRawData(kRiffLength) != kRiffLength
        || in.readRawData(wave, 4) != 4 || qstrncmp(wave, "WAVE", 4) != 0)
        return -1;
    quint32 bytesPerSecond = 0;
    while (in.status() == QDataStream::Ok) {
        char id[4];
        quint32 size = 0;
        if (in.readRawData(id, 4) != 4)
            return -1;
        in >> size;
        if (qstrncmp(id, "data", 4) == 0)
            return bytesPerSecond > 0 ? int64_t(size) * 1000 / bytesPerSecond : -1;
        const qint64 next = file.pos() + size + (size & 1); // chunks are padded to even lengths
        if (qstrncmp(id, "fmt ", 4) == 0) {
            in.skipRawData(kFormatBeforeByteRate);
            in >> bytesPerSecond;
        }
        if (!file.seek(next))
            return -1;
    }
    return -1;
}

namespace {

// The effect tells when it has handed its last samples to the sound server, not when they have
// been heard, so the voice keeps its own clock: its play position runs from the first pass of the
// event loop that finds the sound loaded and started, as a media framework reports progress through
// events, and it is over after the file's length. A sound started in this frame is at 0, and
// without an event loop (the headless runner) it never moves.
class EffectVoice : public SoundVoice {
public:
    EffectVoice(const QString& path, bool* errorReported)
        : total_(waveDurationMs(path)), errorReported_(errorReported)
    {
        QObject::connect(&effect_, &QSoundEffect::statusChanged, &effect_, [this] { startClock(); });
        effect_.setSource(QUrl::fromLocalFile(path));
    }

    // An effect that failed to load would fail again on every request; it stays quiet after one
    // debug line for the whole back end.
    void play() override
    {
        if (effect_.status() == QSoundEffect::Error) {
            if (!*errorReported_)
                qCDebug(lcVyrnox, "sound: the media back end cannot play %s; the game runs silently",
                        qPrintable(effect_.source().toLocalFile()));
            *errorReported_ = true;
            return;
        }
        if (!playing())
            start();
    }
    // An effect cannot hold its place: the player rewinds every voice it pauses.
    void pause() override { stop(); }
    void stop() override
    {
        effect_.stop();
        starting_ = false;
        started_.invalidate();
    }
    void rewind() override
    {
        if (!playing())
            return;
        effect_.stop();
        start();
    }
    int64_t currentTime() const override { return underWay() ? started_.elapsed() : 0; }
    int64_t totalTime() const override { return total_; }

private:
    void start()
    {
        started_.invalidate();
        starting_ = true;
        effect_.play();
        QMetaObject::invokeMethod(&effect_, [this] { startClock(); }, Qt::QueuedConnection);
    }
    void startClock()
    {
        if (starting_ && effect_.status() == QSoundEffect::Ready) {
            starting_ = false;
            started_.start();
        }
    }
    // A length not known (-1) never runs out, as with a media framework that has not told it yet.
    bool underWay() const { return started_.isValid() && (total_ < 0 || started_.elapsed() < total_); }
    bool playing() const { return starting_ || underWay(); }

    QSoundEffect effect_;
    QElapsedTimer started_;
    bool starting_ = false;
    const int64_t total_;
    bool* errorReported_;
};

class SoundEffectBackend : public SoundBackend {
public:
    bool available() override
    {
        if (state_ == Unknown) {
            state_ = QSoundEffect::supportedMimeTypes().isEmpty() ? Missing : Loaded;
            if (state_ == Missing)
                qCDebug(lcVyrnox, "sound: Qt Multimedia plays no WAV files here; the game runs silently");
        }
        return state_ == Loaded;
    }

    SoundVoice* createVoice(const QString& path) override { return new EffectVoice(path, &errorReported_); }

private:
    enum { Unknown, Loaded, Missing } state_ = Unknown;
    bool errorReported_ = false;
};

} // namespace

SoundBackend* createSoundEffectBackend() { return new SoundEffectBackend(); }
