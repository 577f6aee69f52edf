// libFuzzer target: the PNG decoder on arbitrary bytes; a success must hand back every pixel it promises.
#include "graphics/PngDecoder.h"
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

namespace {
// Every refused input prints a debug line; the fuzzer would spend its time printing.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PngDecoder decoder;
    unsigned long width = 0, height = 0;
    bool hasAlpha = false;
    unsigned char* pixels = decoder.decodePNG(width, height, hasAlpha, data, size);
    if ((pixels == nullptr) != (decoder.error != 0))
        __builtin_trap();
    if (pixels) {
        if (width == 0 || height == 0 || width > PngDecoder::kMaxSide || height > PngDecoder::kMaxSide)
            __builtin_trap();
        // Every byte is read, so AddressSanitizer catches a buffer shorter than width x height x 4.
        // Without an alpha channel or tRNS chunk every pixel must come out opaque.
        const bool opaque = !hasAlpha && decoder.info.colorType != 4 && decoder.info.colorType != 6;
        volatile unsigned char sink = 0;
        for (unsigned long i = 0; i < width * height * 4; i += 4) {
            sink = pixels[i] ^ pixels[i + 1] ^ pixels[i + 2];
            if (opaque && pixels[i + 3] != 255)
                __builtin_trap();
        }
        (void)sink;
    }
    delete[] pixels;
    return 0;
}
