// Little- and big-endian byte readers shared by the element formats.
#include "resources/Utils.h"
#include "resources/InputStream.h"

// Builds integers from single bytes, each reduced to 0..255 before shifting so that its sign
// cannot spill into higher bits. The stream reader detects the end by an unmoved position, because
// read() also returns -1 for a 0xFF byte.
int Utils::readINT32(InputStream* in, bool* ok)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t before = in->position();
        const int b = in->read();
        if (in->position() == before && ok)
            *ok = false;
        value |= static_cast<uint32_t>(b & 0xFF) << (8 * i);
    }
    return static_cast<int>(value);
}

int Utils::readUINT8(const signed char* buf, int off) { return static_cast<uint8>(buf[off]); }

int Utils::readINT16(const signed char* buf, int off)
{
    // Bytes FE FF combine to 0xFFFE, which the int16 cast makes -2.
    return static_cast<int16>(static_cast<uint16>(readUINT8(buf, off) | (readUINT8(buf, off + 1) << 8)));
}

int Utils::readUINT16(const signed char* buf, int off) { return readUINT8(buf, off) | (readUINT8(buf, off + 1) << 8); }

int Utils::readUINT16B(const signed char* buf, int off) { return (readUINT8(buf, off) << 8) | readUINT8(buf, off + 1); }
