// The terminal machine's key decoder: the bytes a terminal sends become PC
// keystrokes and mouse reports, and a lone Esc waits a moment for more.
#include <gtest/gtest.h>

#include "pc/terminal/keyDecoder.h"

#include <string>
#include <vector>

using terminalpc::KeyDecoder;
using virtualpc::KeyStroke;

namespace {

// What a terminal sends for Esc, and first in every sequence.
const unsigned char EscByte = 0x1b;

// Feeds the bytes in one go and then drains the queue. The timeout in between stands for the quiet
// after the last byte: without it a lone Esc would stay held back and be missing from the result.
std::vector<KeyStroke> decode(const std::string& bytes, bool thenTimeout = true) {
    KeyDecoder d;
    // Read as unsigned, so that bytes from 0x80 up, as in UTF-8, do not arrive as negative
    // numbers.
    for (unsigned char c : bytes) d.feed(c);
    if (thenTimeout) d.timeout();
    std::vector<KeyStroke> out;
    KeyStroke k;
    while (d.next(k)) out.push_back(k);
    return out;
}

// The keystroke a key's name stands for, as vpc scripts name it.
KeyStroke named(const char* name) {
    KeyStroke k{};
    EXPECT_TRUE(virtualpc::keyStrokeOf(name, k)) << name;
    return k;
}

// Whether K is the key called NAME.
testing::AssertionResult isKey(const KeyStroke& k, const char* name) {
    KeyStroke want = named(name);
    if (k.scan == want.scan && k.character == want.character) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "scan " << (int)k.scan << " character " << (int)k.character << ", not "
                                       << name;
}

TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
    struct {
        const char* what;
        // A string and not a char pointer, because the Ctrl+2 case is a single NUL byte, which a
        // pointer would show as no bytes at all.
        std::string bytes;
        // A name in hex carries the byte in its low half, so C3 A9 is expected as the two
        // keystrokes 0x00C3 and 0x00A9. Where C3 is followed by ( instead, the C3 is dropped and
        // the ( still comes through.
        std::vector<const char*> keys;
    } cases[] = {
        {"letters", "aZ7/", {"a", "Z", "7", "/"}},
        {"Enter, Tab, Backspace", "\r\t\x7f\x08", {"Enter", "Tab", "Backspace", "Backspace"}},
        {"a lone Esc", "\x1b", {"Esc"}},
        {"two Esc", "\x1b\x1b", {"Esc", "Esc"}},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
        {"application arrows", "\x1bOA\x1bOD", {"Up", "Left"}},
        {"Home End", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH", {"Home", "End", "Home", "End", "Home"}},
        {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {"PgUp", "PgDn", "Ins", "Del"}},
        {"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"F1", "F2", "F3", "F4"}},
        {"F5 to F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {"F5", "F6", "F7", "F8", "F9", "F10"}},
        {"Linux console F1", "\x1b[[A\x1b[[E", {"F1", "F5"}},
        {"Shift+F1 Ctrl+F5 Alt+F10", "\x1b[1;2P\x1b[15;5~\x1b[21;3~", {"Shift+F1", "Ctrl+F5", "Alt+F10"}},
        {"Ctrl+arrows",
         "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
         {"Ctrl+Left", "Ctrl+Right", "Ctrl+Home", "Ctrl+End", "Ctrl+PgUp", "Ctrl+PgDn"}},
        {"Shift+Tab", "\x1b[Z", {"Shift+Tab"}},
        {"Alt+letters and digits",
         "\x1bx\x1bQ\x1b"
         "1\x1b-\x1b=",
         {"Alt+X", "Alt+Q", "Alt+1", "Alt+-", "Alt+="}},
        {"Ctrl+letters", "\x01\x03\x1a", {"Ctrl+A", "Ctrl+C", "Ctrl+Z"}},
        {"Ctrl+2 is NUL", std::string(1, '\0'), {"Ctrl+2"}},
        {"UTF-8 as its bytes", "\xc3\xa9\xe2\x95\x90", {"0x00C3", "0x00A9", "0x00E2", "0x0095", "0x0090"}},
        {"a character code page 437 lacks too",
         "\xe2\x82\xac"
         "a",
         {"0x00E2", "0x0082", "0x00AC", "a"}},
        {"bytes that are not UTF-8 are dropped", "\xc3(\xed\xa0\x80\xff)", {"(", ")"}},
        {"an unknown sequence is dropped", "\x1b[99~b", {"b"}},
        {"mouse reports are never keys", "\x1b[<0;10;5M\x1b[<0;10;5mx\x1b[<64;1;1M\x1b[<35;80;25M", {"x"}},
    };
    for (auto& c : cases) {
        std::vector<KeyStroke> got = decode(c.bytes);
        // Has to stop the test here: the loop below reads both lists by the same index.
        ASSERT_EQ(got.size(), c.keys.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++) EXPECT_TRUE(isKey(got[i], c.keys[i])) << c.what;
    }
}

TEST(KeyDecoder, AnEscWaitsForWhatMayFollow) {
    KeyDecoder d;
    d.feed(EscByte);
    KeyStroke k;
    // Esc may be the start of a sequence, so no key comes out yet. The A completes it, and the
    // three bytes give one keystroke, Up, with no Esc before it.
    EXPECT_FALSE(d.next(k));
    EXPECT_TRUE(d.waitingForMore());
    d.feed('[');
    d.feed('A');
    ASSERT_TRUE(d.next(k));
    EXPECT_TRUE(isKey(k, "Up"));
    EXPECT_FALSE(d.waitingForMore());
}

// The wait is 25 ms of quiet after the last byte: a lone Esc then is Esc,
// and an unfinished sequence is taken as it stands.
TEST(KeyDecoder, TheWaitForMoreEndsAfter25MsOfQuiet) {
    using std::chrono::milliseconds;
    KeyDecoder d;
    KeyStroke k;
    // One moment is read from the clock and the later times are added to it, so the test waits for
    // nothing and does not depend on the speed of the machine.
    auto t = KeyDecoder::Clock::now();
    EXPECT_EQ(d.millisecondsLeftForMore(t), -1);
    d.feed(EscByte, t);
    EXPECT_EQ(d.millisecondsLeftForMore(t + milliseconds(10)), 15);
    d.endWaitIfOver(t + milliseconds(24));
    EXPECT_FALSE(d.next(k));
    // Fed at 20 ms, so the wait now runs to 45 ms. At 44 ms it is still on, though 25 ms have long
    // passed since the Esc.
    d.feed('[', t + milliseconds(20));   // the wait starts again
    d.endWaitIfOver(t + milliseconds(44));
    EXPECT_TRUE(d.waitingForMore());
    d.feed('B', t + milliseconds(40));
    ASSERT_TRUE(d.next(k));
    EXPECT_TRUE(isKey(k, "Down"));
    d.feed(EscByte, t);
    // Exactly 25 ms is enough to end the wait, where 24 ms was not.
    d.endWaitIfOver(t + milliseconds(25));
    ASSERT_TRUE(d.next(k));
    EXPECT_TRUE(isKey(k, "Esc"));
    EXPECT_EQ(d.millisecondsLeftForMore(t + milliseconds(25)), -1);
}

TEST(KeyDecoder, MouseReportsInSgrCoordinates) {
    KeyDecoder d;
    // The reports count columns and rows from 1 and the events from 0: 10;5 becomes column 9, row
    // 4. A final M is a button pressed, a final m one let go.
    for (char c : std::string("\x1b[<0;10;5M\x1b[<2;80;25m\x1b[<65;3;4M")) d.feed((unsigned char)c);
    KeyDecoder::MouseEvent e;
    ASSERT_TRUE(d.nextMouse(e));
    EXPECT_EQ(e.button, 0);
    EXPECT_EQ(e.column, 9);
    EXPECT_EQ(e.row, 4);
    EXPECT_TRUE(e.down);
    ASSERT_TRUE(d.nextMouse(e));
    EXPECT_EQ(e.button, 2);
    EXPECT_FALSE(e.down);
    ASSERT_TRUE(d.nextMouse(e));
    EXPECT_EQ(e.button, 65);
    EXPECT_FALSE(d.nextMouse(e));
    // Mouse events are queued apart from keys, so a reader of keys sees nothing of the three
    // reports.
    EXPECT_FALSE(d.hasKeys());
}

}   // namespace
