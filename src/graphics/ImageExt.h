// The multi-palette picture: an 8-bit indexed Image with several RGB565 palettes, loaded from a pack element.
#pragma once
#include "shell/Types.h"
#include <cstddef>

class Graphics;
class Image;

class ImageExt {
public:
    ImageExt();
    ~ImageExt();
    ImageExt(const ImageExt&) = delete;
    ImageExt& operator=(const ImageExt&) = delete;

    // Loads the element of length bytes at buffer + offset; refuses (null) a damaged or truncated one.
    // bCachePal and bFlipX have no effect.
    Image* loadImage(const byte* buffer, int offset, int length, boolean bCachePal, boolean bFlipX);
    Image* loadImage(const byte* buffer, int offset, int length, boolean bFlipX);
    void unloadDatas();

    void setPalette(int pal);
    void drawRegion(Graphics* g, int x_src, int y_src, int width, int height, int transform, int x_dest,
                    int y_dest, int anchor);
    void drawImage(Graphics* g, int x, int y, int anchor);
    int getPaletteColor(int pal, int index);

    Image* m_pImage = nullptr;
    uint16* m_aryPalettes = nullptr;  // owned by m_pImage once it exists
    int m_nPalettes = 0;
    int m_nNumColors = 0;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nPalette = -1;

private:
    // Converts palette entries of `stride` bytes, whose colours sit at the given byte offsets, to RGB565.
    bool convertPalettes(const byte* first, size_t entries, size_t stride, int red, int green, int blue);
    bool loadRawPalettes(const byte* element, size_t length);
    bool loadPngCoded(const byte* element, size_t length);
    bool allocatePixels();

    // The Image draws straight from this memory, so it lives exactly as long as m_pImage.
    uint8* m_pPixels = nullptr;
};
