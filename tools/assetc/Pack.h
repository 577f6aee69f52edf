// The resource pack writer: a table of element lengths, then each element raw or gzip-compressed.
#pragma once
#include "Assetc.h"

// Each element is stored gzip-compressed (flag 1, decompressed size, one gzip member) when that
// is smaller than storing it raw (flag 0), and raw otherwise.
Bytes writePack(const std::vector<Bytes>& elements);

// One gzip member of data as zlib writes it: method 8 and no optional header fields.
Bytes gzipMember(const Bytes& data);
