// Off-screen pictures: the 32-bit screen buffer and 8-bit indexed pictures with RGB565 palettes.
#pragma once
#include "shell/Types.h"
#include <QImage>
#include <map>

class Graphics;
class QPaintDevice;

class Image {
public:
    explicit Image(QPaintDevice* dev);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Graphics* getGraphics();
    int getWidth() const;
    int getHeight() const;
    QPaintDevice* getQImage() const { return m_pQImage; }

    // An indexed picture over buf (not copied, not owned); the picture owns pal.
    static Image* createImageWithPalette(int nWidth, int nHeight, uint8* buf, uint16* pal, int colors,
                                         boolean processAlpha);
    void SetPalette(int pal);
    // What painters draw. An indexed picture is drawn through a copy in premultiplied ARGB for its
    // current palette, made the first time that palette is drawn: Qt looks every pixel of an indexed
    // source up in its colour table on every draw, which took most of a frame's instructions.
    const QImage* drawableImage();

    static const QImage::Format fmtList[14];
    static const char* const fmtNamesList[14];
    static const int fmtIdx;
    static const QImage::Format crtImgFmt;

    // The RGB565 colour drawn as transparent everywhere (magenta).
    static constexpr uint16 kTransparentKey = 0xF81F;

private:
    Graphics* m_gGfx = nullptr;
    bool multipal = false;
    uint8 m_isTransparent = 0;
    uint8* m_pAlphaBuffer = nullptr;
    QPaintDevice* m_pQImage = nullptr;
    bool isMutable = false;
    uint16 m_pNbOfColors = 0;
    uint16* m_pAllPalettes = nullptr;
    uint16* m_pPalette = nullptr;
    int m_paletteIndex = 0;
    std::map<int, QImage> m_drawable; // by palette
};
