// The sprite package: each source compiled into one picture atlas and a description element.
#include "SpritePack.h"
#include "Picture.h"
#include "SpritePreview.h"
#include "sprites/SpriteFormat.h"
#include <QDir>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The initializer makes the registering call during static initialization, so nothing in this file
// has to call it.
const bool registered = registerPackBuilder({"s0.bar", buildSpritePack, previewSprites});

// The widest atlas coordinate the picture format and a 16-bit module field hold.
constexpr int kMaxAtlasSide = 0x7FFF;
// A step of this many ticks is stored as the hold.
constexpr int kStoredHold = 255;

void put8(Bytes& out, int v) { out.push_back(static_cast<uint8_t>(v)); }
// Low byte first. A negative value goes out in two's complement: -2 becomes FE FF.
void put16(Bytes& out, int v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// The width depends on the field's flag and not on the value, so every value of one field takes
// the same number of bytes. The flags must come from descriptionFlags for the same sprite, or
// large values lose their high byte.
void putField(Bytes& out, uint16_t flags, uint16_t bit, int v)
{
    if (flags & bit)
        put16(out, v);
    else
        put8(out, v);
}

// Shelf packing, tallest pieces first, into an atlas about as wide as it is tall.
bool packAtlas(const std::string& file, const std::vector<const SpritePiece*>& pieces, CompiledSprite& out)
{
    // Summed in 64 bits, since many large pieces could overflow an int.
    long long area = 0;
    int widest = 1;
    for (const SpritePiece* p : pieces) {
        area += static_cast<long long>(p->width) * p->height;
        widest = std::max(widest, p->width);
    }
    // The side of a square with the pieces' total area, but at least the widest piece, so that
    // each piece fits on an empty shelf. Pieces of 10x10, 6x4 and 5x4 have area 144 and give width
    // 12: the first lands at 0,0, the second would reach 16 and opens a shelf at y 10, the third
    // follows it at 6,10, and the height is 14.
    const int atlasWidth = std::max(widest, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(area)))));
    std::vector<int> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Indices are sorted instead of the pieces, so that module i still describes piece i. The
    // stable sort keeps pieces of equal size in their given order, which makes the layout
    // repeatable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return pieces[a]->height != pieces[b]->height ? pieces[a]->height > pieces[b]->height
                                                      : pieces[a]->width > pieces[b]->width;
    });
    out.modules.assign(pieces.size(), SpriteModule());
    int x = 0, y = 0, shelf = 0;
    for (int i : order) {
        const SpritePiece& p = *pieces[i];
        // A full shelf is closed by moving down by its tallest piece. Every piece placed later is
        // no taller than the first one on its shelf.
        if (x + p.width > atlasWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        out.modules[i] = SpriteModule{x, y, p.width, p.height};
        x += p.width;
        shelf = std::max(shelf, p.height);
    }
    out.atlasWidth = atlasWidth;
    // With no pieces the loop places nothing and the atlas becomes 1x1, not an empty picture.
    out.atlasHeight = std::max(1, y + shelf);
    if (out.atlasWidth > kMaxAtlasSide || out.atlasHeight > kMaxAtlasSide)
        return sourceError(file, 0, "the pieces do not fit a " + std::to_string(kMaxAtlasSide) + "-pixel picture");
    return true;
}

// The sizes must match as well as the pixels, because a 2x8 and a 4x4 piece can hold the same run
// of bytes.
bool sameArt(const SpritePiece& a, const SpritePiece& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

} // namespace

// Works in three passes: give each used piece a module number, pack and paint the atlas, then
// rewrite the frames in terms of modules. On failure out may be partly filled.
bool compileSprite(const SpriteSource& source, CompiledSprite& out)
{
    out = CompiledSprite();
    out.number = source.number;
    out.palettes = source.palettes;
    out.anims = source.anims;

    // One module per distinct piece that a frame uses.
    std::vector<int> moduleOfPiece(source.pieces.size(), -1);
    // Points into source.pieces, so the source must stay unchanged while this runs. The position
    // in this list is the module number.
    std::vector<const SpritePiece*> distinct;
    for (const SpriteFrame& frame : source.frames)
        for (const SpriteEntry& entry : frame.entries) {
            // A reference, so the number found below is remembered for later entries that use the
            // same piece.
            int& module = moduleOfPiece[entry.piece];
            if (module >= 0)
                continue;
            const SpritePiece& piece = source.pieces[entry.piece];
            // Looks for equal art under another piece number. If pieces 0 and 2 are identical and
            // piece 2 is used first, it becomes module 0 and piece 0 then finds that module too.
            for (size_t m = 0; m < distinct.size() && module < 0; ++m)
                if (sameArt(*distinct[m], piece))
                    module = static_cast<int>(m);
            if (module < 0) {
                module = static_cast<int>(distinct.size());
                distinct.push_back(&piece);
            }
        }
    if (distinct.size() > 0x7FFF)
        return sourceError(source.file, 0, "more than 32767 distinct pieces");
    // Must precede the painting below, which relies on the atlas size and on modules[m] being the
    // place of distinct[m].
    if (!packAtlas(source.file, distinct, out))
        return false;
    // A negative keyIndex falls back to palette index 0 for the area that no piece covers.
    const uint8_t fill = static_cast<uint8_t>(std::max(0, source.keyIndex));
    out.atlas.assign(static_cast<size_t>(out.atlasWidth) * out.atlasHeight, fill);
    for (size_t m = 0; m < distinct.size(); ++m) {
        const SpritePiece& p = *distinct[m];
        const SpriteModule& r = out.modules[m];
        for (int y = 0; y < p.height; ++y)
            std::copy_n(&p.pixels[static_cast<size_t>(y) * p.width], p.width,
                        &out.atlas[static_cast<size_t>(r.y + y) * out.atlasWidth + r.x]);
    }

    for (const SpriteFrame& frame : source.frames) {
        CompiledFrame f;
        f.anchorX = frame.anchorX;
        f.anchorY = frame.anchorY;
        for (const SpriteEntry& entry : frame.entries) {
            const SpritePiece& piece = source.pieces[entry.piece];
            f.entries.push_back(CompiledEntry{moduleOfPiece[entry.piece], entry.x, entry.y, entry.flip ? 1 : 0});
            // The frame's size is measured from its origin to the furthest right and bottom edges:
            // an entry at x 3 with a 10-pixel piece gives width 13. Entries at negative offsets do
            // not enlarge it.
            f.width = std::max(f.width, entry.x + piece.width);
            f.height = std::max(f.height, entry.y + piece.height);
        }
        // A size given by the source replaces the measured one, even if entries reach outside it.
        if (frame.sized) {
            f.width = frame.width;
            f.height = frame.height;
        } else if (f.width > 0x7FFF || f.height > 0x7FFF) {
            return sourceError(source.file, frame.line, "the frame's entries reach past 32767 pixels");
        }
        out.frames.push_back(f);
    }
    return true;
}

// One value that does not fit one byte widens its field for the whole sprite. encodeDescription
// writes by these flags, so a field added there with two widths needs its test here.
uint16_t descriptionFlags(const CompiledSprite& sprite)
{
    uint16_t flags = F_STEP_OFFSETS | F_FLAGS | F_FRAME_SIZES;
    if (sprite.modules.size() > 255)
        flags |= F_MODULE_INDEX_16;
    // This flag sizes both the frame count and the frame number in each step, so 256 frames widen
    // both although the last index, 255, would fit a byte.
    if (sprite.frames.size() > 255)
        flags |= F_FRAME_INDEX_16;
    for (const SpriteModule& m : sprite.modules) {
        flags |= (m.x > 255 ? F_MODULE_X_16 : 0) | (m.y > 255 ? F_MODULE_Y_16 : 0);
        // Sizes change to two bytes above 127, positions only above 255: a module at x 200 keeps
        // one byte, a module 200 wide does not.
        flags |= (m.width > 127 ? F_MODULE_W_16 : 0) | (m.height > 127 ? F_MODULE_H_16 : 0);
    }
    for (const CompiledFrame& f : sprite.frames) {
        flags |= (fitsSigned8(f.width) ? 0 : F_FRAME_W_16) | (fitsSigned8(f.height) ? 0 : F_FRAME_H_16);
        for (const CompiledEntry& e : f.entries)
            flags |= (fitsSigned8(e.x) ? 0 : F_ENTRY_X_16) | (fitsSigned8(e.y) ? 0 : F_ENTRY_Y_16);
    }
    for (const std::vector<SpriteStep>& steps : sprite.anims)
        for (const SpriteStep& s : steps)
            flags |= (fitsSigned8(s.dx) ? 0 : F_STEP_X_16) | (fitsSigned8(s.dy) ? 0 : F_STEP_Y_16);
    return flags;
}

// The values are written field by field, not record by record: all module x values, then all y
// values, and so on. Apart from the counts nothing marks where a field begins, so the order of
// these loops is the format itself.
Bytes encodeDescription(const CompiledSprite& sprite)
{
    const uint16_t flags = descriptionFlags(sprite);
    Bytes out;
    put16(out, flags);
    putField(out, flags, F_MODULE_INDEX_16, static_cast<int>(sprite.modules.size()));
    for (const SpriteModule& m : sprite.modules)
        putField(out, flags, F_MODULE_X_16, m.x);
    for (const SpriteModule& m : sprite.modules)
        putField(out, flags, F_MODULE_Y_16, m.y);
    for (const SpriteModule& m : sprite.modules)
        putField(out, flags, F_MODULE_W_16, m.width);
    for (const SpriteModule& m : sprite.modules)
        putField(out, flags, F_MODULE_H_16, m.height);

    putField(out, flags, F_FRAME_INDEX_16, static_cast<int>(sprite.frames.size()));
    for (const CompiledFrame& f : sprite.frames)
        putField(out, flags, F_FRAME_W_16, f.width);
    for (const CompiledFrame& f : sprite.frames)
        putField(out, flags, F_FRAME_H_16, f.height);
    // Anchors have no wide form; put8 keeps only the low eight bits.
    for (const CompiledFrame& f : sprite.frames)
        put8(out, f.anchorX);
    for (const CompiledFrame& f : sprite.frames)
        put8(out, f.anchorY);
    // The counts come before the entries because the entries of all frames are then written as one
    // run. Frames with 2 and 1 entries give the counts 2, 1, followed by three flags, three module
    // numbers, three x and three y values.
    for (const CompiledFrame& f : sprite.frames)
        put16(out, static_cast<int>(f.entries.size()));
    for (const CompiledFrame& f : sprite.frames)
        for (const CompiledEntry& e : f.entries)
            put8(out, e.flags);
    // Two bytes whatever the flags say; F_MODULE_INDEX_16 sizes only the module count.
    for (const CompiledFrame& f : sprite.frames)
        for (const CompiledEntry& e : f.entries)
            put16(out, e.module);
    for (const CompiledFrame& f : sprite.frames)
        for (const CompiledEntry& e : f.entries)
            putField(out, flags, F_ENTRY_X_16, e.x);
    for (const CompiledFrame& f : sprite.frames)
        for (const CompiledEntry& e : f.entries)
            putField(out, flags, F_ENTRY_Y_16, e.y);

    // The animation count and each step count take one byte. As with frames, the step counts are
    // what divides the flat runs of step fields that follow.
    put8(out, static_cast<int>(sprite.anims.size()));
    for (const std::vector<SpriteStep>& steps : sprite.anims)
        put8(out, static_cast<int>(steps.size()));
    for (const std::vector<SpriteStep>& steps : sprite.anims)
        for (const SpriteStep& s : steps)
            putField(out, flags, F_FRAME_INDEX_16, s.frame);
    // Zero ticks are written as 255, so such a step is encoded the same as one of 255 ticks.
    for (const std::vector<SpriteStep>& steps : sprite.anims)
        for (const SpriteStep& s : steps)
            put8(out, s.ticks == 0 ? kStoredHold : s.ticks);
    for (const std::vector<SpriteStep>& steps : sprite.anims)
        for (const SpriteStep& s : steps)
            putField(out, flags, F_STEP_X_16, s.dx);
    for (const std::vector<SpriteStep>& steps : sprite.anims)
        for (const SpriteStep& s : steps)
            putField(out, flags, F_STEP_Y_16, s.dy);
    for (const std::vector<SpriteStep>& steps : sprite.anims)
        for (const SpriteStep& s : steps)
            put8(out, s.flip ? 1 : 0);
    put8(out, 0); // no module mappings
    return out;
}

Bytes encodeSpritePicture(const CompiledSprite& sprite)
{
    return encodeRawPicture(sprite.palettes, sprite.atlasWidth, sprite.atlasHeight, sprite.atlas);
}

// The slot comes from the number declared inside a source, not from its file name; name order only
// fixes which file is processed, and so reported, first.
bool compileSpriteSources(const std::string& assetsDir, std::vector<CompiledSprite>& sprites)
{
    const std::string folder = assetsDir + "/sprites";
    const QStringList names = QDir(QString::fromStdString(folder)).entryList({"*.spr"}, QDir::Files, QDir::Name);
    // An empty entry means that no source has claimed the slot yet; a filled one names the
    // claimant for the duplicate message.
    std::vector<std::string> fileOf(kSpriteCount);
    sprites.assign(kSpriteCount, CompiledSprite());
    for (const QString& name : names) {
        SpriteSource source;
        if (!parseSpriteFile(folder + "/" + name.toStdString(), source))
            return false;
        // Number 6 goes to slot 3; 7 is refused as odd, and 20 because slot 10 is past the end.
        const int k = source.number / 2;
        if (source.number % 2 != 0 || k >= kSpriteCount)
            return sourceError(source.file, source.numberLine,
                               "sprite " + std::to_string(source.number) + " is not one of 0, 2, ... "
                                   + std::to_string(2 * kSpriteCount - 2));
        // Tested before compiling, so a duplicate cannot overwrite the sprite already in the slot.
        if (!fileOf[k].empty())
            return sourceError(source.file, source.numberLine,
                               "sprite " + std::to_string(source.number) + " is also declared by " + fileOf[k]);
        fileOf[k] = source.file;
        if (!compileSprite(source, sprites[k]))
            return false;
    }
    // Gaps show only after all files are read. A folder without sources ends here too, reporting
    // sprite 0.
    for (int k = 0; k < kSpriteCount; ++k)
        if (fileOf[k].empty())
            return sourceError(folder, 0, "no source declares sprite " + std::to_string(2 * k));
    return true;
}

bool buildSpritePack(const std::string& assetsDir, std::vector<Bytes>& elements)
{
    std::vector<CompiledSprite> sprites;
    if (!compileSpriteSources(assetsDir, sprites))
        return false;
    // Cleared only after every source has compiled, so a failure leaves the caller's elements as
    // they were.
    elements.clear();
    for (const CompiledSprite& sprite : sprites) {
        // The description must be pushed before the picture, since an element's position is its
        // number in the package.
        elements.push_back(encodeDescription(sprite));
        elements.push_back(encodeSpritePicture(sprite));
    }
    return true;
}
