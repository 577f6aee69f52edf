// Seed inputs a fuzz target writes for tools/fuzz.sh into the folder named by VYRNOX_FUZZ_SEEDS.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Does nothing unless the variable is set; the files are named seed-0, seed-1, ...
inline void writeFuzzSeed(const std::vector<uint8_t>& bytes)
{
    static int next = 0;
    const char* dir = std::getenv("VYRNOX_FUZZ_SEEDS");
    if (!dir)
        return;
    const std::string path = std::string(dir) + "/seed-" + std::to_string(next++);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
