// The sound package: twenty sound sources (.snd scores) synthesized into RIFF WAVE elements.
#pragma once
#include "Assetc.h"

// The format every sound element has: PCM, mono, 8000 samples a second, 8 bits a sample.
constexpr int kSoundRate = 8000;
constexpr int kSoundElements = 20;
constexpr int kFirstSoundId = 0x4000;

struct CompiledSound {
    std::string name; // the source file's name without its folder and ".snd"
    std::vector<uint8_t> samples; // unsigned, 128 is silence
};

// Reads and synthesizes assets/sounds/*.snd in name order; false after "file:line: reason".
bool compileSounds(const std::string& assetsDir, std::vector<CompiledSound>& sounds);

// A complete RIFF WAVE file of the samples.
Bytes waveFile(const std::vector<uint8_t>& samples);

// For each sound, sound-NN-name.png (its waveform, with its length and peak) and sound-NN-name.wav.
bool previewSounds(const std::string& assetsDir, const std::string& previewDir);
