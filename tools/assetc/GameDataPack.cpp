// The game data pack (ns0.bar): the table sources under assets/game/ parsed and bit-packed into element 0.
#include "GameDataPack.h"
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// A name's position here becomes its table id in startBlock, so the order must match the first six
// GT_ ids. The lookup loop there counts to 6 and has to change along with this list.
const char* const kTableNames[] = {"sprite_misc", "sprite_rects", "object_base", "object_home", "trig_table",
                                   "stage_info"};

// Where each table was written, for errors and for "defined twice".
struct Origin {
    // Empty means the table has not been opened yet. Both the duplicate check in startBlock and
    // the final completeness check in readGameDataSource rest on this.
    std::string file;
    int line = 0;
};

// A line-by-line state machine: outside a block (m_table < 0) a line must open a table, inside one
// it is a row or 'end'. One Parser reads all the files and writes to one shared array of origins,
// so a table repeated in a second file is caught too.
class Parser {
public:
    Parser(GameDataSource& out, Origin* origins) : m_out(out), m_origins(origins) {}

    bool parseFile(const std::string& path, const std::string& text)
    {
        m_file = path;
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        // Lines are counted before comments are cut and blank ones skipped, so the numbers in
        // errors match the source file.
        while (std::getline(lines, line)) {
            ++number;
            const size_t hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
            std::istringstream words(line);
            std::vector<std::string> tokens;
            for (std::string w; words >> w;)
                tokens.push_back(w);
            if (!tokens.empty() && !parseLine(tokens, number))
                return false;
        }
        // A block cannot run on into the next file. The error names the line that opened it, since
        // that is where the missing 'end' belongs.
        if (m_table >= 0)
            return sourceError(m_file, m_origins[m_table].line, "block without 'end'");
        return true;
    }

private:
    bool parseLine(const std::vector<std::string>& t, int line)
    {
        if (m_table < 0)
            return startBlock(t, line);
        if (t.size() == 1 && t[0] == "end")
            return endBlock(line);
        const GameTableShape shape = gameTableShape(m_table);
        // The exact count also keeps t[c] in bounds in the loop below.
        if (static_cast<int>(t.size()) != shape.columns)
            return sourceError(m_file, line, "expected " + std::to_string(shape.columns) + " values");
        std::vector<int64_t> row;
        for (int c = 0; c < shape.columns; ++c) {
            const bool path = m_table >= GT_PATH;
            // 0 can serve as the "not yet known" mark because a written heading must be 1..24, so
            // fillHeadings cannot mistake a typed value for a '~'.
            if (path && c == PC_DIR && t[c] == "~") {
                row.push_back(0); // worked out from the neighbouring points when the block ends
                continue;
            }
            // strtoll stops at the first character it can't use, so "12x" leaves endp on the x and
            // is refused. A number too long for 64 bits is clamped to the type's limit and then
            // fails the range test.
            char* endp = nullptr;
            const long long v = std::strtoll(t[c].c_str(), &endp, 10);
            if (*endp != '\0')
                return sourceError(m_file, line, "'" + t[c] + "' is not a number");
            // Width 32 marks a signed column; narrower ones are unsigned, so width 8 takes 0..255.
            // The range must be enforced here because BitWriter::put silently drops bits above the
            // width.
            const int w = shape.widths[c];
            const long long low = w == 32 ? INT32_MIN : 0;
            const long long high = w == 32 ? INT32_MAX : (1LL << w) - 1;
            if (v < low || v > high || (path && c == PC_DIR && (v < 1 || v > 24)))
                return sourceError(m_file, line, "value " + t[c] + " does not fit column " + std::to_string(c));
            row.push_back(v);
        }
        // Row i and source line i are stored in step, which lets headingsTurnCleanly name the line
        // of a bad point.
        m_rows.push_back(row);
        m_lines.push_back(line);
        return true;
    }

    bool startBlock(const std::vector<std::string>& t, int line)
    {
        int table = -1;
        size_t next = 2;
        if (t.size() >= 2 && t[0] == "table") {
            for (int i = 0; i < 6; ++i)
                if (t[1] == kTableNames[i])
                    table = i;
            if (t[1] == "chstage_adjust")
                table = GT_CHSTAGE_ADJUST;
        } else if (t.size() >= 2 && t[0] == "setup") {
            // atoi gives 0 for text that is no number, so the value is turned back into text and
            // compared: "abc", "07" and "3x" all fail, "7" passes.
            const int k = std::atoi(t[1].c_str());
            if (t[1] == std::to_string(k) && k >= 0 && k < STAGE_SETUPS)
                table = GT_STAGE_SETUP + k;
        } else if (t.size() >= 2 && t[0] == "path") {
            // Only even paths are written. The odd one after each is its mirror image and shares
            // the table, so 'path 6' fills GT_PATH + 3 and path 7 is derived from it.
            const int p = std::atoi(t[1].c_str());
            if (t[1] == std::to_string(p) && p >= 0 && p < PATHS && p % 2 == 0)
                table = GT_PATH + p / 2;
        }
        if (table < 0)
            return sourceError(m_file, line,
                               "expected 'table NAME [rows N]', 'setup 0..10' or 'path P' with P even, 0..54");
        // 0 means no row count was given. A path has no fixed number of rows, so 'rows N' after a
        // path falls through to the error.
        m_rowCount = 0;
        if (t.size() == next + 2 && t[next] == "rows" && gameTableShape(table).rows)
            m_rowCount = std::atoi(t[next + 1].c_str());
        else if (t.size() != next)
            return sourceError(m_file, line, "unexpected words after the table's name");
        if (!m_origins[table].file.empty())
            return sourceError(m_file, line,
                               "table defined before at " + m_origins[table].file + ":" +
                                   std::to_string(m_origins[table].line));
        // Recorded when the block opens, not when it ends, so that errors found at its end can
        // point back to this line.
        m_origins[table] = {m_file, line};
        m_table = table;
        m_rows.clear();
        m_lines.clear();
        return true;
    }

    bool endBlock(int line)
    {
        const GameTableShape shape = gameTableShape(m_table);
        // 'rows N' lets a source leave out trailing zero rows: with 'rows 20' and 12 rows written,
        // 8 zero rows are added. N must still equal the table's own row count, which the next
        // check enforces.
        if (m_rowCount > 0) {
            if (static_cast<int>(m_rows.size()) > m_rowCount)
                return sourceError(m_file, line, "more rows than the 'rows' count");
            m_rows.resize(static_cast<size_t>(m_rowCount), std::vector<int64_t>(shape.columns, 0));
        }
        if (shape.rows && static_cast<int>(m_rows.size()) != shape.rows)
            return sourceError(m_file, line,
                               std::to_string(m_rows.size()) + " rows, the table has " + std::to_string(shape.rows));
        if (!shape.rows) {
            if (static_cast<int>(m_rows.size()) < MIN_PATH_POINTS)
                return sourceError(m_file, line, "a path needs at least 3 points");
            if (m_rows[0][PC_X] != 0 || m_rows[0][PC_Y] != 0)
                return sourceError(m_file, m_origins[m_table].line + 1, "a path starts at 0 0");
            // Headings are filled in first, since the turn check would otherwise take the 0 of a
            // '~' for a direction.
            fillHeadings();
            if (!headingsTurnCleanly())
                return false;
        }
        m_out.tables[m_table] = m_rows;
        m_table = -1;
        return true;
    }

    // A '~' heading follows the curve: the direction from the point before to the point after,
    // as the path looks on the design screen.
    void fillHeadings()
    {
        // The two axes scale differently, so a slope in table units is not the slope seen on
        // screen. Only the ratio of sx to sy affects the angle; the common divisor has no
        // influence on it.
        const DesignScreen screen;
        const double sx = pathScaleX(screen.width) / 512.0;
        const double sy = pathScaleY(screen.height) / 512.0;
        const size_t n = m_rows.size();
        for (size_t i = 0; i < n; ++i) {
            if (m_rows[i][PC_DIR] != 0)
                continue;
            // The first and last points have one neighbour, so the point itself stands in for the
            // missing one. Only X and Y are read here, so headings filled in earlier don't
            // influence later ones.
            const auto& a = m_rows[i > 0 ? i - 1 : 0];
            const auto& b = m_rows[i + 1 < n ? i + 1 : n - 1];
            m_rows[i][PC_DIR] = headingOf(double(b[PC_X] - a[PC_X]) * sx, double(b[PC_Y] - a[PC_Y]) * sy);
        }
    }

    // The game halves the turn between neighbouring headings again and again; a turn through
    // straight up that does not stop at heading 1 on the way comes out as direction 0, and a
    // half turn has no side to take.
    bool headingsTurnCleanly()
    {
        for (size_t i = 1; i < m_rows.size(); ++i) {
            const int a = static_cast<int>(m_rows[i - 1][PC_DIR]);
            const int b = static_cast<int>(m_rows[i][PC_DIR]);
            // The shorter way round, as a signed number of 15 degree steps: 23 to 2 gives 3, while
            // 2 to 23 gives 21 and so becomes -3.
            int turn = (b - a + 24) % 24;
            if (turn > 12)
                turn -= 24;
            if (turn == 12 || turn == -12)
                return sourceError(m_file, m_lines[i], "headings " + std::to_string(a) + " and " +
                                                           std::to_string(b) + " turn half round; add a point between");
            // Walks from a to b one heading at a time, wrapping between 24 and 1. 23 to 2 passes
            // 24, 1, 2 and is refused at 1; 23 to 1 is fine because it stops there, and 1 to 3
            // never comes back to 1.
            for (int d = a, k = 0; k < (turn < 0 ? -turn : turn); ++k) {
                d = (d - 1 + (turn < 0 ? 23 : 1)) % 24 + 1;
                if (d == 1 && d != b && a != 1)
                    return sourceError(m_file, m_lines[i],
                                       "headings " + std::to_string(a) + " and " + std::to_string(b) +
                                           " turn through straight up; add a point heading 1 between them");
            }
        }
        return true;
    }

    GameDataSource& m_out;
    Origin* m_origins;
    std::string m_file;
    int m_table = -1;
    int m_rowCount = 0;
    std::vector<std::vector<int64_t>> m_rows;
    std::vector<int> m_lines;
};

// Appends values most significant bit first with no gaps between them. m_bit is the next free
// position in the last byte, and 0 means that a new byte has to be started.
class BitWriter {
public:
    void put(uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (m_bit == 0)
                bytes.push_back(0);
            // On an empty writer, put(5, 3) leaves 1010 0000; put(3, 2) after it makes 1011 1000.
            if ((value >> i) & 1u)
                bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80 >> m_bit));
            m_bit = (m_bit + 1) % 8;
        }
    }
    void putByte(int v) { put(static_cast<uint32_t>(v) & 0xFFu, 8); }
    // The high byte comes first: at a byte boundary, 258 is written as 1, 2.
    void putWord(int v) { put(static_cast<uint32_t>(v) & 0xFFFFu, 16); }
    // The unused low bits of the last byte are already 0, so moving on to a new byte is enough. At
    // a byte boundary this adds nothing.
    void align() { m_bit = 0; }
    Bytes bytes;

private:
    int m_bit = 0;
};

// Adds exactly one element, and leaves the list as it was when the sources don't parse.
bool buildGameDataPack(const std::string& assetsDir, std::vector<Bytes>& elements)
{
    GameDataSource source;
    if (!readGameDataSource(assetsDir, source))
        return false;
    elements.push_back(encodeGameData(source));
    return true;
}

// The initialiser exists for its side effect: it registers the pack's builder and preview during
// static initialisation, without a call from elsewhere.
const bool registered = registerPackBuilder({"ns0.bar", buildGameDataPack, previewGameData});

} // namespace

// Both components are negated because y grows downwards and angles run counter-clockwise from up.
// A motion straight left gives 90 degrees and heading 7, straight right 270 and heading 19. 355
// degrees rounds to step 24, which the modulo brings back to heading 1.
int headingOf(double dx, double dy)
{
    double degrees = std::atan2(-dx, -dy) * 180.0 / M_PI;
    if (degrees < 0)
        degrees += 360.0;
    return static_cast<int>(std::lround(degrees / 15.0)) % 24 + 1;
}

bool readGameDataSource(const std::string& assetsDir, GameDataSource& out)
{
    const std::string dirPath = assetsDir + "/game";
    const QDir dir(QString::fromStdString(dirPath));
    const QStringList files = dir.entryList({"*.tbl"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return sourceError(dirPath, 0, "no .tbl sources");
    Origin origins[GT_COUNT];
    Parser parser(out, origins);
    for (const QString& name : files) {
        const std::string path = dirPath + "/" + name.toStdString();
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return sourceError(path, 0, "cannot read");
        if (!parser.parseFile(path, file.readAll().toStdString()))
            return false;
    }
    // Every table must have been opened somewhere, as encodeGameData writes all GT_COUNT of them.
    // The first one missing is reported, by the words that would define it in a source.
    for (int t = 0; t < GT_COUNT; ++t)
        if (origins[t].file.empty()) {
            const std::string what = t >= GT_PATH ? "path " + std::to_string(2 * (t - GT_PATH))
                : t >= GT_STAGE_SETUP && t < GT_CHSTAGE_ADJUST ? "setup " + std::to_string(t - GT_STAGE_SETUP)
                                                                 : "table " + std::to_string(t);
            return sourceError(dirPath, 0, what + " is not defined");
        }
    return true;
}

// Each table describes itself with its row count, column count and widths, so a reader can cope
// with paths of differing length. The align after each table puts the next header on a byte
// boundary.
Bytes encodeGameData(const GameDataSource& source)
{
    BitWriter out;
    out.putWord(GT_COUNT);
    for (int t = 0; t < GT_COUNT; ++t) {
        const GameTableShape shape = gameTableShape(t);
        const auto& rows = source.tables[t];
        out.putWord(static_cast<int>(rows.size()));
        out.putWord(shape.columns);
        for (int c = 0; c < shape.columns; ++c)
            out.putByte(shape.widths[c]);
        // Negative values occur in 32-bit columns only, and the cast keeps their two's complement
        // pattern: -1 becomes 32 set bits.
        for (const auto& row : rows)
            for (int c = 0; c < shape.columns; ++c)
                out.put(static_cast<uint32_t>(row[c]), shape.widths[c]);
        out.align();
    }
    return out.bytes;
}
