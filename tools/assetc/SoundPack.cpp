// The sound compiler: reads the chip-style scores under assets/sounds and renders them as 8-bit WAV files.
#include "SoundPack.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Turns text scores into 8-bit mono WAV data. compileSounds takes the score files in name order;
// parseScore fills a Score with voices and timed notes, and renderScore adds the notes into one
// floating-point mix, which it fades, scales to the wanted peak and rounds to bytes.
// buildSoundPack wraps each result with waveFile and is registered as the builder of a pack.
// Errors go through sourceError, and the first one stops the run.
constexpr double kPi = 3.14159265358979323846;
// Shorter edges than these click; every note gets at least them.
constexpr double kMinAttackMs = 2.0;
constexpr double kMinReleaseMs = 3.0;
// The whole sound fades in and out over these, and ends on a little silence.
constexpr double kEdgeFadeMs = 4.0;
constexpr double kTailMs = 10.0;
constexpr double kMaxSeconds = 20.0;
constexpr int kMaxPeak = 95; // percent of full scale; the rest is headroom for rounding

enum class Wave { Square, Triangle, Noise };

// The defaults stand for settings that a voice line leaves out. Percentages from the score are
// kept as fractions, times in milliseconds.
struct Voice {
    std::string name;
    Wave wave = Wave::Square;
    double duty = 0.5;
    double volume = 1.0;
    double attackMs = 5, decayMs = 0, sustain = 1.0, releaseMs = 20;
    double vibratoHz = 0, vibratoCents = 0;
    double tremoloHz = 0, tremoloDepth = 0;
};

struct Note {
    int voice = 0;
    double startStep = 0, steps = 0;
    double fromHz = 0, toHz = 0; // equal unless the note glides
    double volume = 1.0;
};

// Notes refer to voices by index and voiceEnd runs parallel to voices, so voices may be appended
// but not reordered or removed.
struct Score {
    int id = -1;
    double tempo = 120; // beats a minute; a step is a sixteenth note
    int peak = 80;
    std::vector<Voice> voices;
    std::vector<Note> notes;
    std::vector<double> voiceEnd; // in steps, where each voice's next note starts
};

struct Reader {
    std::string file;
    int line = 0;
    bool error(const std::string& reason) const { return sourceError(file, line, reason); }
};

// The whole text must be a number, so "12x" fails, and infinities and NaN are refused. The output
// is overwritten even on failure, so callers must give up when this returns false.
bool parseNumber(const std::string& text, double low, double high, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(out) && out >= low && out <= high;
}

// "C4", "F#5", "Bb3" -> frequency in Hz (A4 = 440).
bool parsePitch(const std::string& text, double& hz)
{
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return false;
    // The semitone may leave 0..11 and still come out right: Cb4 gives -1, hence 12 * 5 - 1 = 59,
    // the same note as B3. A4 gives 60 + 9 = 69, which is 440 Hz.
    int semitone = kSemitone[text[0] - 'A'];
    size_t i = 1;
    if (text[i] == '#' || text[i] == 'b') {
        semitone += text[i] == '#' ? 1 : -1;
        ++i;
    }
    // Exactly one octave digit must be left, which also refuses a bare "F#" and anything after the
    // digit.
    if (i + 1 != text.size() || text[i] < '0' || text[i] > '8')
        return false;
    const int midi = 12 * (text[i] - '0' + 1) + semitone;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

bool parseVoice(const Reader& r, std::istringstream& words, Score& score)
{
    Voice v;
    std::string wave;
    if (!(words >> v.name >> wave))
        return r.error("expected 'voice NAME square|triangle|noise [settings]'");
    if (wave == "square")
        v.wave = Wave::Square;
    else if (wave == "triangle")
        v.wave = Wave::Triangle;
    else if (wave == "noise")
        v.wave = Wave::Noise;
    else
        return r.error("unknown wave '" + wave + "', expected square, triangle or noise");
    for (const Voice& other : score.voices)
        if (other.name == v.name)
            return r.error("voice '" + v.name + "' is defined twice");
    std::string key, value;
    while (words >> key) {
        // Vibrato and tremolo take a rate in Hz and a depth; the other settings take one value and
        // leave y at 0.
        double x = 0, y = 0;
        const bool two = key == "vibrato" || key == "tremolo";
        std::string second;
        if (!(words >> value) || (two && !(words >> second)))
            return r.error("'" + key + "' needs " + (two ? "two values" : "a value"));
        const bool ok = parseNumber(value, 0, 10000, x) && (!two || parseNumber(second, 0, 10000, y));
        if (!ok)
            return r.error("bad value for '" + key + "'");
        // Each branch tests its own range along with the key, so a known key with a bad value,
        // such as "duty 3", falls through to the error at the end.
        if (key == "duty" && x >= 5 && x <= 95)
            v.duty = x / 100;
        else if (key == "volume" && x <= 100)
            v.volume = x / 100;
        else if (key == "attack")
            v.attackMs = x;
        else if (key == "decay")
            v.decayMs = x;
        else if (key == "sustain" && x <= 100)
            v.sustain = x / 100;
        else if (key == "release")
            v.releaseMs = x;
        else if (key == "vibrato" && y <= 1200) {
            v.vibratoHz = x;
            v.vibratoCents = y;
        } else if (key == "tremolo" && y <= 100) {
            v.tremoloHz = x;
            v.tremoloDepth = y / 100;
        } else
            return r.error("unknown or out-of-range setting '" + key + " " + value + "'");
    }
    score.voices.push_back(v);
    // Keeps voiceEnd as long as voices; the new voice's first note starts at step 0.
    score.voiceEnd.push_back(0);
    return true;
}

// One line of a voice's part: notes "C5/2", glides "C6>C4/8", rests "r/4", volume changes "v60";
// a note or rest without "/steps" lasts as long as the one before it; '|' is a bar line.
bool parsePart(const Reader& r, int voice, std::istringstream& words, Score& score, double& lastSteps,
               double& volume)
{
    std::string token;
    while (words >> token) {
        if (token == "|")
            continue;
        if (token[0] == 'v') {
            double x = 0;
            if (!parseNumber(token.substr(1), 0, 100, x))
                return r.error("bad volume change '" + token + "', expected v0 to v100");
            volume = x / 100;
            continue;
        }
        const size_t slash = token.find('/');
        const std::string pitch = token.substr(0, slash);
        // The length goes straight into the caller's lastSteps, which is how it carries over to
        // later tokens, rests included.
        if (slash != std::string::npos && !parseNumber(token.substr(slash + 1), 0.25, 1024, lastSteps))
            return r.error("bad length in '" + token + "', expected /STEPS (sixteenths)");
        // A reference, so the addition at the end of the loop moves the voice's own position.
        // "C5/2 r/4 E5" starts C5 at step 0 and E5 at step 6, and E5 lasts 4 steps.
        double& at = score.voiceEnd[voice];
        if (pitch != "r") {
            Note n;
            n.voice = voice;
            n.startStep = at;
            n.steps = lastSteps;
            n.volume = volume;
            const size_t glide = pitch.find('>');
            if (!parsePitch(pitch.substr(0, glide), n.fromHz)
                || (glide != std::string::npos && !parsePitch(pitch.substr(glide + 1), n.toHz)))
                return r.error("bad note '" + token + "', expected a pitch such as C4, F#5 or Bb3");
            if (glide == std::string::npos)
                n.toHz = n.fromHz;
            score.notes.push_back(n);
        }
        at += lastSteps;
    }
    return true;
}

// '#' starts a comment at the start of a line or after a blank; inside a word it is a sharp (F#5).
size_t commentStart(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return i;
    return std::string::npos;
}

// Reads the score line by line. A voice must be defined above its first part, because parts look
// names up among the voices read so far.
bool parseScore(const std::string& path, const QByteArray& text, Score& score)
{
    Reader r{path, 0};
    // Kept outside the line loop so that a voice's part can be split over several lines, with
    // those of other voices in between.
    std::map<int, std::pair<double, double>> partState; // voice -> last length, volume
    std::istringstream lines(text.toStdString());
    std::string raw;
    while (std::getline(lines, raw)) {
        ++r.line;
        const std::string content = raw.substr(0, commentStart(raw));
        std::istringstream words(content);
        std::string head;
        if (!(words >> head))
            continue;
        std::string value, extra;
        double x = 0;
        if (head == "sound") {
            if (!(words >> value) || (words >> extra) || value.rfind("0x", 0) != 0)
                return r.error("expected 'sound 0xID'");
            score.id = static_cast<int>(std::strtol(value.c_str(), nullptr, 16));
        } else if (head == "tempo") {
            if (!(words >> value) || (words >> extra) || !parseNumber(value, 20, 2000, x))
                return r.error("expected 'tempo BPM' with 20 to 2000 beats a minute");
            score.tempo = x;
        } else if (head == "peak") {
            if (!(words >> value) || (words >> extra) || !parseNumber(value, 1, kMaxPeak, x))
                return r.error("expected 'peak PERCENT' from 1 to " + std::to_string(kMaxPeak));
            score.peak = static_cast<int>(x);
        } else if (head == "voice") {
            if (!parseVoice(r, words, score))
                return false;
        } else if (head.back() == ':') {
            const std::string name = head.substr(0, head.size() - 1);
            int voice = -1;
            for (size_t k = 0; k < score.voices.size(); ++k)
                if (score.voices[k].name == name)
                    voice = static_cast<int>(k);
            if (voice < 0)
                return r.error("part for unknown voice '" + name + "'");
            // emplace leaves an existing entry alone, so the starting values of one step and full
            // volume apply just to a voice's first part line.
            auto state = partState.emplace(voice, std::make_pair(1.0, 1.0)).first;
            if (!parsePart(r, voice, words, score, state->second.first, state->second.second))
                return false;
        } else {
            return r.error("unknown line '" + head + "'");
        }
    }
    // The remaining complaints concern the score as a whole, not its last line.
    r.line = 0;
    if (score.id < 0)
        return r.error("no 'sound 0xID' line");
    if (score.notes.empty())
        return r.error("the score plays no note");
    return true;
}

// Gives one sample at phase, a position in the cycle from 0 up to 1; increment is the phase step
// per sample. The last three arguments are noise state, which the caller must keep from sample to
// sample within a note.
double oscillator(const Voice& v, double phase, double increment, uint32_t& lfsr, double& held, double& lastPhase)
{
    switch (v.wave) {
    case Wave::Triangle:
        // Starts at 1, falls to -1 at half the cycle and climbs back.
        return 4.0 * std::fabs(phase - 0.5) - 1.0;
    case Wave::Noise:
        // A 15-bit shift register clocked at the note's rate, as a chip's noise channel.
        if (phase < lastPhase || increment >= 1.0) {
            const uint32_t bit = (lfsr ^ (lfsr >> 1)) & 1u;
            lfsr = (lfsr >> 1) | (bit << 14);
            held = (lfsr & 1u) ? 1.0 : -1.0;
        }
        lastPhase = phase;
        return held;
    case Wave::Square:
        break;
    }
    // Band-limited pulse (polyBLEP at both edges), its mean removed so that no duty adds DC.
    auto blep = [increment](double t) {
        // Within one sample either side of an edge the correction pulls the jump towards its
        // middle. Right at the rising edge it is -1, turning 1 into 0; just before the edge it
        // nears +1, turning -1 into 0.
        if (t < increment) {
            t /= increment;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - increment) {
            t = (t - 1.0) / increment;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    };
    double value = phase < v.duty ? 1.0 : -1.0;
    value += blep(phase);
    value -= blep(std::fmod(phase + 1.0 - v.duty, 1.0));
    // A pulse's mean is 2 * duty - 1. At a duty of 0.25 that is -0.5, so the output swings between
    // 1.5 and -0.5.
    return value - (2.0 * v.duty - 1.0);
}

// The envelope level t seconds into a note held for gate seconds.
double envelope(const Voice& v, double t, double gate)
{
    const double attack = std::max(v.attackMs, kMinAttackMs) / 1000.0;
    const double decay = v.decayMs / 1000.0;
    const double release = std::max(v.releaseMs, kMinReleaseMs) / 1000.0;
    auto held = [&](double u) {
        if (u < attack)
            return u / attack;
        // With no decay this range is empty, so the division by decay is not reached.
        if (u < attack + decay)
            return 1.0 - (1.0 - v.sustain) * (u - attack) / decay;
        return v.sustain;
    };
    if (t < gate)
        return held(t);
    // The release falls from the level reached at the gate, not from sustain. A 5 ms note with a
    // 10 ms attack starts its release at 0.5, without a jump.
    return held(gate) * std::max(0.0, 1.0 - (t - gate) / release);
}

// Adds one note to the mix, lengthening it as needed, so notes may overlap and come in any order.
void renderNote(const Score& score, const Note& n, std::vector<double>& mix)
{
    const Voice& v = score.voices[n.voice];
    // A step is a quarter of a beat: 60 / tempo / 4. At tempo 120 it lasts 0.125 seconds.
    const double stepSeconds = 15.0 / score.tempo;
    const double gate = n.steps * stepSeconds;
    const double length = gate + std::max(v.releaseMs, kMinReleaseMs) / 1000.0;
    const size_t first = static_cast<size_t>(std::lround(n.startStep * stepSeconds * kSoundRate));
    const size_t count = static_cast<size_t>(std::ceil(length * kSoundRate));
    if (mix.size() < first + count)
        mix.resize(first + count, 0.0);
    // The state starts afresh for each note. The register must not start at 0, as its feedback
    // would then stay 0 for good.
    uint32_t lfsr = 0x4A5Fu;
    double phase = 0, held = 1.0, lastPhase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        // Stops at 1 when the gate closes, so a glide holds its target pitch through the release.
        const double along = std::min(1.0, t / gate);
        // The glide moves by equal musical intervals, not equal Hz: halfway through C6>C4 it is at
        // C5.
        double hz = n.fromHz * std::pow(n.toHz / n.fromHz, along);
        if (v.vibratoHz > 0)
            hz *= std::pow(2.0, v.vibratoCents / 1200.0 * std::sin(2 * kPi * v.vibratoHz * t));
        // Noise is clocked eight times faster than the note it is written as.
        const double increment = std::min(1.0, hz * (v.wave == Wave::Noise ? 8.0 : 1.0) / kSoundRate);
        double level = envelope(v, t, gate) * v.volume * n.volume;
        // Starts at full level and dips to 1 - depth in mid-cycle; a depth of 0.4 swings between 1
        // and 0.6.
        if (v.tremoloHz > 0)
            level *= 1.0 - v.tremoloDepth * (0.5 - 0.5 * std::cos(2 * kPi * v.tremoloHz * t));
        mix[first + i] += level * oscillator(v, phase, increment, lfsr, held, lastPhase);
        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;
    }
}

// The peak is measured after mixing and fading, so the note volumes set the balance within a sound
// while the score's peak alone sets its final loudness.
bool renderScore(const std::string& path, const Score& score, std::vector<uint8_t>& samples)
{
    std::vector<double> mix;
    for (const Note& n : score.notes)
        renderNote(score, n, mix);
    mix.resize(mix.size() + static_cast<size_t>(kTailMs * kSoundRate / 1000), 0.0);
    if (mix.size() > kMaxSeconds * kSoundRate)
        return sourceError(path, 0, "the sound is longer than 20 seconds");
    const size_t fade = static_cast<size_t>(kEdgeFadeMs * kSoundRate / 1000);
    for (size_t i = 0; i < fade && i < mix.size(); ++i) {
        const double g = static_cast<double>(i) / fade;
        mix[i] *= g;
        mix[mix.size() - 1 - i] *= g;
    }
    double loudest = 0;
    for (double x : mix)
        loudest = std::max(loudest, std::fabs(x));
    // Also guards the division below, for instance when all notes play at v0.
    if (loudest <= 0)
        return sourceError(path, 0, "the score is silent");
    // The loudest sample lands at the peak's share of 127 around the midpoint 128. A peak of 80
    // gives 101.6, so samples stay within 26 to 230; the highest peak, 95, gives 7 to 249, so the
    // byte cannot wrap.
    const double scale = 127.0 * score.peak / 100.0 / loudest;
    samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<uint8_t>(128 + std::lround(mix[i] * scale));
    // RIFF chunks are padded to an even size; an even count keeps the data chunk exact.
    if (samples.size() % 2)
        samples.push_back(128);
    return true;
}

void putLe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Appends one WAV file per sound, in the order of compileSounds. Nothing is appended if a score
// fails.
bool buildSoundPack(const std::string& assetsDir, std::vector<Bytes>& elements)
{
    std::vector<CompiledSound> sounds;
    if (!compileSounds(assetsDir, sounds))
        return false;
    for (const CompiledSound& s : sounds)
        elements.push_back(waveFile(s.samples));
    return true;
}

// The call is made for its side effect during static initialisation; the constant just gives it a
// place to run.
const bool registered = registerPackBuilder({"snd0.bar", buildSoundPack, previewSounds});

} // namespace

Bytes waveFile(const std::vector<uint8_t>& samples)
{
    const uint32_t dataSize = static_cast<uint32_t>(samples.size());
    Bytes out;
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. The pad byte counts here but not in the data size, so 101
    // samples give 138.
    putLe(out, 36 + dataSize + (dataSize & 1u), 4);
    tag("WAVE");
    tag("fmt ");
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, 1, 2); // mono
    putLe(out, kSoundRate, 4);
    putLe(out, kSoundRate, 4); // bytes a second
    putLe(out, 1, 2); // bytes a sample frame
    putLe(out, 8, 2);
    tag("data");
    putLe(out, dataSize, 4);
    out.insert(out.end(), samples.begin(), samples.end());
    if (dataSize & 1u)
        out.push_back(128);
    return out;
}

bool compileSounds(const std::string& assetsDir, std::vector<CompiledSound>& sounds)
{
    const QString folder = QString::fromStdString(assetsDir) + "/sounds";
    // Sorting by name matters: a file's place in this list decides which sound number it must
    // carry.
    const QStringList files = QDir(folder).entryList({"*.snd"}, QDir::Files, QDir::Name);
    if (files.size() != kSoundElements)
        return sourceError(folder.toStdString(), 0,
                           "expected " + std::to_string(kSoundElements) + " .snd files, found "
                               + std::to_string(files.size()));
    for (int k = 0; k < kSoundElements; ++k) {
        const std::string path = (folder + "/" + files[k]).toStdString();
        QFile file(folder + "/" + files[k]);
        if (!file.open(QIODevice::ReadOnly))
            return sourceError(path, 0, "cannot read the file");
        Score score;
        if (!parseScore(path, file.readAll(), score))
            return false;
        // Numbers must run without gaps from kFirstSoundId in file order, so a misnamed or
        // duplicated score is caught here.
        if (score.id != kFirstSoundId + k) {
            char expected[16];
            std::snprintf(expected, sizeof expected, "0x%04X", kFirstSoundId + k);
            return sourceError(path, 0, std::string("the file in place ") + std::to_string(k) + " must be sound "
                                            + expected);
        }
        CompiledSound sound;
        // Drops the four characters of ".snd".
        sound.name = files[k].chopped(4).toStdString();
        if (!renderScore(path, score, sound.samples))
            return false;
        sounds.push_back(sound);
    }
    return true;
}
