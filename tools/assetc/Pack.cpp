// The resource pack writer: a table of element lengths, then each element raw or gzip-compressed.
#include "Pack.h"
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

namespace {
// Builds a pack in memory from a list of elements. writePack runs gzipMember on each one, keeps
// the shorter of the packed and raw forms behind a flag byte, and then joins the results after a
// table of their lengths. putInt32 writes those numbers low byte first.
void putInt32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}

Bytes gzipMember(const Bytes& data)
{
    z_stream zs{};
    // 15 + 16: a gzip wrapper with zlib's plain header (no name, comment, extra or header CRC).
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::fprintf(stderr, "vyrnox-assetc: zlib cannot start a gzip member\n");
        std::exit(1);
    }
    Bytes out(deflateBound(&zs, data.size()) + 32);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        std::fprintf(stderr, "vyrnox-assetc: zlib could not compress an element\n");
        std::exit(1);
    }
    return out;
}

Bytes writePack(const std::vector<Bytes>& elements)
{
    std::vector<Bytes> stored;
    for (const Bytes& element : elements) {
        const Bytes member = gzipMember(element);
        Bytes s;
        // The five are the flag and the four-byte size, the one is the raw form's flag. A 100-byte
        // element is packed if its member has 95 bytes or fewer; a tie goes to raw.
        if (member.size() + 5 < element.size() + 1) {
            s.push_back(1);
            putInt32(s, static_cast<uint32_t>(element.size()));
            s.insert(s.end(), member.begin(), member.end());
        } else {
            s.push_back(0);
            s.insert(s.end(), element.begin(), element.end());
        }
        stored.push_back(std::move(s));
    }
    Bytes pack;
    // Lengths count the flag byte, and no element count precedes them.
    for (const Bytes& s : stored)
        putInt32(pack, static_cast<uint32_t>(s.size()));
    for (const Bytes& s : stored)
        pack.insert(pack.end(), s.begin(), s.end());
    return pack;
}
