// libFuzzer target: a sprite description and its picture from arbitrary bytes, loaded as start-up does and painted.
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageExt.h"
#include "resources/ResourceManager.h"
#include "sprites/Sprodel.h"
#include <QImage>
#include <QtGlobal>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// The input: the description's length (2 bytes, little-endian), the description element, then the
// picture element. A stated length beyond the input takes what is there.

namespace {

const int kTargetSide = 48;
const int kCentre = kTargetSide / 2;
const int kBackground = 0x123456;
const int kPaintFlags[] = {0, FLIP_X, FLIP_Y | VCENTER, FLIP_X | FLIP_Y};
const int kSpriteElements = 20;

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
Image* target = nullptr;

// Each element in a block of exactly its length, so AddressSanitizer catches a read past it.
std::unique_ptr<byte[]> exactCopy(const uint8_t* data, int length)
{
    std::unique_ptr<byte[]> copy(new byte[length > 0 ? length : 1]);
    if (length > 0)
        std::memcpy(copy.get(), data, static_cast<size_t>(length));
    return copy;
}

// A frame may expand to Sprodel::kMaxExpandedEntries entries, so painting all of a large
// sprite's frames and steps would take seconds: the first few of each and the last frame.
const int kPaintedFrames = 32;
const int kPaintedAnimations = 8;
const int kPaintedSteps = 8;

void paintFrameEveryWay(Sprodel& sprite, Graphics* g, int frame)
{
    for (int flags : kPaintFlags)
        sprite.paintFrame(g, frame, kCentre, kCentre, flags);
    sprite.paintFrame(g, frame, kCentre, kCentre, FLIP_X, false);
    const int entries = frame >= 0 && frame < sprite.m_nFrames ? sprite.m_pAryFrameModulesCount[frame] : 0;
    for (int entry = -1; entry <= entries; ++entry) {
        sprite.getFrameModuleX(frame, entry);
        sprite.getFrameModuleY(frame, entry);
    }
    sprite.getFramePosX(frame);
    sprite.getFramePosY(frame);
    sprite.getFrameWidth(frame);
    sprite.getFrameHeight(frame);
}

// Frames with every flag and without the anchor, animation steps and every module, one index
// out of range at each end included. Returns the pixels that changed.
int paintAll(Sprodel& sprite)
{
    Graphics* g = target->getGraphics();
    g->setClip(0, 0, kTargetSide, kTargetSide);
    g->setColor(kBackground);
    g->fillRect(0, 0, kTargetSide, kTargetSide);
    for (int frame = -1; frame < sprite.m_nFrames && frame < kPaintedFrames; ++frame)
        paintFrameEveryWay(sprite, g, frame);
    paintFrameEveryWay(sprite, g, sprite.m_nFrames - 1);
    paintFrameEveryWay(sprite, g, sprite.m_nFrames);
    for (int anim = -1; anim <= sprite.m_nAnimations && anim < kPaintedAnimations; ++anim) {
        const int steps = anim >= 0 && anim < sprite.m_nAnimations ? sprite.m_pAryAnimFrames[anim] : 0;
        for (int step = -1; step <= steps && step < kPaintedSteps; ++step)
            sprite.paintAnimFrame(g, anim, step, kCentre, kCentre, 0);
    }
    for (int module = -1; module <= sprite.m_nModules; ++module)
        sprite.paintModule(g, module, kCentre, kCentre, FLIP_X);
    const QImage* pixels = static_cast<const QImage*>(target->getQImage());
    int changed = 0;
    for (int y = 0; y < kTargetSide; ++y)
        for (int x = 0; x < kTargetSide; ++x)
            changed += (pixels->pixel(x, y) & RGB_MASK) != kBackground;
    return changed;
}

// Loads as start-up loading does, the picture only after a description; true when both load
// and painting changes the target.
bool loadAndPaint(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return false;
    const int length = static_cast<int>(size);
    const int stated = length >= 2 ? data[0] | data[1] << 8 : 0;
    const int descriptionLength = length >= 2 ? (stated < length - 2 ? stated : length - 2) : length;
    const int pictureOffset = (length >= 2 ? 2 : 0) + descriptionLength;
    const int pictureLength = length - pictureOffset;
    const std::unique_ptr<byte[]> description = exactCopy(data + (length >= 2 ? 2 : 0), descriptionLength);
    const std::unique_ptr<byte[]> picture = exactCopy(data + pictureOffset, pictureLength);

    Sprodel sprite;
    if (!sprite.loadAnims(description.get(), 0, descriptionLength))
        return false;
    const bool pictured = sprite.loadImage(picture.get(), 0, pictureLength, false);
    const bool painted = paintAll(sprite) > 0;
    // A second description into the same sprite replaces the first.
    sprite.loadAnims(description.get(), 0, descriptionLength);
    return pictured && painted;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    target = new Image(new QImage(kTargetSide, kTargetSide, QImage::Format_RGB32));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loadAndPaint(data, size);
    return 0;
}

// The plain driver's check that the target reaches the painter: every shipped sprite, in the
// input layout above, must load and paint.
extern "C" int vyrnoxFuzzValidInputsRefused()
{
    ResourceManager rm;
    rm.resManagerInit("s", kSpriteElements, aryPACKAGE_SPRODEL);
    int refused = 0;
    for (int k = 0; k < kSpriteElements; k += 2) {
        int descriptionLength = 0, pictureLength = 0;
        const std::unique_ptr<byte[]> description(rm.resManagerRead(k, &descriptionLength));
        const std::unique_ptr<byte[]> picture(rm.resManagerRead(k + 1, &pictureLength));
        std::vector<uint8_t> input = {static_cast<uint8_t>(descriptionLength),
                                      static_cast<uint8_t>(descriptionLength >> 8)};
        if (description && picture && descriptionLength <= 0xFFFF) {
            input.insert(input.end(), description.get(), description.get() + descriptionLength);
            input.insert(input.end(), picture.get(), picture.get() + pictureLength);
        }
        if (!loadAndPaint(input.data(), input.size())) {
            std::fprintf(stderr, "shipped sprite %d did not load and paint\n", k);
            ++refused;
        }
    }
    rm.resManagerClose();
    return refused;
}
