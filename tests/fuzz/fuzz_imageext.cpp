// libFuzzer target: a multi-palette picture element loaded from arbitrary bytes, then recoloured and drawn.
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageExt.h"
#include "shell/GameLoop.h"
#include <QImage>
#include <QtGlobal>
#include <climits>
#include <cstddef>
#include <cstdint>

// The drawing context refers to the application object only to make the screen buffer,
// which this target never asks for.
GameLoop* GETAPPINSTANCE() { return nullptr; }

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
Image* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    target = new Image(new QImage(24, 24, QImage::Format_RGB32));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    ImageExt picture;
    // The input is exactly the element: any read past its length is caught by AddressSanitizer.
    if (!picture.loadImage(data, 0, static_cast<int>(size), false))
        return 0;
    Graphics* g = target->getGraphics();
    for (int pal = -1; pal <= picture.m_nPalettes; ++pal) {
        picture.setPalette(pal);
        picture.drawImage(g, 2, 2, 0);
    }
    picture.drawRegion(g, -3, -5, picture.m_nWidth + 7, 9, FLIP_X, 0, 0, 0);
    return 0;
}
