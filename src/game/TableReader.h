// The game data element's reader: big-endian tables of bit-packed values, most significant bit first.
#pragma once
#include "shell/Types.h"

// Reads one table after another from an element of `length` bytes; nothing is read outside it
// (look-ahead bytes past the end count as 0). Every refusal prints a debug line naming the table.
class TableReader {
public:
    TableReader(const byte* data, uint32_t length);

    // The 16-bit number of tables at the element's start.
    bool readTableCount(int& count);
    // The next table's rows, columns and column widths (1..32 bits), after checking that all its
    // values lie inside the element.
    bool readTableHeader(int& rows, int& columns);
    // The values of the table whose header was just read, row by row, into rows x columns ints;
    // then the stream moves on to the next whole byte. A 32-bit value is two's-complement signed,
    // narrower ones are unsigned.
    void readTableValues(int* values);

    int tableIndex() const { return m_iTable; }
    // The bit width of a column of the table whose header was just read.
    int columnWidth(int column) const { return column >= 0 && column < m_iColumns ? m_aWidths[column] : 0; }
    uint32_t position() const { return m_uPos; }

private:
    uint32_t byteAt(uint32_t pos) const { return pos < m_uLength ? m_pData[pos] : 0u; }
    uint32_t readBits(int width);

    const byte* m_pData;
    uint32_t m_uLength;
    uint32_t m_uPos = 0;
    int m_iBit = 0;
    int m_iTable = -1;
    int m_iRows = 0;
    int m_iColumns = 0;
    int m_aWidths[256] = {};
};
