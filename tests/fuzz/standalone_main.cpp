// Runs a fuzz target without libFuzzer, on each file named or on a few built-in inputs, so every compiler builds it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// A target may check inputs of its own that must load, such as the shipped elements: the number refused.
extern "C" __attribute__((weak)) int vyrnoxFuzzValidInputsRefused();

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        // Empty, tiny and signature-like inputs: enough to run each decoder's refusal paths.
        const std::vector<std::vector<uint8_t>> inputs = {
            {},
            {0x00},
            {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0, 0x03, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
            {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
            {0x21, 0x02, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x01, 0x00, 0x01, 0x00, 0x01},
        };
        for (const std::vector<uint8_t>& input : inputs)
            LLVMFuzzerTestOneInput(input.data(), input.size());
        std::printf("%zu built-in inputs ran\n", inputs.size());
        if (vyrnoxFuzzValidInputsRefused && vyrnoxFuzzValidInputsRefused() != 0)
            return 1;
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        std::vector<uint8_t> bytes;
        for (int c; (c = std::fgetc(file)) != EOF;)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%d inputs ran\n", argc - 1);
    return 0;
}
