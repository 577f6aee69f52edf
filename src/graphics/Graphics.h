// The drawing context every painter receives: anchors, clip, colour and region blits over QPainter.
#pragma once
#include "shell/Types.h"
#include <QRgb>

class QPainter;
class Image;

enum {
    TOP = 0,
    BASELINE = 0,
    LEFT = 16,
    HCENTER = 32,
    RIGHT = 64,
    VCENTER = 512,
    BOTTOM = 1024,
    SOLID = 0,
    DOTTED = 1,
    FLIP_X = 1,
    FLIP_Y = 2,
    ALPHA_BLEND = 4
};
// RGB_MASK, the colour part of a packed colour (0x00FFFFFF), is Qt's own constant of that name.

class Graphics {
public:
    explicit Graphics(Image* img);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Recreates the application's screen buffer at the logical screen size.
    static Image* createDisplayGraphics();

    void setClip(int x, int y, int w, int h);
    int getClipX() const;
    int getClipY() const;
    int getClipWidth() const;
    int getClipHeight() const;
    bool cutToClipBox(int x, int y, int w, int h);

    void translate(int dx, int dy);
    int getTranslateX() const { return translate_x; }
    int getTranslateY() const { return translate_y; }

    void setColor(int rgb);
    void setColor(unsigned char r, unsigned char g, unsigned char b);
    int getColor() const { return colorARGB; }
    uint16 getNativeColor() const { return nativeColor; }

    void drawLine(int x1, int y1, int x2, int y2);
    void drawRect(int x, int y, int w, int h);
    void fillRect(int x, int y, int w, int h);
    void fillAlphaRect(int x, int y, int w, int h, int argb);
    void drawRGB(const int* rgbData, int rgbDataLength, int offset, int scanlength,
                 int x, int y, int width, int height, bool processAlpha);
    void drawRegion(Image* src, int x_src, int y_src, int width, int height, int transform,
                    int x_dest, int y_dest, int anchor);

    QPainter* painter() const { return m_pQPainter; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    uint8 freeqp = 0;
    int translate_x = 0, translate_y = 0;
    int m_width = 0, m_height = 0;
    uint16 nativeColor = 0;
    int colorARGB = 0;
    QPainter* m_pQPainter = nullptr;
    int clipXL = 0, clipYT = 0, clipXR = 0, clipYB = 0, clipWidth = 0, clipHeight = 0;

public:
    // The target rectangle after clipping, filled in by cutToClipBox.
    int tClipXL = 0, tClipYT = 0, tClipXR = 0, tClipYB = 0, tClipWidth = 0, tClipHeight = 0;
};
