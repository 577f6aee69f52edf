// The picture writer: indexed pixel art into the raw-palette picture element.
#include "Picture.h"

// Lays out one picture as bytes: palette count and colour count, the palettes, width and height as
// two bytes each with the low one first, then the indices as given. The colour count comes from
// the first palette, so the others must match it.
Bytes encodeRawPicture(const std::vector<std::vector<uint32_t>>& palettes, int width, int height,
                       const std::vector<uint8_t>& indices)
{
    Bytes out;
    const size_t colours = palettes.empty() ? 0 : palettes[0].size();
    out.push_back(static_cast<uint8_t>(0x20 | (palettes.size() & 0x0F)));
    // A byte cannot hold 256, so 0 stands for it.
    out.push_back(static_cast<uint8_t>(colours == 256 ? 0 : colours));
    for (const std::vector<uint32_t>& palette : palettes)
        for (uint32_t rgb : palette) {
            out.push_back(static_cast<uint8_t>(rgb));
            out.push_back(static_cast<uint8_t>(rgb >> 8));
            out.push_back(static_cast<uint8_t>(rgb >> 16));
            out.push_back(rgb == kKeyColour ? 0 : 255);
        }
    out.push_back(static_cast<uint8_t>(width));
    out.push_back(static_cast<uint8_t>(width >> 8));
    out.push_back(static_cast<uint8_t>(height));
    out.push_back(static_cast<uint8_t>(height >> 8));
    out.insert(out.end(), indices.begin(), indices.end());
    return out;
}
