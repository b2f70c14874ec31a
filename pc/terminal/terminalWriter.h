// The terminal machine's own output: a grid of what the terminal shows,
// kept between updates, and the fewest bytes that make it show the next
// screen. Every sequence comes from the terminal's terminfo entry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace terminalpc {

// The terminfo strings and numbers the writer uses ("" when the terminal
// has none).
struct TerminalCapabilities {
    std::string cup, cuf, cub, cuu, cud, cuf1, cub1, cud1, cr, hpa, vpa, el, clear, sgr0, bold, blink, rev, smul, setaf,
        setab, rep;
    std::string civis, cnorm, smcup, rmcup, smacs, rmacs, acsc, enacs;
    bool bce = false;
    int colors = 0;
};
// Reads the entry of TERM (or the environment's when null); false when the
// terminal cannot place the cursor.
bool loadTerminalCapabilities(const char* term, TerminalCapabilities& out);
// A capability with its parameters filled in (terminfo's tparm).
std::string withParameters(const std::string& capability, int a, int b = 0);

// Plain ASCII for a code page 437 byte: line drawing as + - |, others "?".
char asciiGlyphOf(unsigned char glyph);

// How a cell looks. A blank's foreground does not show: it is Any.
// TerminalDefault is the terminal's own colour (what sgr0 leaves).
struct CellStyle {
    enum { Any = 255, TerminalDefault = 254 };
    uint8_t foreground = 7, background = 0;   // terminal colour numbers
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const CellStyle& o) const {
        return foreground == o.foreground && background == o.background && bold == o.bold && blink == o.blink &&
               reverse == o.reverse && underline == o.underline;
    }
};

// How a PC attribute byte looks: in colour (the terminal's colour numbers;
// bright foregrounds as 8-15 where the terminal has 16 colours, else bold),
// or on the monochrome screen as reverse (black on grey), underline (blue),
// bold (bright), blink, in the terminal's own colours.
CellStyle styleOfAttribute(unsigned char attribute, bool monochrome, bool sixteenColours);

class TerminalWriter {
public:
    TerminalWriter(const TerminalCapabilities& capabilities, bool utf8Locale) : caps(capabilities), utf8(utf8Locale) {}
    // A new size: nothing of the terminal is known any more.
    void resize(int rows, int columns);
    // The next screen, cell by cell: a code page 437 byte in a style, or a
    // character TEXT (UTF-8) that takes COLUMNS (2: it covers the next cell,
    // which is put with 0). Without a UTF-8 locale a character is a ? in
    // each of its columns.
    void put(int row, int column, unsigned char glyph, const CellStyle& style, const std::string& text = "",
             int columns = 1);
    void cursor(bool shown, int row, int column);
    // The bytes that make the terminal show the screen put; kept state.
    std::string update();
    // The terminal was used by others (a stop, a resize): draw it all again.
    void forget();
    // Bytes to take over the terminal and to give it back.
    std::string enter() const;
    std::string leave() const;
    int rows() const { return height; }
    int columns() const { return width; }

private:
    struct Cell {
        unsigned char glyph = 0;
        CellStyle style;
        bool known = false;
        std::string text;   // a character in place of the glyph, when not empty
        uint8_t columns = 1;
        bool operator==(const Cell& o) const {
            return known && o.known && glyph == o.glyph && style == o.style && columns == o.columns && text == o.text;
        }
    };
    void moveTo(int row, int column, std::string& out);
    // A move from the cursor, by its two steps' kinds (or the absolute one),
    // and its cost in bytes.
    enum class Vertical { None, Down, LineFeeds, Up, ToRow };
    enum class Horizontal { None, Right, Again, Left, Backspaces, ReturnRight, ToColumn };
    struct Move {
        bool absolute = false;
        Vertical vertical = Vertical::None;
        Horizontal horizontal = Horizontal::None;
        size_t cost = 0;
    };
    Move cheapestMove(int row, int column);
    size_t movementCost(int row, int column);
    // The shortest bytes that move the cursor from where it is to there.
    std::string movement(int row, int column);
    const std::string& verticalStep(Vertical v, int row);
    const std::string& horizontalStep(Horizontal h, int column);
    bool cellsMayBeWrittenAgain(int column) const;
    // A parameterised capability, worked out once per value.
    const std::string& parameterised(const std::string& capability, std::vector<std::string>& cache, int value);
    const std::string& cursorAt(int row, int column);
    void eraseBlankRowEnds(std::string& out);
    std::vector<std::vector<size_t>> cellsByStyle();
    void drawGroups(std::vector<std::vector<size_t>>& groups, std::string& out);
    // Draws the cell at I (and a run of the same after it), in its style.
    void drawRunAt(size_t i, std::vector<unsigned char>& pending, std::string& out);
    std::vector<std::string> cufCache, cubCache, cudCache, cuuCache, hpaCache, vpaCache, cupCache;
    void setStyle(const CellStyle& wanted, std::string& out);
    void glyphBytes(unsigned char glyph, std::string& out);
    void clearAll(std::string& out);

    const TerminalCapabilities& caps;
    bool utf8;
    int height = 0, width = 0;
    // A cell's place in shown, wanted and the cursor cache, row by row.
    size_t cellAt(int row, int column) const { return (size_t)row * (size_t)width + (size_t)column; }
    size_t cellCount() const { return (size_t)height * (size_t)width; }
    std::vector<Cell> shown, wanted;
    // The terminal's state as last left: cursor, style, line-drawing mode.
    int cursorRow = -1, cursorColumn = -1;
    bool styleKnown = false;
    CellStyle current;
    bool acsOn = false;
    bool cursorShown = true, cursorKnown = false;
    bool wantCursor = false;
    int wantRow = 0, wantColumn = 0;
};

}   // namespace terminalpc
