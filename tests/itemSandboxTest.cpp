// A restricted session's items: their words as sh splits them, what of
// sh's language only a shell could run, the system file's sandbox lines
// and the sandbox rules made of them.
#include <gtest/gtest.h>

#include "linux/audit.h"
#include "linux/commandWords.h"
#include "linux/itemSandbox.h"
#include "linux/restrictedSettings.h"

#include <set>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The whole list is compared, so a lost empty word shows: echo '' must give a second word of no
// letters. Quotes join on to what stands beside them, which is why a'b'"c"d comes out as the one
// word abcd.
TEST(CommandWords, SplitAsShSplitsThem) {
    struct {
        const char* command;
        // What is left once quoting is taken off. In double quotes a backslash goes before a
        // quote, a backslash, $ or a backquote, but \x keeps both characters.
        Words words;
    } cases[] = {
        {"less /etc/motd", {"less", "/etc/motd"}},
        {"  top \t -s  ", {"top", "-s"}},
        {"echo 'a b' \"c d\"", {"echo", "a b", "c d"}},
        {"echo 'it''s'", {"echo", "its"}},
        {"echo a'b'\"c\"d", {"echo", "abcd"}},
        {"echo '$HOME | ; * `x`'", {"echo", "$HOME | ; * `x`"}},
        {"echo \"a \\\"b\\\" \\\\ \\$ \\` \\x\"", {"echo", "a \"b\" \\ $ ` \\x"}},
        {"echo a\\ b \\| \\$x \\*", {"echo", "a b", "|", "$x", "*"}},
        {"echo ''", {"echo", ""}},
        {"echo a~b x#y key=value", {"echo", "a~b", "x#y", "key=value"}},
        {"'NAME=x' cmd", {"NAME=x", "cmd"}},
        {"\"if\" x", {"if", "x"}},
        {"echo a\\\nb", {"echo", "ab"}},
    };
    for (const auto& c : cases) {
        Words words;
        std::string why;
        EXPECT_TRUE(restricted::commandWords(c.command, &words, &why)) << c.command << ": " << why;
        EXPECT_EQ(words, c.words) << c.command;
    }
}

// A refusal must give its reason, and the reason must name the right piece: { sh; } is refused for
// the word {, not for the ; after it, and && is named by a single &. The same $ is an operator
// outside quotes and an expansion inside double quotes.
TEST(CommandWords, WhatOnlyAShellRunsIsRefusedAndNamed) {
    struct {
        // A part of the message, looked for with find, so the words around it may change without
        // breaking the test.
        const char *command, *said;
    } cases[] = {
        {"env | sort", "the operator |"},
        {"date; sh", "the operator ;"},
        {"date && sh", "the operator &"},
        {"sleep 9 &", "the operator &"},
        {"cat <secret", "the operator <"},
        {"echo x >~/.profile", "the operator >"},
        {"echo $(id)", "the operator $"},
        {"echo $HOME", "the operator $"},
        {"echo `id`", "the operator `"},
        {"(sh)", "the operator ("},
        {"ls *", "the glob *"},
        {"ls ?", "the glob ?"},
        {"ls [a]", "the glob ["},
        {"less ~/x", "the expansion ~ at a word's start"},
        {"date # x", "the comment # at a word's start"},
        {"echo \"$HOME\"", "the expansion $ inside"},
        {"echo \"`id`\"", "the expansion ` inside"},
        {"PAGER=sh man ls", "the assignment PAGER="},
        {"if true", "the word if"},
        {"! false", "the word !"},
        {"{ sh; }", "the word {"},
        {"echo 'open", "a ' left open"},
        {"echo \"open", "a \" left open"},
        {"echo \\", "a \\ at the end"},
        {"", "no command"},
        {"   ", "no command"},
    };
    for (const auto& c : cases) {
        Words words;
        std::string why;
        EXPECT_FALSE(restricted::commandWords(c.command, &words, &why)) << c.command;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.command << " gave: " << why;
    }
}

TEST(SandboxSettings, TheSystemFilesSandboxLines) {
    restricted::Settings s;
    std::string why;
    // With no sandbox or shell line the stricter values hold: the sandbox is on, a shell is
    // refused and no extra paths are granted.
    ASSERT_TRUE(restricted::readSettings("menu = /m\n", &s, &why)) << why;
    EXPECT_TRUE(s.sandbox);
    EXPECT_FALSE(s.shell);
    EXPECT_TRUE(s.allowExec.empty());
    EXPECT_TRUE(s.allowWrite.empty());
    // Lines of the same name add up. The first allow-exec line is split at its blanks into two
    // paths and the second adds one, so three are expected, in the order of the file.
    ASSERT_TRUE(
        restricted::readSettings("menu = /m\nsandbox = off\nshell = allow\n"
                                 "allow-exec = /usr/lib/git-core  /usr/bin/less\nallow-exec = /opt/x\n"
                                 "allow-write = /srv/drop\n",
                                 &s, &why))
        << why;
    EXPECT_FALSE(s.sandbox);
    EXPECT_TRUE(s.shell);
    EXPECT_EQ(s.allowExec, (Words{"/usr/lib/git-core", "/usr/bin/less", "/opt/x"}));
    EXPECT_EQ(s.allowWrite, (Words{"/srv/drop"}));
    struct {
        const char *text, *why;
    } refused[] = {
        {"menu = /m\nsandbox = no\n", "line 2: sandbox is on or off"},
        {"menu = /m\nshell = yes\n", "line 2: shell is allow or refuse"},
        {"menu = /m\nallow-exec =\n", "line 2: allow-exec is paths from /"},
        {"menu = /m\nallow-exec = /bin bin\n", "line 2: allow-exec is paths from /"},
        {"menu = /m\nallow-write = ~/x\n", "line 2: allow-write is paths from /"},
    };
    for (const auto& r : refused) {
        restricted::Settings kept;
        // Two cases in a row expect the same message, so one left over from the case before could
        // pass for the next one's.
        why.clear();
        EXPECT_FALSE(restricted::readSettings(r.text, &kept, &why)) << r.text;
        EXPECT_NE(why.find(r.why), std::string::npos) << r.text << " gave: " << why;
    }
}

// The result has five fields whatever the line holds: missing ones are empty, as for the line T,
// and a sixth is dropped, as B is in T,,,,A,B. Field 3, counted from 0, is the command and field 4
// the password. Quoting shields a comma in the command field alone.
TEST(MenuPasswords, TheFieldsAreReadAsTheShellReadsThem) {
    using Fields = std::vector<std::string>;
    struct {
        const char* line;
        Fields fields;
    } cases[] = {
        {"ONE,One,dir,date,PW", {"ONE", "One", "dir", "date", "PW"}},
        {"ONE,,,,PW", {"ONE", "", "", "", "PW"}},
        {",T,,,,SECRET", {"T", "", "", "", "SECRET"}},   // one comma at the start is skipped
        {"T,,,,PW\r\r", {"T", "", "", "", "PW"}},
        {"T", {"T", "", "", "", ""}},
        {"T,,,,A,B", {"T", "", "", "", "A"}},
        // The command as sh reads it: commas quoted or after a backslash are
        // its own; a quote left open takes the rest of the line.
        {"C,,,cut -d',' -f1,PW", {"C", "", "", "cut -d',' -f1", "PW"}},
        {"C,,,awk -F\"\\t|,\" '$1',PW", {"C", "", "", "awk -F\"\\t|,\" '$1'", "PW"}},
        {"C,,,cut -d\\, -f1,PW", {"C", "", "", "cut -d\\, -f1", "PW"}},
        {"C,,,echo 'a\\',PW", {"C", "", "", "echo 'a\\'", "PW"}},
        {"C,,,echo \"a,PW", {"C", "", "", "echo \"a,PW", ""}},
        {"C,a',b,cut -d, -f1", {"C", "a'", "b", "cut -d", " -f1"}},   // other fields: any comma
    };
    for (const auto& c : cases) EXPECT_EQ(restricted::menuLineFields(c.line), c.fields) << c.line;
    restricted::Settings s;
    std::string why;
    // The result is a line number counted from 1, with 0 for nothing refused. The second line also
    // has the extra comma at its start, so SECRET is found as the password only if that comma is
    // skipped here too.
    EXPECT_EQ(restricted::firstRefusedPassword("MENU,,,\n,T,,,,SECRET\n", s, &why), 2) << why;
    // A NUL ends the line for the shell: what follows is no password.
    std::string withNul = "A,,,,";
    // Added as a character by itself, because a string literal with a NUL inside would be appended
    // only up to the NUL.
    withNul += '\0';
    withNul += "PW\n";
    // The substr takes off the final newline, leaving the text of one line. The NUL comes straight
    // after the fourth comma, so field 4 is there but empty.
    EXPECT_EQ(restricted::menuLineFields(withNul.substr(0, withNul.size() - 1))[4], "");
    EXPECT_EQ(restricted::firstRefusedPassword(withNul, s, &why), 0) << why;
}

// Valid UTF-8 passes unchanged except for U+0080 to U+009F, which are controls: C2 9F is escaped
// and C2 A0, the next character, is kept. Bytes that form no valid character are escaped one by
// one as \x and two small hex digits.
TEST(AuditRecord, C1ControlsAndWhatIsNotUtf8AreEscapedAsC0Ones) {
    struct {
        // Some of the literals are split in two because a hex escape in C++ takes every hex digit
        // that follows: written in one piece, \x9b and the 2 of 2J would be read as a single
        // number.
        std::string text, recorded;
    } cases[] = {
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc2\x9b"
         "31mX",
         "\\xc2\\x9b31mX"},                                             // CSI
        {"\xc2\x85\xc2\x9f\xc2\xa0", "\\xc2\\x85\\xc2\\x9f\xc2\xa0"},   // NEL, APC; NBSP kept
        {"\x9b"
         "2J",
         "\\x9b2J"},                                    // a lone byte
        {"\xc0\xaf", "\\xc0\\xaf"},                     // an overlong /
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},            // a surrogate
        {"\xe2\x82", "\\xe2\\x82"},                     // cut short
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},   // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(restricted::escaped(c.text), c.recorded) << c.recorded;
}

TEST(MenuCommands, ACommandThatNeedsAShellRefusesTheStart) {
    restricted::Settings s;
    std::string why;
    const char* fine =
        "T,,,\nLESS,A file,,less /etc/motd(P)\nSUB,A menu,,(NEST)SUB.DAT\nOUT,Leave,,DOS\n"
        "EMPTY,Nothing,,\nQUOTED,Words,,echo 'a | b'(P)  \nCOMMA,Quoted,,echo 'a;b,c',PW\n";
    EXPECT_EQ(restricted::firstRefusedCommand(fine, s, &why), 0) << why;
    // (P) in the middle is text: the shell runs all of the line, so all of it is judged.
    EXPECT_EQ(restricted::firstRefusedCommand("T,,,\nA,a,,echo (P) x; rm y\n", s, &why), 2);
    EXPECT_EQ(restricted::firstRefusedCommand("T,,,\nA,a,,echo 'x,y'; rm y,PW\n", s, &why), 2);
    EXPECT_EQ(restricted::firstRefusedCommand("T,,,\nA,a,,date\nB,b,,ls *.txt(P)\n", s, &why), 3);
    EXPECT_EQ(why,
              "the command \"ls *.txt\" needs a shell: the glob * (or shell = allow in "
              "/etc/menushell/restricted.conf)");
    // The same glob that was refused above now passes, since the item may go to a shell.
    s.shell = true;
    EXPECT_EQ(restricted::firstRefusedCommand("T,,,\nB,b,,ls *.txt\n", s, &why), 0);
}

// A machine of a few programs: what is executable, and what each starts.
restricted::ProgramFacts fakeMachine() {
    restricted::ProgramFacts facts;
    // Static, so that the functions returned in facts can still read it after fakeMachine has
    // ended.
    static const std::set<std::string> programs = {"/usr/bin/vim",     "/bin/top", "/usr/local/bin/report",
                                                   "/usr/bin/python3", "/bin/sh",  "/lib64/ld.so"};
    facts.isExecutable = [](const std::string& path) { return programs.count(path) > 0; };
    // Following the answers gives a chain: report leads to python3, python3 to the loader, and the
    // loader to an empty string, which ends it. Without that last answer the loader would name
    // itself for ever.
    facts.interpreterOf = [](const std::string& path) -> std::string {
        if (path == "/usr/local/bin/report") return "/usr/bin/python3";   // a #! script
        if (path == "/lib64/ld.so") return "";
        return "/lib64/ld.so";
    };
    return facts;
}

// The lists are compared in order. Executable holds the program, then /bin/sh if a shell is
// allowed, then interpreters and loader, then the allow-exec paths. Writable holds the terminal if
// there is one, /dev/tty, /dev/null, then the allow-write paths.
TEST(SandboxRules, EachItemMayExecuteItsProgramAndWriteOnlyWhereAllowed) {
    restricted::Settings plain;
    // The order of the search. For top the first two directories have no such program in
    // fakeMachine, so /bin/top is taken.
    plain.path = "/usr/local/bin:/usr/bin:/bin";
    restricted::Settings wider = plain;
    wider.shell = true;
    wider.allowExec = {"/usr/lib/git-core"};
    // /dev/null is writable already; the expected list has it once, so a path given twice must not
    // be added again.
    wider.allowWrite = {"/srv/drop", "/dev/null"};
    struct {
        const char* what;
        const restricted::Settings& settings;
        // An empty terminal adds no path, and the writable list then begins with /dev/tty.
        std::string firstWord, terminal, program;
        Words executable, writable;
    } cases[] = {
        {"a program on the path, and its loader",
         plain,
         "vim",
         "/dev/pts/3",
         "/usr/bin/vim",
         {"/usr/bin/vim", "/lib64/ld.so"},
         {"/dev/pts/3", "/dev/tty", "/dev/null"}},
        {"the first directory of the path that has it",
         plain,
         "top",
         "",
         "/bin/top",
         {"/bin/top", "/lib64/ld.so"},
         {"/dev/tty", "/dev/null"}},
        {"a script, its interpreter and that one's loader",
         plain,
         "report",
         "/dev/pts/0",
         "/usr/local/bin/report",
         {"/usr/local/bin/report", "/usr/bin/python3", "/lib64/ld.so"},
         {"/dev/pts/0", "/dev/tty", "/dev/null"}},
        {"a path named in full",
         plain,
         "/usr/bin/vim",
         "",
         "/usr/bin/vim",
         {"/usr/bin/vim", "/lib64/ld.so"},
         {"/dev/tty", "/dev/null"}},
        {"the shell allowed, and the system file's paths",
         wider,
         "vim",
         "/dev/pts/1",
         "/usr/bin/vim",
         {"/usr/bin/vim", "/bin/sh", "/lib64/ld.so", "/usr/lib/git-core"},
         {"/dev/pts/1", "/dev/tty", "/dev/null", "/srv/drop"}},
    };
    for (const auto& c : cases) {
        restricted::SandboxPlan plan;
        std::string why;
        ASSERT_TRUE(restricted::planSandbox(c.settings, c.firstWord, c.terminal, fakeMachine(), &plan, &why))
            << c.what << ": " << why;
        EXPECT_EQ(plan.program, c.program) << c.what;
        EXPECT_EQ(plan.executable, c.executable) << c.what;
        EXPECT_EQ(plan.writable, c.writable) << c.what;
    }
    // No program of that name on the path, a relative path: nothing runs.
    for (const char* firstWord : {"sh2", "bin/top", "./vim"}) {
        restricted::SandboxPlan plan;
        std::string why;
        // A first word with a slash inside but none in front is not joined to the path: bin/top
        // fails although /bin/top exists.
        EXPECT_FALSE(restricted::planSandbox(plain, firstWord, "", fakeMachine(), &plan, &why)) << firstWord;
        EXPECT_NE(why.find("is not a program on the path /usr/local/bin:/usr/bin:/bin"), std::string::npos) << why;
    }
}

TEST(SandboxRules, TheRecordNamesTheAbiAndThePaths) {
    restricted::SandboxPlan plan;
    plan.executable = {"/usr/bin/vim", "/lib64/ld.so"};
    plan.writable = {"/dev/tty", "/dev/null"};
    EXPECT_EQ(restricted::describedPlan(plan, 1),
              "Landlock ABI 1; execute /usr/bin/vim /lib64/ld.so; write /dev/tty /dev/null");
    // The record gives the ABI the rules are made for and, when the kernel's is higher, the
    // kernel's own in brackets: 6 is recorded as 3, while 1 above stands alone.
    EXPECT_EQ(restricted::describedPlan(plan, 6),
              "Landlock ABI 3 (the kernel's 6); execute /usr/bin/vim /lib64/ld.so; write /dev/tty /dev/null");
}

}   // namespace
