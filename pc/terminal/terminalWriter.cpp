#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/codePage437.h"

namespace terminalpc {

namespace {

bool isBlank(unsigned char glyph) { return glyph == ' ' || glyph == 0 || glyph == 0xFF; }

// The line-drawing set as vt100 names it (terminfo's acsc maps these to
// the terminal's own): double lines become single.
char lineDrawingLetter(unsigned char ch) {
    switch (ch) {
    case 0xB3: case 0xBA: return 'x';
    case 0xC4: case 0xCD: return 'q';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return 'k';
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return 'm';
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return '0';
    case 0x1E: case 0x18: return '-';
    case 0x1F: case 0x19: return '.';
    case 0x10: case 0x1A: return '+';
    case 0x11: case 0x1B: return ',';
    case 0x07: case 0xF9: case 0xFA: return '~';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    default: return 0;
    }
}

// Plain ASCII for a line-drawing letter, where the terminal has no set.
char asciiOfLetter(char letter) {
    switch (letter) {
    case 'x': return '|';
    case 'q': return '-';
    case 'a': case '0': return '#';
    case '-': return '^';
    case '.': return 'v';
    case '+': return '>';
    case ',': return '<';
    case '~': case 'f': return 'o';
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

}  // namespace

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
        if (sixteenColours) style.foreground = (uint8_t)(style.foreground + 8);
        else style.bold = true;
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
    shown.assign((size_t)(rows * columns), Cell{});
    wanted.assign((size_t)(rows * columns), Cell{});
    forget();
}

void TerminalWriter::forget() {
    for (Cell& c : shown) c.known = false;
    cursorRow = cursorColumn = -1;
    styleKnown = false;
    acsOn = false;
    cursorKnown = false;
}

void TerminalWriter::put(int row, int column, unsigned char glyph, const CellStyle& style) {
    if (row < 0 || row >= height || column < 0 || column >= width) return;
    Cell& c = wanted[(size_t)(row * width + column)];
    c.glyph = isBlank(glyph) ? ' ' : glyph;
    c.style = style;
    if (c.glyph == ' ' && !style.reverse && !style.underline) c.style.foreground = CellStyle::Any;
    c.known = true;
}

void TerminalWriter::cursor(bool shownNow, int row, int column) {
    wantCursor = shownNow;
    wantRow = row;
    wantColumn = column;
}

void TerminalWriter::setStyle(const CellStyle& want, std::string& out) {
    // The terminal's own colours come back only with sgr0.
    bool toOwnColours = (want.foreground == CellStyle::TerminalDefault && current.foreground != CellStyle::TerminalDefault) ||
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

void TerminalWriter::moveTo(int row, int column, std::string& out) {
    if (row == cursorRow && column == cursorColumn) return;
    std::string best = withParameters(caps.cup, row, column);
    auto consider = [&](const std::string& candidate) {
        if (!candidate.empty() && candidate.size() < best.size()) best = candidate;
    };
    if (cursorRow >= 0) {
        std::string vertical;
        if (row > cursorRow) vertical = caps.cud.empty() ? "" : withParameters(caps.cud, row - cursorRow);
        if (row < cursorRow) vertical = caps.cuu.empty() ? "" : withParameters(caps.cuu, cursorRow - row);
        bool verticalOk = row == cursorRow || !vertical.empty();
        std::string horizontal;
        int dc = column - cursorColumn;
        if (dc > 0) {
            horizontal = dc == 1 && !caps.cuf1.empty() ? caps.cuf1 : caps.cuf.empty() ? "" : withParameters(caps.cuf, dc);
            // Or write again the cells in between, where they already show
            // what is wanted in the style that is set.
            if (row == cursorRow && dc <= 4) {
                std::string again;
                bool ok = true;
                for (int c = cursorColumn; c < column && ok; c++) {
                    const Cell& s = shown[(size_t)(row * width + c)];
                    ok = s.known && s.glyph < 0x80 && !acsOn && (s.style == current || (s.glyph == ' ' && s.style.background == current.background &&
                                                                    !s.style.reverse && !s.style.underline && !current.reverse && !current.underline));
                    if (ok) again += (char)s.glyph;
                }
                if (ok && (horizontal.empty() || again.size() < horizontal.size())) horizontal = again;
            }
        } else if (dc < 0) {
            horizontal = dc == -1 && !caps.cub1.empty() ? caps.cub1 : caps.cub.empty() ? "" : withParameters(caps.cub, -dc);
        }
        bool horizontalOk = dc == 0 || !horizontal.empty();
        if (verticalOk && horizontalOk) consider(vertical + horizontal);
    }
    out += best;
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
        c.style = plain;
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
    for (int r = 0; r < height; r++) {
        for (int c = 0; c < width; c++) {
            size_t i = (size_t)(r * width + c);
            const Cell& want = wanted[i];
            if (!want.known || want == shown[i]) continue;
            // The rest of the row blank in one background: one erase, where
            // the terminal erases in the background colour.
            if (caps.bce && caps.colors > 0 && !caps.el.empty() && want.glyph == ' ' && !want.style.reverse &&
                !want.style.underline) {
                int differing = 0;
                bool rest = true;
                for (int k = c; k < width && rest; k++) {
                    const Cell& w = wanted[(size_t)(r * width + k)];
                    rest = w.known && w.glyph == ' ' && w.style == want.style;
                    if (rest && !(w == shown[(size_t)(r * width + k)])) differing++;
                }
                if (rest && differing > 3) {
                    moveTo(r, c, out);
                    setStyle(want.style, out);
                    out += caps.el;
                    for (int k = c; k < width; k++) shown[(size_t)(r * width + k)] = wanted[(size_t)(r * width + k)];
                    break;
                }
            }
            moveTo(r, c, out);
            setStyle(want.style, out);
            // A run of the same glyph: written once and repeated.
            int run = 1;
            while (c + run < width && wanted[i + (size_t)run] == want && !(wanted[i + (size_t)run] == shown[i + (size_t)run])) run++;
            std::string glyph;
            glyphBytes(want.glyph, glyph);
            std::string repeated;
            // (Only plain ASCII: not every terminal that says it repeats
            // repeats a character of several bytes.)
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
            for (int k = 0; k < run; k++) shown[i + (size_t)k] = want;
            c += run - 1;
            cursorColumn = c + 1;
            if (cursorColumn >= width) cursorRow = cursorColumn = -1;   // the terminal may wrap or not
        }
    }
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

std::string TerminalWriter::enter() const {
    return caps.smcup + caps.civis;
}

std::string TerminalWriter::leave() const {
    return caps.sgr0 + caps.cnorm + caps.rmcup;
}

}  // namespace terminalpc
