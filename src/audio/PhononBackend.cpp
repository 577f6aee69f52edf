// The sound back end over Phonon: each voice is a media object with its own audio output.
#include "audio/SoundBackend.h"
#include "shell/Log.h"
#include <QDebug>
#include <QUrl>
#include <phonon/BackendCapabilities>
#include <phonon/MediaObject>
#include <phonon/MediaSource>
#include <memory>

namespace {

class PhononVoice : public SoundVoice {
public:
    PhononVoice(Phonon::MediaObject* object, bool* errorReported) : object_(object), errorReported_(errorReported) {}

    // A media object that failed (no sound device, no sound server) would fail again on every
    // request; it stays quiet after one debug line for the whole back end.
    void play() override
    {
        if (object_->state() == Phonon::ErrorState) {
            if (!*errorReported_)
                qCDebug(lcVyrnox, "sound: the media back end cannot play (%s); the game runs silently",
                       qPrintable(object_->errorString()));
            *errorReported_ = true;
            return;
        }
        object_->play();
    }
    void pause() override { object_->pause(); }
    void stop() override { object_->stop(); }
    void rewind() override { object_->seek(0); }
    int64_t currentTime() const override { return object_->currentTime(); }
    int64_t totalTime() const override { return object_->totalTime(); }

private:
    std::unique_ptr<Phonon::MediaObject> object_; // owns its audio output
    bool* errorReported_;
};

class PhononBackend : public SoundBackend {
public:
    bool available() override
    {
        // Asking for the playable types loads the back end plugin; none answers when there is none.
        if (state_ == Unknown) {
            state_ = Phonon::BackendCapabilities::availableMimeTypes().isEmpty() ? Missing : Loaded;
            if (state_ == Missing)
                qCDebug(lcVyrnox, "sound: no Phonon back end could be loaded; the game runs silently");
        }
        return state_ == Loaded;
    }

    SoundVoice* createVoice(const QString& path) override
    {
        Phonon::MediaObject* object =
            Phonon::createPlayer(Phonon::MusicCategory, Phonon::MediaSource(QUrl::fromLocalFile(path)));
        return object ? new PhononVoice(object, &errorReported_) : nullptr;
    }

private:
    enum { Unknown, Loaded, Missing } state_ = Unknown;
    bool errorReported_ = false;
};

} // namespace

SoundBackend* createPhononBackend() { return new PhononBackend(); }
