// The readable sprite source (.spr): palettes, pieces of pixel art, frames and animations, and its parser.
#include "SpriteSource.h"
#include "Assetc.h"
#include "Picture.h"
#include "SourceWords.h"
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Limits of the description element and of the picture.
constexpr int kMaxFrames = 32767;
// Numbers run from 0, so the highest is one less: animLine takes 0 to 254.
constexpr int kMaxAnims = 255;
constexpr int kMaxSteps = 255;
constexpr int kMaxTicks = 254; // 255 is the stored form of a hold
constexpr int kMaxColours = 256;
// paletteLine takes numbers up to one less than this, so 0 to 14.
constexpr int kMaxPalettes = 15;
constexpr int kMaxPieceSide = 4096;
constexpr double kPi = 3.14159265358979323846;

// The words before a comment.
std::vector<std::string> wordsOf(const std::string& line) { return splitWords(line.substr(0, line.find('#'))); }

// Accepts letters, digits and '_' in any order, so a name may begin with a digit.
bool isName(const std::string& word)
{
    if (word.empty())
        return false;
    // isalnum is defined only for values of unsigned char and EOF. Without the cast, a byte above
    // 127 would be passed as a negative number where char is signed.
    for (char c : word)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// Reads the source line by line as a small state machine: m_block tells which reader gets the next
// line. Results go straight into the caller's SpriteSource, and the palette, piece or animation
// being filled is the last one of its list. The first error stops the parse and leaves that object
// partly filled. The block state is not reset by run, so each text needs a new Parser.
class Parser {
public:
    Parser(const std::string& file, SpriteSource& out, SpriteNumber number) : m_file(file), m_out(out), m_number(number)
    {
    }

    // Feeds every line to parseLine, then makes the checks that need the whole text. By then
    // m_line is past the last line, so these errors name their own line: the opening line of an
    // unclosed block, or 0 for the file as a whole.
    bool run(const std::string& text)
    {
        m_out = SpriteSource();
        m_out.file = m_file;
        std::istringstream in(text);
        std::string line;
        for (m_line = 1; std::getline(in, line); ++m_line)
            if (!parseLine(wordsOf(line)))
                return false;
        if (m_block != Block::None)
            return error(m_blockLine, "block has no 'end'");
        // The number stays at its initial -1 until spriteLine stores one, and the statement may
        // stand anywhere outside a block.
        if (m_out.number < 0 && m_number == SpriteNumber::Required)
            return error(0, "no 'sprite N' line");
        return finish();
    }

private:
    enum class Block { None, Palette, Piece, Frame, Anim };

    bool error(int line, const std::string& reason) { return sourceError(m_file, line, reason); }
    bool error(const std::string& reason) { return error(m_line, reason); }

    bool parseLine(const std::vector<std::string>& w)
    {
        if (w.empty())
            return true;
        // Tested before the block's own reader, so a line with the single word 'end' closes
        // whichever block is open. Outside a block the same word falls through to the unknown
        // statement error.
        if (m_block != Block::None && w.size() == 1 && w[0] == "end")
            return endBlock();
        switch (m_block) {
        case Block::Palette:
            return paletteEntry(w);
        case Block::Piece:
            return pieceRow(w);
        case Block::Frame:
            return frameEntry(w);
        case Block::Anim:
            return animStep(w);
        case Block::None:
            break;
        }
        if (w[0] == "sprite")
            return spriteLine(w);
        if (w[0] == "palette")
            return paletteLine(w);
        if (w[0] == "piece")
            return pieceLine(w);
        if (w[0] == "frame")
            return frameLine(w);
        if (w[0] == "anim")
            return animLine(w);
        return error("unknown statement '" + w[0] + "'");
    }

    // Keeps the opening line because errors found at the end of a block, or at the end of the
    // text, are reported there.
    void open(Block block)
    {
        m_block = block;
        m_blockLine = m_line;
    }

    // Makes the checks that are possible only when a block is complete. If palette 0 has 4 entries
    // and palette 1 has 3, each of the 3 passes paletteEntry, and the shortfall shows only here.
    // Frame and animation blocks may be empty.
    bool endBlock()
    {
        const Block block = m_block;
        m_block = Block::None;
        if (block == Block::Palette) {
            const std::vector<uint32_t>& palette = m_out.palettes.back();
            if (palette.empty())
                return error(m_blockLine, "palette has no entries");
            if (m_out.palettes.size() > 1 && palette.size() != m_out.palettes[0].size())
                return error(m_blockLine, "palette has " + std::to_string(palette.size()) + " entries, palette 0 has "
                                              + std::to_string(m_out.palettes[0].size()));
        }
        if (block == Block::Piece && m_out.pieces.back().height == 0)
            return error(m_blockLine, "piece has no rows");
        return true;
    }

    bool spriteLine(const std::vector<std::string>& w)
    {
        if (m_number == SpriteNumber::None)
            return error("this picture goes into no pack, so it has no 'sprite N' line");
        if (m_out.number >= 0)
            return error("second 'sprite' line (the first is line " + std::to_string(m_out.numberLine) + ")");
        // parseInt stores straight into m_out.number. As the range starts at 0, any stored number
        // also marks the statement as seen for the test above.
        if (w.size() != 2 || !parseInt(w[1], 0, 0x7FFF, m_out.number))
            return error("expected 'sprite N' with the element number of the description");
        m_out.numberLine = m_line;
        return true;
    }

    bool paletteLine(const std::vector<std::string>& w)
    {
        int index = 0;
        // A bare 'palette' leaves index at 0, so that form fits only the first palette; later ones
        // must give their number, in order.
        if (w.size() > 2 || (w.size() == 2 && !parseInt(w[1], 0, kMaxPalettes - 1, index)))
            return error("expected 'palette' or 'palette N' with N below " + std::to_string(kMaxPalettes));
        if (index != static_cast<int>(m_out.palettes.size()))
            return error("expected palette " + std::to_string(m_out.palettes.size()) + " next");
        // Piece rows are turned into palette indices as they are read, so the characters and the
        // key index must be final before the first piece.
        if (!m_out.pieces.empty())
            return error("palettes come before the pieces");
        m_out.palettes.emplace_back();
        m_entry = 0;
        open(Block::Palette);
        return true;
    }

    // Palette 0 defines the characters, and each later palette must repeat them in the same order,
    // so that one pixel index means the same entry in all of them. A '#' cannot be a character
    // here, because wordsOf cuts the line at it.
    bool paletteEntry(const std::vector<std::string>& w)
    {
        if (w.size() != 2 || w[0].size() != 1)
            return error("expected a palette entry: a character and 'key' or RRGGBB");
        const char c = w[0][0];
        uint32_t rgb = kKeyColour;
        if (w[1] != "key" && !parseColour(w[1], rgb))
            return error("colour '" + w[1] + "' is not 'key' or six hex digits RRGGBB");
        std::vector<uint32_t>& palette = m_out.palettes.back();
        if (m_out.palettes.size() == 1) {
            if (m_out.paletteChars.find(c) != std::string::npos)
                return error(std::string("character '") + c + "' is already in the palette");
            // With at most 256 entries an index is at most 255, which pieceRow and pieceLine rely
            // on when they cast it to uint8_t.
            if (palette.size() == kMaxColours)
                return error("a palette has at most " + std::to_string(kMaxColours) + " entries");
            m_out.paletteChars.push_back(c);
            // The colour is compared, not the word 'key', so an entry written in hex with the
            // key's value counts too. The first such entry of palette 0 is kept.
            if (rgb == kKeyColour && m_out.keyIndex < 0)
                m_out.keyIndex = static_cast<int>(palette.size());
        } else if (m_entry >= static_cast<int>(m_out.paletteChars.size()) || m_out.paletteChars[m_entry] != c) {
            return error(std::string("character '") + c + "' is not entry " + std::to_string(m_entry)
                         + " of palette 0 (every palette has the same characters in the same order)");
        }
        palette.push_back(rgb);
        ++m_entry;
        return true;
    }

    // The two-word form opens a block for the rows. The rotated form is computed at once and opens
    // none, so no 'end' follows it. Its source must already be in the list, which rules out a
    // piece made from itself.
    bool pieceLine(const std::vector<std::string>& w)
    {
        if (w.size() < 2 || !isName(w[1]))
            return error("expected 'piece NAME' (letters, digits, '_') or 'piece NAME = rotate PIECE DEGREES'");
        if (m_out.palettes.empty())
            return error("a palette comes before the pieces");
        if (findPiece(w[1]) >= 0)
            return error("piece '" + w[1] + "' is already defined");
        if (w.size() == 2) {
            SpritePiece piece;
            piece.name = w[1];
            m_out.pieces.push_back(piece);
            open(Block::Piece);
            return true;
        }
        int degrees = 0;
        if (w.size() != 6 || w[2] != "=" || w[3] != "rotate" || !parseInt(w[5], -3600, 3600, degrees))
            return error("expected 'piece NAME = rotate PIECE DEGREES'");
        const int source = findPiece(w[4]);
        if (source < 0)
            return error("unknown piece '" + w[4] + "' (pieces are defined before they are used)");
        if (m_out.keyIndex < 0)
            return error("a rotated piece needs a 'key' entry in the palette for the pixels it uncovers");
        SpritePiece rotated = rotatePiece(m_out.pieces[source], degrees, static_cast<uint8_t>(m_out.keyIndex));
        // The result carries the source's name, and findPiece would go on finding the source under
        // it, so the new name has to be set.
        rotated.name = w[1];
        m_out.pieces.push_back(rotated);
        return true;
    }

    // Gives an index rather than a pointer, since the list grows while parsing and may move its
    // elements. Frame entries store this index.
    int findPiece(const std::string& name) const
    {
        for (size_t i = 0; i < m_out.pieces.size(); ++i)
            if (m_out.pieces[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // The first row sets the width and later rows must match it, so pixels holds width times
    // height indices after every accepted row.
    bool pieceRow(const std::vector<std::string>& w)
    {
        SpritePiece& piece = m_out.pieces.back();
        if (w.size() != 1)
            return error("a piece row is one word of palette characters");
        const std::string& row = w[0];
        if (piece.height > 0 && static_cast<int>(row.size()) != piece.width)
            return error("row is " + std::to_string(row.size()) + " wide, the piece's first row "
                         + std::to_string(piece.width));
        if (row.size() > static_cast<size_t>(kMaxPieceSide) || piece.height == kMaxPieceSide)
            return error("a piece is at most " + std::to_string(kMaxPieceSide) + " pixels on a side");
        for (char c : row) {
            const size_t index = m_out.paletteChars.find(c);
            if (index == std::string::npos)
                return error(std::string("character '") + c + "' is not in the palette");
            piece.pixels.push_back(static_cast<uint8_t>(index));
        }
        piece.width = static_cast<int>(row.size());
        ++piece.height;
        return true;
    }

    // Reads the options 'anchor X Y' and 'size W H' from w[first] on.
    bool frameOptions(const std::vector<std::string>& w, size_t first, SpriteFrame& frame)
    {
        // Each option takes three words. In 'frame 3 anchor 8 15 size 16 16' the loop starts at
        // word 2 and goes on at word 5; 'frame 3 anchor 8' fails because word 4 is absent. If an
        // option is repeated, the last one counts.
        for (size_t i = first; i < w.size(); i += 3) {
            if (i + 2 >= w.size())
                return error("expected 'anchor X Y' or 'size W H'");
            if (w[i] == "anchor") {
                if (!parseInt(w[i + 1], -128, 127, frame.anchorX) || !parseInt(w[i + 2], -128, 127, frame.anchorY))
                    return error("an anchor lies in -128..127");
            } else if (w[i] == "size") {
                if (!parseInt(w[i + 1], 0, 0x7FFF, frame.width) || !parseInt(w[i + 2], 0, 0x7FFF, frame.height))
                    return error("a frame size lies in 0..32767");
                // Tells an explicit 'size 0 0' from a frame without a size.
                frame.sized = true;
            } else {
                return error("unknown frame option '" + w[i] + "' (expected 'anchor X Y' or 'size W H')");
            }
        }
        return true;
    }

    // Frames may come in any order and leave gaps: 'frame 5' after 'frame 1' grows the list to 6,
    // with 2 to 4 not defined. The list is resized before the reference is taken, as resizing may
    // move the frames. The 'empty' and '= PIECE' forms are complete on one line; otherwise a block
    // of entries follows.
    bool frameLine(const std::vector<std::string>& w)
    {
        int number = 0;
        if (w.size() < 2 || !parseInt(w[1], 0, kMaxFrames - 1, number))
            return error("expected 'frame N' with N in 0.." + std::to_string(kMaxFrames - 1));
        if (number >= static_cast<int>(m_out.frames.size()))
            m_out.frames.resize(number + 1);
        SpriteFrame& frame = m_out.frames[number];
        if (frame.defined)
            return error("frame " + std::to_string(number) + " is already defined on line "
                         + std::to_string(frame.line));
        frame.defined = true;
        frame.line = m_line;
        m_frame = number;
        if (w.size() == 3 && w[2] == "empty")
            return true;
        if (w.size() >= 4 && w[2] == "=") {
            const int piece = findPiece(w[3]);
            if (piece < 0)
                return error("unknown piece '" + w[3] + "' (pieces are defined before they are used)");
            frame.entries.push_back(SpriteEntry{piece, 0, 0, false});
            return frameOptions(w, 4, frame);
        }
        open(Block::Frame);
        return frameOptions(w, 2, frame);
    }

    // Entries keep their order in the source, so the first one listed is entry 0 and lies on top.
    bool frameEntry(const std::vector<std::string>& w)
    {
        SpriteEntry entry;
        if (w.size() < 3 || w.size() > 4 || (w.size() == 4 && w[3] != "flip"))
            return error("expected an entry 'PIECE X Y' or 'PIECE X Y flip'");
        entry.piece = findPiece(w[0]);
        if (entry.piece < 0)
            return error("unknown piece '" + w[0] + "' (pieces are defined before they are used)");
        if (!parseInt(w[1], -32768, 32767, entry.x) || !parseInt(w[2], -32768, 32767, entry.y))
            return error("an entry offset lies in -32768..32767");
        entry.flip = w.size() == 4;
        std::vector<SpriteEntry>& entries = m_out.frames[m_frame].entries;
        if (entries.size() == 0x7FFF)
            return error("a frame has at most 32767 entries");
        entries.push_back(entry);
        return true;
    }

    bool animLine(const std::vector<std::string>& w)
    {
        int number = 0;
        if (w.size() != 2 || !parseInt(w[1], 0, kMaxAnims - 1, number))
            return error("expected 'anim N' with N in 0.." + std::to_string(kMaxAnims - 1));
        if (number != static_cast<int>(m_out.anims.size()))
            return error("expected anim " + std::to_string(m_out.anims.size()) + " next (animations are numbered from 0)");
        m_out.anims.emplace_back();
        open(Block::Anim);
        return true;
    }

    // Takes 2, 4 or 5 words, so a flip needs both offsets written out, even as 0 0. The frame is
    // checked here only against the general limit, because frames may be defined after the
    // animation; finish compares it with the real count, using the line stored in the step.
    bool animStep(const std::vector<std::string>& w)
    {
        SpriteStep step;
        step.line = m_line;
        if (w.size() != 2 && w.size() != 4 && !(w.size() == 5 && w[4] == "flip"))
            return error("expected a step 'FRAME TICKS', 'FRAME TICKS DX DY' or 'FRAME TICKS DX DY flip'");
        if (!parseInt(w[0], 0, kMaxFrames - 1, step.frame))
            return error("a step's frame lies in 0.." + std::to_string(kMaxFrames - 1));
        if (!parseInt(w[1], 0, kMaxTicks, step.ticks))
            return error("a step lasts 0 (hold) to " + std::to_string(kMaxTicks) + " ticks");
        if (w.size() >= 4
            && (!parseInt(w[2], -32768, 32767, step.dx) || !parseInt(w[3], -32768, 32767, step.dy)))
            return error("a step offset lies in -32768..32767");
        step.flip = w.size() == 5;
        std::vector<SpriteStep>& steps = m_out.anims.back();
        if (steps.size() == kMaxSteps)
            return error("an animation has at most " + std::to_string(kMaxSteps) + " steps");
        steps.push_back(step);
        return true;
    }

    // Fills in defaults before checking. Without animations there is one with a single step, frame
    // 0 for 1 tick; without frames there is one undefined frame, so that this step is in range.
    // The check covers the range only: a number skipped between defined frames passes.
    bool finish()
    {
        if (m_out.anims.empty()) {
            SpriteStep step;
            step.line = m_out.numberLine;
            m_out.anims.push_back({step});
        }
        if (m_out.frames.empty())
            m_out.frames.resize(1);
        for (const std::vector<SpriteStep>& steps : m_out.anims)
            for (const SpriteStep& step : steps)
                if (step.frame >= static_cast<int>(m_out.frames.size()))
                    return error(step.line, "frame " + std::to_string(step.frame) + " is past the last frame, "
                                                + std::to_string(m_out.frames.size() - 1));
        return true;
    }

    std::string m_file;
    // Refers to the caller's object, which must outlive the parser.
    SpriteSource& m_out;
    SpriteNumber m_number;
    int m_line = 0;
    Block m_block = Block::None;
    int m_blockLine = 0;
    // Position of the next entry in the open palette, compared with palette 0's characters.
    int m_entry = 0;
    // The frame whose block is open. It needs its own index because, with frames in any order, it
    // need not be the last in the list.
    int m_frame = 0;
};

} // namespace

bool parseSpriteText(const std::string& file, const std::string& text, SpriteSource& out, SpriteNumber number)
{
    return Parser(file, out, number).run(text);
}

// An empty file is not a read error: it yields empty text, and the parser then reports the absent
// 'sprite N' line if a number is required.
bool parseSpriteFile(const std::string& path, SpriteSource& out, SpriteNumber number)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return sourceError(path, 0, "cannot read the sprite source");
    std::ostringstream text;
    text << in.rdbuf();
    return parseSpriteText(path, text.str(), out, number);
}

// Works backwards, looking up a source pixel for each pixel of the result, so turning leaves no
// holes. The size stays the same, so corners that turn out of the rectangle are lost.
SpritePiece rotatePiece(const SpritePiece& piece, int degrees, uint8_t fill)
{
    SpritePiece out = piece;
    // The remainder of a negative number is negative or zero in C++, so 360 is added before the
    // second remainder: -90 becomes 270, and 370 becomes 10.
    const int turn = ((degrees % 360) + 360) % 360;
    // Quarter turns use exact cosines and sines, so that they move every pixel exactly.
    double c = std::cos(turn * kPi / 180.0), s = std::sin(turn * kPi / 180.0);
    // Rounding matters when one side is odd and the other even. For a 3 x 2 piece the centre is
    // (1.5, 1), and a quarter turn puts the source on whole numbers, where the slightest error
    // makes floor pick the neighbour.
    if (turn % 90 == 0) {
        c = turn == 0 ? 1 : turn == 180 ? -1 : 0;
        s = turn == 90 ? 1 : turn == 270 ? -1 : 0;
    }
    const double cx = piece.width / 2.0, cy = piece.height / 2.0;
    for (int y = 0; y < piece.height; ++y)
        for (int x = 0; x < piece.width; ++x) {
            // Screen y grows downwards: the source of a pixel turned counter-clockwise lies
            // at the pixel's centre turned clockwise.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            // In a 2 x 2 piece turned by 90, pixel (0, 0) has dx = dy = -0.5, so sx = floor(1.5) =
            // 1 and sy = floor(0.5) = 0: the top-right pixel moves to the top left. A plain cast
            // would round -0.5 to 0 and take a point outside for one inside.
            const int sx = static_cast<int>(std::floor(cx + dx * c - dy * s));
            const int sy = static_cast<int>(std::floor(cy + dx * s + dy * c));
            // For a 4 x 2 piece turned by 90, pixel (0, 0) gives sy = floor(1 - 1.5) = -1, so it
            // gets fill, as do the whole first and last columns.
            const bool inside = sx >= 0 && sy >= 0 && sx < piece.width && sy < piece.height;
            out.pixels[y * piece.width + x] = inside ? piece.pixels[sy * piece.width + sx] : fill;
        }
    return out;
}
