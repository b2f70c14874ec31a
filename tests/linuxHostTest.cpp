// The Linux host's pure rules, without a terminal or a login: how an item
// ended, the directory as a shell reads it, the menu file the words name,
// the restricted mode's system file, the files it trusts, the items'
// environment, the passwords it allows and the record's escapes.
#include <gtest/gtest.h>

#include "linux/audit.h"
#include "linux/commandLine.h"
#include "linux/itemEnvironment.h"
#include "linux/restrictedSettings.h"
#include "linux/runLoop.h"
#include "linux/trustedFiles.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Feeds the host's rule functions tables of inputs and compares what they return, mostly as a
// value plus a fragment of the message. Most tests need only strings, but the CMENU table changes
// the process's own environment and the trust tests build real files. The settings tests share one
// pattern: a Settings is filled by the reader or by hand, then handed to the password check or the
// environment builder. The trust tests use a fixture that makes a directory, lets each test fill
// it through small helpers, and removes it afterwards.
TEST(RunLoopWords, HowAnItemEndedAndItsDirectory) {
    EXPECT_EQ(linuxhost::endingOf(0), "");
    // A wait status keeps the exit code in its second byte, so 3 << 8 (768) is exit 3, while a
    // bare low value such as SIGKILL's 9 is a death by signal.
    EXPECT_EQ(linuxhost::endingOf(3 << 8), "[exit 3]");
    EXPECT_EQ(linuxhost::endingOf(SIGKILL), "[killed by signal 9]");
    struct {
        const char *directory, *home, *expanded;
    } cases[] = {
        {"~", "/home/ann", "/home/ann"}, {"~/src", "/home/ann", "/home/ann/src"},
        {"~ann", "/home/ann", "~ann"},   {"/srv/~", "/home/ann", "/srv/~"},
        {"", "/home/ann", ""},           {"~/src", nullptr, "~/src"},
        {"~/src", "", "~/src"},          {"..", "/home/ann", ".."},
    };
    // Only a ~ that stands alone or comes before a slash is replaced. "~ann" and "/srv/~" stay as
    // they are, and so does "~/src" when the home is null or empty.
    for (const auto& c : cases) EXPECT_EQ(linuxhost::expandedDirectory(c.directory, c.home), c.expanded) << c.directory;
}

// The first word is the program's own name and never counts as a file: {"menu"} alone gives "".
// Words starting with - and the word /S are options, and a drive prefix is cut off, so
// C:/srv/menus/M.DAT becomes /srv/menus/M.DAT.
TEST(MenuWords, TheMenuFileIsTheLastWordThatIsNoOption) {
    struct {
        const char* cmenu;   // null: unset
        std::vector<std::string> words;
        const char* named;
    } cases[] = {
        {nullptr, {"menu"}, ""},
        {nullptr, {"menu", "WORK.DAT"}, "WORK.DAT"},
        {nullptr, {"menu", "A.DAT", "-S", "B.DAT"}, "B.DAT"},
        {nullptr, {"menu", "C:/srv/menus/M.DAT", "-I5"}, "/srv/menus/M.DAT"},
        {"CMENU.DAT -S", {"menu"}, "CMENU.DAT"},
        {"CMENU.DAT", {"menu", "WORDS.DAT"}, "WORDS.DAT"},   // the command line's come after CMENU's
        {"  -B   X.DAT  ", {"menu", "/S"}, "X.DAT"},
    };
    // CMENU outlives a row, so each one either overwrites it or removes it; otherwise a null row
    // would still see the value of the row before.
    for (const auto& c : cases) {
        if (c.cmenu)
            setenv("CMENU", c.cmenu, 1);
        else
            unsetenv("CMENU");
        EXPECT_EQ(linuxhost::menuFileNamed(c.words), c.named) << (c.cmenu ? c.cmenu : "(no CMENU)");
    }
    // The tests share one process, so the variable must not leak into a later one.
    unsetenv("CMENU");
}

TEST(RestrictedSettings, EveryKeyIsReadAndEveryBadLineNamed) {
    restricted::Settings s;
    std::string why;
    // The text mixes forms the reader has to accept: a comment, an empty line, a line ending in CR
    // LF and blanks around a setting. The checks below expect values without the CR or the outer
    // blanks.
    ASSERT_TRUE(
        restricted::readSettings("# the help desk\n"
                                 "menu = /etc/menushell/MENU.DAT\n"
                                 "\n"
                                 "path = /usr/local/bin:/usr/bin\r\n"
                                 "  env EDITOR = rnano  \n"
                                 "idle-logout = 0.5\n"
                                 "password ADMIN = $y$j9T$salt$hash\n"
                                 "leave = yes\n"
                                 "plain-passwords = allow\n",
                                 &s, &why))
        << why;
    EXPECT_EQ(s.menu, "/etc/menushell/MENU.DAT");
    EXPECT_EQ(s.path, "/usr/local/bin:/usr/bin");
    // Stops the test here if the size is wrong, since the next line indexes the first element.
    ASSERT_EQ(s.environment.size(), 1u);
    EXPECT_EQ(s.environment[0], std::make_pair(std::string("EDITOR"), std::string("rnano")));
    EXPECT_DOUBLE_EQ(s.idleLogoutMinutes, 0.5);
    ASSERT_EQ(s.passwords.size(), 1u);
    EXPECT_EQ(s.passwords[0].first, "ADMIN");
    EXPECT_TRUE(s.leave);
    EXPECT_TRUE(s.plainPasswords);

    // Each refused with its line number and the reason.
    struct {
        // Here why is a fragment to be found in the message, not the whole of it. The first two
        // rows lack a menu altogether, so their fragment names no line.
        const char *text, *why;
    } refused[] = {
        {"", "no menu = PATH"},
        {"path = /bin\n", "no menu = PATH"},
        {"menu = MENU.DAT\n", "line 1: menu is a path from /"},
        {"menu = /m\nmenu\n", "line 2: not KEY = VALUE"},
        {"menu = /m\ncolour = red\n", "line 2: unknown setting \"colour\""},
        {"menu = /m\nmenu extra = /n\n", "line 2: unknown setting \"menu extra\""},
        {"menu = /m\npath = /bin:bin\n", "line 2: path is directories from /"},
        {"menu = /m\npath = /bin::/usr/bin\n", "line 2: path is directories from /"},
        {"menu = /m\nenv 1X = y\n", "line 2: env needs a variable's name"},
        {"menu = /m\nenv = y\n", "line 2: env needs a variable's name"},
        {"menu = /m\npassword A.B = $y$x\n", "line 2: a password's name is"},
        {"menu = /m\npassword A = secret\n", "line 2: a password is a yescrypt"},
        {"menu = /m\npassword A = $y$a b\n", "line 2: a password is a yescrypt"},
        {"menu = /m\npassword A = $y$j9T$a\rb$c\n", "line 2: a password is a yescrypt"},   // never matches
        {"menu = /m\nidle-logout = 0\n", "line 2: idle-logout is a number"},
        {"menu = /m\nidle-logout = nan\n", "line 2: idle-logout is a number"},
        {"menu = /m\nidle-logout = 5m\n", "line 2: idle-logout is a number"},
        {"menu = /m\nidle-logout = 100001\n", "line 2: idle-logout is a number"},
        {"menu = /m\nleave = maybe\n", "line 2: leave is yes or no"},
        {"menu = /m\nplain-passwords = yes\n", "line 2: plain-passwords is allow or refuse"},
    };
    for (const auto& r : refused) {
        // Most rows start with a valid "menu = /m" before the bad line. A reader that stored
        // settings as it went would leave /m here, so finding /kept shows that nothing is stored
        // until the whole text has passed.
        restricted::Settings kept;
        kept.menu = "/kept";
        // The string is shared by all rows; a message left from the row before could otherwise
        // satisfy the search.
        why.clear();
        EXPECT_FALSE(restricted::readSettings(r.text, &kept, &why)) << r.text;
        EXPECT_NE(why.find(r.why), std::string::npos) << r.text << " gave: " << why;
        EXPECT_EQ(kept.menu, "/kept") << "a refused file changes no setting";
    }
}

// The result is the number of the first refused line, counted from 1 with the title line included,
// or 0 when none is refused. The password is the fifth field: @NAME must be among the settings'
// passwords, other text needs plainPasswords, and an empty or absent field is no password.
TEST(RestrictedSettings, PasswordsTheSystemFileDoesNotAllowAreFound) {
    restricted::Settings s;
    s.passwords = {{"ADMIN", "$y$x"}};
    struct {
        const char* menu;
        bool plainAllowed;
        int line;
        const char* why;
    } cases[] = {
        {"TITLE,,,,@ADMIN\r\nA,Desc,/tmp,ls\r\n", false, 0, ""},
        {"TITLE\nA,Desc,/tmp,ls,@NOBODY\n", false, 2, "@NOBODY is not in"},
        {"TITLE\nA,Desc,/tmp,ls,word\n", false, 2, "a plain password"},
        {"TITLE\nA,Desc,/tmp,ls,word\n", true, 0, ""},
        {"TITLE\nA,Desc,/tmp,ls,\nB,Desc\n", false, 0, ""},
        {"TITLE,,,,secret\nA\n", false, 1, "a plain password"},
    };
    for (const auto& c : cases) {
        s.plainPasswords = c.plainAllowed;
        std::string why;
        EXPECT_EQ(restricted::firstRefusedPassword(c.menu, s, &why), c.line) << c.menu;
        // An empty fragment is found in any string, so for accepted rows only the line number
        // above decides.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.menu << " gave: " << why;
    }
}

TEST(RestrictedEnvironment, ItemsGetOnlyWhatIsBuiltForThem) {
    restricted::Settings s;
    s.path = "/opt/desk/bin";
    s.environment = {{"EDITOR", "rnano"}, {"PAGER", "more"}};
    std::vector<std::string> built = restricted::itemEnvironment(
        s, {"TERM=xterm-256color", "LANG=de_DE.UTF-8", "LC_ALL=C.UTF-8", "LD_PRELOAD=/tmp/x.so", "PATH=/tmp",
            "SHELL=/bin/bash", "TERMINFO=/tmp/ti", "BASH_ENV=/tmp/rc", "LC_x=C", "CMENU=EVIL.DAT"});
    // Comparing the name together with its "=" keeps PATH from matching a longer name. The first
    // entry found wins, so a stale PAGER ahead of the configured one would fail the check below.
    auto value = [&](const std::string& name) -> std::string {
        for (const auto& e : built)
            if (e.compare(0, name.size() + 1, name + "=") == 0) return e.substr(name.size() + 1);
        return "(unset)";
    };
    EXPECT_EQ(value("TERM"), "xterm-256color");
    EXPECT_EQ(value("LANG"), "de_DE.UTF-8");
    EXPECT_EQ(value("LC_ALL"), "C.UTF-8");
    EXPECT_EQ(value("PATH"), "/opt/desk/bin");
    EXPECT_EQ(value("SHELL"), "/usr/sbin/nologin");
    EXPECT_EQ(value("LESSSECURE"), "1");
    EXPECT_EQ(value("PAGER"), "more");   // the system file's env lines come last
    // Setting PAGER to more replaces that variable alone; GIT_PAGER keeps the value built in for
    // it.
    EXPECT_EQ(value("GIT_PAGER"), "less");
    EXPECT_EQ(value("EDITOR"), "rnano");
    EXPECT_EQ(value(restricted::RestrictedSessionMark), "1");
    for (const char* dropped : {"LD_PRELOAD", "TERMINFO", "BASH_ENV", "LC_x", "CMENU"})
        EXPECT_EQ(value(dropped), "(unset)") << dropped;
    // The value depends on who runs the test, so only its presence is checked.
    EXPECT_NE(value("HOME"), "(unset)");

    // A TERM with a path in it, a leading dash or dot, or a blank is left out entirely, not
    // replaced by a default.
    for (const char* term : {"TERM=../../tmp/t", "TERM=-x", "TERM=.hidden", "TERM=a b"}) {
        std::vector<std::string> e = restricted::itemEnvironment(s, {term});
        for (const auto& v : e) EXPECT_NE(v.compare(0, 5, "TERM="), 0) << term;
    }
}

TEST(AuditRecord, ControlBytesAndBackslashesAreEscaped) {
    EXPECT_EQ(restricted::escaped("run \"ls\" in ~"), "run \"ls\" in ~");
    // The backslash is escaped too, as \x5c, so a literal \x0a in the text can't be mistaken for
    // an escaped newline.
    EXPECT_EQ(restricted::escaped("a\nb\033[2Jc\\d\x7f"), "a\\x0ab\\x1b[2Jc\\x5cd\\x7f");
}

// Trust is judged on a tree of the test's own under the build tree, whose
// steps down from / belong to root and are writable by no one else: only
// as root can the test make such a tree.
class TrustedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip ends SetUp and the test body is not run, but TearDown still is; root is then
        // empty and nothing is removed.
        if (geteuid() != 0) GTEST_SKIP() << "a tree root owns is made as root";
        std::string base = std::string(MENU_BUILD_DIR) + "/trust.XXXXXX";
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // buffer. root is set only after it succeeds, so TearDown removes only a directory made
        // here.
        ASSERT_NE(mkdtemp(base.data()), nullptr);
        root = base;
        chmod(root.c_str(), 0755);
        // The build tree itself must pass for the tree below it to mean anything.
        if (!trustedUpTo(MENU_BUILD_DIR)) GTEST_SKIP() << "the build tree is not trusted from /";
    }
    void TearDown() override {
        if (!root.empty()) std::filesystem::remove_all(root);
    }
    // Puts a harmless file in the directory and asks openTrusted for it, which judges every step
    // from / down. A directory where the file can't be created counts as not trusted.
    static bool trustedUpTo(const std::string& directory) {
        std::string probe = directory + "/trust.probe";
        int fd = open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0) return false;
        close(fd);
        std::string why;
        int got = restricted::openTrusted(probe, &why);
        unlink(probe.c_str());
        if (got >= 0) close(got);
        return got >= 0;
    }
    // The mode is set by chmod because open filters its mode through the umask: under 022 a
    // requested 0664 would become 0644, and the group-writable case would test nothing.
    void file(const std::string& name, mode_t mode) {
        std::string path = root + "/" + name;
        int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(write(fd, "T\n", 2), 2);
        close(fd);
        chmod(path.c_str(), mode);
    }
    // Uses chmod for the same reason as file(). A directory must be made before the files inside
    // it.
    void directory(const std::string& name, mode_t mode) {
        std::string path = root + "/" + name;
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        chmod(path.c_str(), mode);
    }
    std::string root;
};

TEST_F(TrustedFiles, EachStepIsJudgedOnWhatItOpened) {
    file("good.DAT", 0644);
    file("group.DAT", 0664);
    file("other.DAT", 0646);
    file("nobodys.DAT", 0644);
    ASSERT_EQ(chown((root + "/nobodys.DAT").c_str(), 65534, 65534), 0);
    // The file inside has a good mode, so only the directory's 0777 can be the cause; the expected
    // message names /open. The same file under closed, at 0755, is the accepted counterpart.
    directory("open", 0777);
    file("open/in.DAT", 0644);
    directory("closed", 0755);
    file("closed/in.DAT", 0644);
    // Both links lead to targets that are trusted by their own path, so a refusal can only come
    // from the link itself, whether it is the last step or one on the way.
    ASSERT_EQ(symlink((root + "/good.DAT").c_str(), (root + "/link.DAT").c_str()), 0);
    ASSERT_EQ(symlink((root + "/closed").c_str(), (root + "/linkdir").c_str()), 0);
    // A plain blocking open for reading would wait on a FIFO with no writer, so this row also
    // shows that openTrusted returns instead of hanging.
    ASSERT_EQ(mkfifo((root + "/fifo.DAT").c_str(), 0644), 0);
    struct {
        std::string path;
        const char* why;   // empty: trusted
    } cases[] = {
        {root + "/good.DAT", ""},
        {root + "/closed/in.DAT", ""},
        {root + "//closed///in.DAT", ""},
        {root + "/group.DAT", "is writable by group or others"},
        {root + "/other.DAT", "is writable by group or others"},
        {root + "/nobodys.DAT", "is not owned by root"},
        {root + "/open/in.DAT", "/open is writable by group or others"},
        {root + "/link.DAT", "is a symbolic link"},
        {root + "/linkdir/in.DAT", "is a symbolic link"},
        {root + "/closed", "is not a plain file"},
        {root + "/fifo.DAT", "is not a plain file"},
        {root + "/closed/../good.DAT", "is not a plain path to a file"},
        {root + "/./good.DAT", "is not a plain path to a file"},
        {root + "/missing.DAT", "No such file"},
        {"good.DAT", "is not a path from /"},
        {"", "is not a path from /"},
    };
    // Repeated slashes are accepted, but . and .. are refused even where they lead to good.DAT.
    for (const auto& c : cases) {
        std::string why;
        int fd = restricted::openTrusted(c.path, &why);
        if (fd >= 0) close(fd);
        // An empty why means the path must open; any other row must give a negative descriptor.
        EXPECT_EQ(fd >= 0, !*c.why) << c.path << ": " << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.path << " gave: " << why;
    }
    std::string bytes, why;
    ASSERT_TRUE(restricted::readTrusted(root + "/closed/in.DAT", &bytes, &why)) << why;
    EXPECT_EQ(bytes, "T\n");
}

}   // namespace
