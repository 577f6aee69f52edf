// A game object whose twenty sounds are loaded on test voices, as the new-game sequence loads them.
#pragma once
#include "AppFixture.h"
#include "audio/SoundIds.h"
#include <QByteArray>
#include <QList>
#include <QString>

class SoundFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app->initAudio();
        app->loadGameSounds();
        ASSERT_EQ(sound->voices.size(), static_cast<size_t>(SND_COUNT));
    }
    FakeVoice* voice(int id) { return static_cast<FakeVoice*>(app->m_pSounds[id & SND_ELEMENT_MASK]); }
    // The media framework moves on: every playing voice is somewhere in its middle.
    void advance()
    {
        for (FakeVoice* v : sound->voices)
            v->advanceToMiddle();
    }
    // Plays id and lets it get under way.
    void playing(int id)
    {
        app->playAudio(id, GameLoop::kPlayOnce);
        advance();
    }
};

// Collects the debug lines that mention a word while it lives.
class DebugLines {
public:
    explicit DebugLines(const char* word)
    {
        word_ = word;
        lines_.clear();
        previous_ = qInstallMessageHandler(&DebugLines::collect);
    }
    ~DebugLines() { qInstallMessageHandler(previous_); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;
    int count() const { return lines_.size(); }
    QString all() const { return lines_.join('\n'); }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (message.contains(QString::fromLatin1(word_)))
            lines_ << message;
    }
    static inline const char* word_ = "";
    static inline QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};
