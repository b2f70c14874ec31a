#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/codePage437.h"

#include <array>
#include <algorithm>

namespace terminalpc {

namespace {

// In a small group (what a key changes) the writer weighs as many of the
// next runs against each other by the cost of the move to them. In a large
// one (a whole screen) the first run left in reading order does better.
enum { RunsLookedAhead = 16, SmallGroupCells = 40 };

bool isBlank(unsigned char glyph) {
    return glyph == ' ' || glyph == 0 || glyph == 0xFF;
}

// The line-drawing set as vt100 names it (terminfo's acsc maps these to
// the terminal's own), and the code page 437 glyphs each letter stands
// for: double lines become single.
// clang-format off
const struct {
    char letter;
    const char* glyphs;
} LineDrawing[] = {
    {'x', "\xB3\xBA"},
    {'q', "\xC4\xCD"},
    {'l', "\xDA\xC9\xD5\xD6"},
    {'k', "\xBF\xBB\xB7\xB8"},
    {'m', "\xC0\xC8\xD3\xD4"},
    {'j', "\xD9\xBC\xBD\xBE"},
    {'t', "\xC3\xCC\xC6\xC7"},
    {'u', "\xB4\xB9\xB5\xB6"},
    {'w', "\xC2\xCB\xD1\xD2"},
    {'v', "\xC1\xCA\xCF\xD0"},
    {'n', "\xC5\xCE\xD7\xD8"},
    {'a', "\xB0\xB1\xB2"},
    {'0', "\xDB\xDC\xDD\xDE\xDF"},
    {'-', "\x1E\x18"},
    {'.', "\x1F\x19"},
    {'+', "\x10\x1A"},
    {',', "\x11\x1B"},
    {'~', "\x07\xF9\xFA"},
    {'f', "\xF8"},
    {'g', "\xF1"},
};
// clang-format on

char lineDrawingLetter(unsigned char ch) {
    static const std::array<char, 256> letterOf = [] {
        std::array<char, 256> table{};
        for (auto& d : LineDrawing)
            for (const char* g = d.glyphs; *g; g++) table[(unsigned char)*g] = d.letter;
        return table;
    }();
    return letterOf[ch];
}

// Plain ASCII for a line-drawing letter, where the terminal has no set.
char asciiOfLetter(char letter) {
    switch (letter) {
    case 'x': return '|';
    case 'q': return '-';
    case 'a':
    case '0': return '#';
    case '-': return '^';
    case '.': return 'v';
    case '+': return '>';
    case ',': return '<';
    case '~':
    case 'f': return 'o';
    case 'g': return '?';
    default: return '+';
    }
}

// Two colour settings of the form CSI ... m become one.
std::string merged(const std::string& a, const std::string& b) {
    bool both = a.size() > 3 && b.size() > 3 && a.compare(0, 2, "\x1b[") == 0 && b.compare(0, 2, "\x1b[") == 0 &&
                a.back() == 'm' && b.back() == 'm';
    if (!both) return a + b;
    return a.substr(0, a.size() - 1) + ";" + b.substr(2);
}

}   // namespace

CellStyle styleOfAttribute(unsigned char a, bool monochrome, bool sixteenColours) {
    // BIOS colour number to the terminal's (ANSI) colour number.
    static const uint8_t TerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    CellStyle style;
    style.blink = (a & 0x80) != 0;
    if (monochrome) {
        unsigned char fg = a & 0x07, bg = (a >> 4) & 0x07;
        style.reverse = bg == 7 && fg == 0;
        style.underline = !style.reverse && fg == 1;
        style.bold = (a & 0x08) != 0;
        style.foreground = style.background = CellStyle::TerminalDefault;
        return style;
    }
    int fg = a & 0x0F;
    style.foreground = TerminalColour[fg & 7];
    if (fg >= 8) {
        if (sixteenColours)
            style.foreground = (uint8_t)(style.foreground + 8);
        else
            style.bold = true;
    }
    style.background = TerminalColour[(a >> 4) & 0x07];
    return style;
}

char asciiGlyphOf(unsigned char glyph) {
    if (glyph >= 0x20 && glyph < 0x7F) return (char)glyph;
    if (isBlank(glyph)) return ' ';
    char letter = lineDrawingLetter(glyph);
    return letter ? asciiOfLetter(letter) : '?';
}

void TerminalWriter::resize(int rows, int columns) {
    height = rows;
    width = columns;
    shown.assign((size_t)rows * (size_t)columns, Cell{});
    wanted.assign((size_t)rows * (size_t)columns, Cell{});
    forget();
}

void TerminalWriter::forget() {
    for (Cell& c : shown) c.known = false;
    cursorRow = cursorColumn = -1;
    styleKnown = false;
    acsOn = false;
    cursorKnown = false;
}

void TerminalWriter::put(int row, int column, unsigned char glyph, const CellStyle& style, const std::string& text,
                         int columns) {
    if (row < 0 || row >= height || column < 0 || column >= width) return;
    Cell& c = wanted[cellAt(row, column)];
    // A character whose second column is off the terminal is not shown.
    bool fits = columns < 2 || column + 1 < width;
    c.glyph = columns == 0 ? 0 : !fits || isBlank(glyph) ? ' ' : glyph;
    c.text = fits ? text : std::string();
    c.columns = (uint8_t)(fits ? columns : 1);
    c.style = style;
    if (c.glyph == ' ' && c.text.empty() && !style.reverse && !style.underline) c.style.foreground = CellStyle::Any;
    c.known = true;
}

void TerminalWriter::cursor(bool shownNow, int row, int column) {
    wantCursor = shownNow;
    wantRow = row;
    wantColumn = column;
}

void TerminalWriter::setStyle(const CellStyle& want, std::string& out) {
    // The terminal's own colours come back only with sgr0.
    bool toOwnColours =
        (want.foreground == CellStyle::TerminalDefault && current.foreground != CellStyle::TerminalDefault) ||
        (want.background == CellStyle::TerminalDefault && current.background != CellStyle::TerminalDefault);
    bool attributesOff = !styleKnown || (current.bold && !want.bold) || (current.blink && !want.blink) ||
                         (current.reverse && !want.reverse) || (current.underline && !want.underline) || toOwnColours;
    if (attributesOff) {
        out += caps.sgr0;
        if (acsOn) acsOn = false;   // sgr0 ends the line-drawing set on most terminals; rmacs is sent anyway
        current = CellStyle{};
        current.foreground = current.background = CellStyle::TerminalDefault;
        current.bold = current.blink = current.reverse = current.underline = false;
        styleKnown = true;
    }
    if (want.bold && !current.bold) out += caps.bold;
    if (want.blink && !current.blink) out += caps.blink;
    if (want.reverse && !current.reverse) out += caps.rev;
    if (want.underline && !current.underline) out += caps.smul;
    current.bold = want.bold;
    current.blink = want.blink;
    current.reverse = want.reverse;
    current.underline = want.underline;
    if (caps.colors == 0) return;
    std::string fg, bg;
    if (want.foreground != CellStyle::Any && want.foreground != current.foreground) {
        fg = withParameters(caps.setaf, want.foreground);
        current.foreground = want.foreground;
    }
    if (want.background != current.background) {
        bg = withParameters(caps.setab, want.background);
        current.background = want.background;
    }
    out += merged(fg, bg);
}

void TerminalWriter::glyphBytes(unsigned char glyph, std::string& out) {
    if (utf8) {
        if (acsOn) {
            out += caps.rmacs;
            acsOn = false;
        }
        out += glyph == ' ' ? std::string(" ") : virtualpc::glyphOf(glyph);
        return;
    }
    char plain = glyph >= 0x20 && glyph < 0x7F ? (char)glyph : 0;
    char letter = plain ? 0 : lineDrawingLetter(glyph);
    char drawn = 0;
    if (letter && !caps.smacs.empty()) {
        for (size_t i = 0; i + 1 < caps.acsc.size(); i += 2)
            if (caps.acsc[i] == letter) drawn = caps.acsc[i + 1];
    }
    if (drawn) {
        if (!acsOn) out += caps.smacs;
        acsOn = true;
        out += drawn;
        return;
    }
    if (acsOn) {
        out += caps.rmacs;
        acsOn = false;
    }
    out += plain ? plain : letter ? asciiOfLetter(letter) : '?';
}

const std::string& TerminalWriter::parameterised(const std::string& capability, std::vector<std::string>& cache,
                                                 int value) {
    static const std::string none;
    if (capability.empty() || value < 0) return none;
    if ((size_t)value >= cache.size()) cache.resize((size_t)value + 1, std::string(1, '\0'));
    std::string& entry = cache[(size_t)value];
    if (entry.size() == 1 && entry[0] == '\0') entry = withParameters(capability, value);
    return entry;
}

const std::string& TerminalWriter::cursorAt(int row, int column) {
    size_t i = cellAt(row, column);
    if (cupCache.size() != cellCount()) cupCache.assign(cellCount(), std::string());
    if (cupCache[i].empty()) cupCache[i] = withParameters(caps.cup, row, column);
    return cupCache[i];
}

// Every way the terminal has: the absolute move, and the relative ones made
// of a vertical step (cud, line feeds, cuu, vpa) and a horizontal one (cuf,
// cub, backspaces, a carriage return and cuf, hpa, or the cells in between
// written again where they already show what is wanted in the style set).
// Their costs are counted without building them; only the move chosen is
// spelled out.
const std::string& TerminalWriter::verticalStep(Vertical v, int row) {
    static const std::string none;
    int dr = row - cursorRow;
    switch (v) {
    case Vertical::Down: return parameterised(caps.cud, cudCache, dr);
    case Vertical::Up: return parameterised(caps.cuu, cuuCache, -dr);
    case Vertical::ToRow: return parameterised(caps.vpa, vpaCache, row);
    default: return none;
    }
}

const std::string& TerminalWriter::horizontalStep(Horizontal h, int column) {
    static const std::string none;
    int dc = column - cursorColumn;
    switch (h) {
    case Horizontal::Right: return dc == 1 && !caps.cuf1.empty() ? caps.cuf1 : parameterised(caps.cuf, cufCache, dc);
    case Horizontal::Left: return dc == -1 && !caps.cub1.empty() ? caps.cub1 : parameterised(caps.cub, cubCache, -dc);
    case Horizontal::ToColumn: return parameterised(caps.hpa, hpaCache, column);
    case Horizontal::ReturnRight:
        return column == 0                         ? none
               : column == 1 && !caps.cuf1.empty() ? caps.cuf1
                                                   : parameterised(caps.cuf, cufCache, column);
    default: return none;
    }
}

// Whether the cells from the cursor to COLUMN on its row may be written
// again to move right: they show what is wanted, in the style set.
bool TerminalWriter::cellsMayBeWrittenAgain(int column) const {
    for (int c = cursorColumn; c < column; c++) {
        const Cell& s = shown[cellAt(cursorRow, c)];
        bool ok =
            s.known && s.glyph < 0x80 && s.text.empty() && s.columns == 1 && !acsOn &&
            (s.style == current || (s.glyph == ' ' && s.style.background == current.background && !s.style.reverse &&
                                    !s.style.underline && !current.reverse && !current.underline));
        if (!ok) return false;
    }
    return true;
}

TerminalWriter::Move TerminalWriter::cheapestMove(int row, int column) {
    Move best;
    if (row == cursorRow && column == cursorColumn) return best;
    best.absolute = true;
    best.cost = cursorAt(row, column).size();
    if (cursorRow < 0) return best;
    int dr = row - cursorRow, dc = column - cursorColumn;
    struct Way {
        int kind;
        size_t cost;
    } verticals[4], horizontals[6];
    int verticalCount = 0, horizontalCount = 0;
    // A step a terminal lacks (an empty capability) is no way to move.
    auto addVertical = [&](Vertical v, size_t cost, bool usable) {
        if (usable) verticals[verticalCount++] = {(int)v, cost};
    };
    auto addHorizontal = [&](Horizontal h, size_t cost, bool usable) {
        if (usable) horizontals[horizontalCount++] = {(int)h, cost};
    };
    auto stepVertical = [&](Vertical v) {
        size_t n = verticalStep(v, row).size();
        addVertical(v, n, n > 0);
    };
    auto stepHorizontal = [&](Horizontal h) {
        size_t n = horizontalStep(h, column).size();
        addHorizontal(h, n, n > 0);
    };
    if (dr == 0) addVertical(Vertical::None, 0, true);
    if (dr > 0) {
        stepVertical(Vertical::Down);
        // A line feed moves down only: the terminal's output is raw.
        addVertical(Vertical::LineFeeds, (size_t)dr, caps.cud1 == "\n" && dr <= 4);
    }
    if (dr < 0) stepVertical(Vertical::Up);
    if (dr != 0) stepVertical(Vertical::ToRow);
    if (dc == 0) addHorizontal(Horizontal::None, 0, true);
    if (dc > 0) {
        stepHorizontal(Horizontal::Right);
        addHorizontal(Horizontal::Again, (size_t)dc, dr == 0 && dc <= 4 && cellsMayBeWrittenAgain(column));
    }
    if (dc < 0) {
        stepHorizontal(Horizontal::Left);
        addHorizontal(Horizontal::Backspaces, (size_t)-dc, caps.cub1 == "\b" && dc >= -4);
    }
    if (dc != 0 && !caps.cr.empty()) {
        size_t n = horizontalStep(Horizontal::ReturnRight, column).size();
        addHorizontal(Horizontal::ReturnRight, caps.cr.size() + n, column == 0 || n > 0);
    }
    if (dc != 0) stepHorizontal(Horizontal::ToColumn);
    for (int v = 0; v < verticalCount; v++)
        for (int h = 0; h < horizontalCount; h++)
            if (verticals[v].cost + horizontals[h].cost < best.cost) {
                best = {false, (Vertical)verticals[v].kind, (Horizontal)horizontals[h].kind,
                        verticals[v].cost + horizontals[h].cost};
            }
    return best;
}

size_t TerminalWriter::movementCost(int row, int column) {
    return cheapestMove(row, column).cost;
}

std::string TerminalWriter::movement(int row, int column) {
    Move move = cheapestMove(row, column);
    if (move.absolute) return cursorAt(row, column);
    std::string out;
    int dr = row - cursorRow, dc = column - cursorColumn;
    if (move.vertical == Vertical::LineFeeds)
        out.append((size_t)dr, '\n');
    else
        out += verticalStep(move.vertical, row);
    switch (move.horizontal) {
    case Horizontal::Again:
        for (int c = cursorColumn; c < column; c++) out += (char)shown[cellAt(row, c)].glyph;
        break;
    case Horizontal::Backspaces: out.append((size_t)-dc, '\b'); break;
    case Horizontal::ReturnRight: out += caps.cr + horizontalStep(move.horizontal, column); break;
    default: out += horizontalStep(move.horizontal, column);
    }
    return out;
}

void TerminalWriter::moveTo(int row, int column, std::string& out) {
    out += movement(row, column);
    cursorRow = row;
    cursorColumn = column;
}

void TerminalWriter::clearAll(std::string& out) {
    // The most common background fills the screen with one clear, where
    // the terminal erases in the background colour.
    int counts[256] = {};
    for (const Cell& c : wanted)
        if (c.known) counts[c.style.background]++;
    int fill = 0;
    for (int b = 1; b < 256; b++)
        if (counts[b] > counts[fill]) fill = b;
    CellStyle plain;
    plain.background = (uint8_t)fill;
    plain.foreground = CellStyle::Any;
    setStyle(plain, out);
    out += caps.clear;
    cursorRow = cursorColumn = 0;
    for (Cell& c : shown) {
        c.known = caps.bce && caps.colors > 0;
        c.glyph = ' ';
        c.text.clear();
        c.columns = 1;
        c.style = plain;
    }
}

void TerminalWriter::drawRunAt(size_t i, std::vector<unsigned char>& pending, std::string& out) {
    const Cell want = wanted[i];
    int r = (int)(i / (size_t)width), c = (int)(i % (size_t)width);
    if (want.columns == 0) {
        // The cell a wide character covers: drawn with it.
        shown[i] = want;
        pending[i] = 0;
        return;
    }
    moveTo(r, c, out);
    setStyle(want.style, out);
    if (!want.text.empty()) {
        // A character of its own. After a wide one the cursor is where the
        // terminal's idea of its width leaves it, which is not taken on trust.
        if (acsOn) {
            out += caps.rmacs;
            acsOn = false;
        }
        out += utf8 ? want.text : std::string(want.columns, '?');
        for (size_t k = 0; k < want.columns && c + (int)k < width; k++) {
            shown[i + k] = wanted[i + k];
            pending[i + k] = 0;
        }
        cursorColumn = c + want.columns;
        if (cursorColumn >= width || (utf8 && want.columns > 1)) cursorRow = cursorColumn = -1;
        return;
    }
    // A run of the same glyph: written once and repeated.
    int run = 1;
    while (c + run < width && pending[i + (size_t)run] && wanted[i + (size_t)run] == want) run++;
    std::string glyph;
    glyphBytes(want.glyph, glyph);
    std::string repeated;
    // (Only plain ASCII: not every terminal that says it repeats repeats a
    // character of several bytes.)
    if (run > 4 && !caps.rep.empty() && !acsOn && want.glyph < 0x80) {
        std::string probe = withParameters(caps.rep, 'x', run);
        if (!probe.empty() && probe[0] == 'x') repeated = glyph + probe.substr(1);
    }
    if (!repeated.empty() && repeated.size() < glyph.size() * (size_t)run) {
        out += repeated;
    } else {
        run = 1;
        out += glyph;
    }
    for (int k = 0; k < run; k++) {
        shown[i + (size_t)k] = want;
        pending[i + (size_t)k] = 0;
    }
    cursorColumn = c + run;
    if (cursorColumn >= width) cursorRow = cursorColumn = -1;   // the terminal may wrap or not
}

// The rest of a row blank in one background: one erase, where the
// terminal erases in the background colour.
void TerminalWriter::eraseBlankRowEnds(std::string& out) {
    if (caps.bce && caps.colors > 0 && !caps.el.empty()) {
        for (int r = 0; r < height; r++)
            for (int c = 0; c < width; c++) {
                size_t i = cellAt(r, c);
                const Cell& want = wanted[i];
                if (!want.known || want == shown[i]) continue;
                if (want.glyph != ' ' || want.style.reverse || want.style.underline) break;
                int differing = 0;
                bool rest = true;
                for (int k = c; k < width && rest; k++) {
                    const Cell& w = wanted[cellAt(r, k)];
                    rest = w.known && w.glyph == ' ' && w.style == want.style;
                    if (rest && !(w == shown[cellAt(r, k)])) differing++;
                }
                if (rest && differing > 3) {
                    moveTo(r, c, out);
                    setStyle(want.style, out);
                    out += caps.el;
                    for (int k = c; k < width; k++) shown[cellAt(r, k)] = wanted[cellAt(r, k)];
                }
                break;
            }
    }
}

// The cells to draw, grouped by style (blanks with the first group of their
// background), the style set now first.
std::vector<std::vector<size_t>> TerminalWriter::cellsByStyle() {
    std::vector<CellStyle> styles;
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < wanted.size(); i++) {
        const Cell& want = wanted[i];
        if (!want.known || want == shown[i]) continue;
        size_t g = 0;
        while (g < styles.size() && !(styles[g] == want.style)) g++;
        if (g == styles.size()) {
            styles.push_back(want.style);
            groups.emplace_back();
        }
        groups[g].push_back(i);
    }
    // A blank shows no foreground: blanks go with the first group of the
    // same background and attributes, and are drawn in its pass.
    for (size_t g = 0; g < styles.size(); g++) {
        if (styles[g].foreground != CellStyle::Any) continue;
        for (size_t h = 0; h < styles.size(); h++) {
            const CellStyle& a = styles[g];
            const CellStyle& b = styles[h];
            if (h == g || b.foreground == CellStyle::Any || groups[h].empty() || a.background != b.background ||
                a.bold != b.bold || a.blink != b.blink || a.reverse != b.reverse || a.underline != b.underline)
                continue;
            groups[h].insert(groups[h].end(), groups[g].begin(), groups[g].end());
            std::sort(groups[h].begin(), groups[h].end());
            groups[g].clear();
            break;
        }
    }
    if (styleKnown)
        for (size_t g = 1; g < styles.size(); g++)
            if (styles[g] == current) {
                std::swap(styles[0], styles[g]);
                std::swap(groups[0], groups[g]);
            }
    return groups;
}

// Each group after one style change; within a group the next cell is the
// cheapest to reach of the one below the last (a frame's side), the next
// few on the row, and the first left in reading order.
void TerminalWriter::drawGroups(std::vector<std::vector<size_t>>& groups, std::string& out) {
    std::vector<unsigned char> pending(wanted.size(), 0);
    for (auto& group : groups) {
        for (size_t i : group) pending[i] = 1;
        size_t first = 0;
        for (;;) {
            while (first < group.size() && !pending[group[first]]) first++;
            if (first == group.size()) break;
            size_t target = group[first];
            if (cursorRow >= 0) {
                size_t cost = movementCost((int)(target / (size_t)width), (int)(target % (size_t)width));
                auto consider = [&](int r, int c) {
                    if (r < 0 || r >= height || c < 0 || c >= width) return;
                    size_t i = cellAt(r, c);
                    if (!pending[i]) return;
                    size_t m = movementCost(r, c);
                    if (m < cost) {
                        cost = m;
                        target = i;
                    }
                };
                consider(cursorRow + 1, cursorColumn - 1);
                for (int c = cursorColumn + 8; c >= cursorColumn; c--) consider(cursorRow, c);
                // In a small group, the starts of its next runs in reading
                // order too: the cheapest move from where the cursor stands.
                int runs = group.size() > SmallGroupCells ? RunsLookedAhead : 0;
                for (size_t k = first; k < group.size() && runs < RunsLookedAhead; k++) {
                    size_t i = group[k];
                    if (!pending[i] || (i % (size_t)width != 0 && pending[i - 1])) continue;
                    runs++;
                    consider((int)(i / (size_t)width), (int)(i % (size_t)width));
                }
            }
            drawRunAt(target, pending, out);
        }
    }
}

std::string TerminalWriter::update() {
    std::string out;
    if (!cursorKnown || cursorShown) {
        out += caps.civis;
        cursorShown = false;
        cursorKnown = true;
    }
    bool anyKnown = false;
    for (const Cell& c : shown) anyKnown |= c.known;
    if (!anyKnown) clearAll(out);
    // The frame is planned whole, not row by row: erases first, then the
    // cells by style with the cheapest moves.
    eraseBlankRowEnds(out);
    std::vector<std::vector<size_t>> groups = cellsByStyle();
    drawGroups(groups, out);
    if (acsOn) {
        out += caps.rmacs;
        acsOn = false;
    }
    if (wantCursor) {
        moveTo(wantRow, wantColumn, out);
        out += caps.cnorm;
        cursorShown = true;
    }
    return out;
}

// The cursor is hidden by the first update, which knows nothing of it yet:
// sending it here as well cost its bytes twice. Where the frame comes from
// the line-drawing set, the terminal is told to have it where smacs shifts
// (tmux and GNU screen shift to a second set that is ASCII until then).
std::string TerminalWriter::enter() const {
    return utf8 ? caps.smcup : caps.smcup + caps.enacs;
}

std::string TerminalWriter::leave() const {
    return caps.sgr0 + caps.cnorm + caps.rmcup;
}

}   // namespace terminalpc
