// The game data element's reader: big-endian tables of bit-packed values, most significant bit first.
#include "game/TableReader.h"
#include "shell/Log.h"
#include <QDebug>

// Null data counts as length 0, so `byteAt` returns 0 without touching the pointer and the count
// is refused.
TableReader::TableReader(const byte* data, uint32_t length) : m_pData(data), m_uLength(data ? length : 0) {}

bool TableReader::readTableCount(int& count)
{
    if (m_uLength < 2) {
        qCDebug(lcVyrnox, "game data: %u bytes hold no table count", m_uLength);
        return false;
    }
    count = static_cast<int>(byteAt(0) << 8 | byteAt(1));
    m_uPos = 2;
    m_iBit = 0;
    return true;
}

bool TableReader::readTableHeader(int& rows, int& columns)
{
    ++m_iTable;
    // The subtraction cannot wrap, because the position moves only over bytes already checked to
    // lie inside the element.
    if (m_uLength - m_uPos < 4) {
        qCDebug(lcVyrnox, "game data table %d: header cut off at byte %u of %u", m_iTable, m_uPos, m_uLength);
        return false;
    }
    rows = static_cast<int>(byteAt(m_uPos) << 8 | byteAt(m_uPos + 1));
    columns = static_cast<int>(byteAt(m_uPos + 2) << 8 | byteAt(m_uPos + 3));
    m_uPos += 4;
    if (columns < 1 || columns > 256) {
        qCDebug(lcVyrnox, "game data table %d: %d columns", m_iTable, columns);
        return false;
    }
    if (m_uLength - m_uPos < static_cast<uint32_t>(columns)) {
        qCDebug(lcVyrnox, "game data table %d: column widths cut off at byte %u of %u", m_iTable, m_uPos, m_uLength);
        return false;
    }
    uint64_t rowBits = 0;
    for (int c = 0; c < columns; ++c) {
        // Read as signed, so a byte of 128 or more turns negative and fails the lower bound.
        const int w = static_cast<int8_t>(byteAt(m_uPos + c));
        if (w < 1 || w > 32) {
            qCDebug(lcVyrnox, "game data table %d: column %d is %d bits wide", m_iTable, c, w);
            return false;
        }
        m_aWidths[c] = w;
        rowBits += static_cast<uint64_t>(w);
    }
    m_uPos += static_cast<uint32_t>(columns);
    // Computed in 64 bits because the remaining bytes times 8 can pass 32 bits. Once this check
    // holds, `readTableValues` needs none of its own.
    const uint64_t bits = rowBits * static_cast<uint64_t>(rows);
    if (bits > static_cast<uint64_t>(m_uLength - m_uPos) * 8u) {
        qCDebug(lcVyrnox, "game data table %d: %d x %d values need %llu bits, %u bytes remain", m_iTable, rows, columns,
               static_cast<unsigned long long>(bits), m_uLength - m_uPos);
        return false;
    }
    m_iRows = rows;
    m_iColumns = columns;
    return true;
}

uint32_t TableReader::readBits(int width)
{
    // `end` counts from the top of the current byte. With 6 bits used and a width of 5 it is 11:
    // the 2 bits left move up by 3, the top 3 bits of the next bytes join them, and reading goes
    // on at bit 3 of the next byte. With widths of 1 to 32 both shifts stay between 1 and 31.
    const int end = width + m_iBit;
    uint32_t value = byteAt(m_uPos) & (0xFFu >> m_iBit);
    if (end <= 8) {
        value >>= 8 - end;
    } else {
        const uint32_t word = byteAt(m_uPos + 1) << 24 | byteAt(m_uPos + 2) << 16 | byteAt(m_uPos + 3) << 8
            | byteAt(m_uPos + 4);
        value = value << (end - 8) | word >> (40 - end);
    }
    m_uPos += static_cast<uint32_t>(end / 8);
    m_iBit = end % 8;
    return value;
}

void TableReader::readTableValues(int* values)
{
    for (int r = 0; r < m_iRows; ++r)
        for (int c = 0; c < m_iColumns; ++c)
            *values++ = static_cast<int>(readBits(m_aWidths[c]));
    // Skips the padding bits, since each table header starts on a whole byte.
    if (m_iBit > 0) {
        ++m_uPos;
        m_iBit = 0;
    }
}
