// The two tools as separate processes: kite_packtool writes a package of a
// source folder that kite-lua then serves to `require`, lists and prints
// packages and cookie files; kite-lua saves cookies in one run and restores
// them in the next, runs its cookie steps in command-line order, and fails a
// run whose packages cannot be read.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/scripting/lua/lua_helper/scripts_test_kit.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

// Exit status and captured standard output of one shell command; status stays -1 when the pipe
// cannot be opened.
struct Result {
    int status;
    std::string out;
};

// Reads the child's whole standard output in 4096-byte chunks until fread returns 0. A child
// killed by a signal reports -1, like a failed popen, so any test that expects 0, 1 or 2 fails for
// it.
Result Shell(const std::string& command) {
    Result result{-1, {}};
    // Standard error is discarded so that out holds only what the tool writes to standard output,
    // which is where --echo-log and the pak and cookie commands print.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

const std::string kLua = KITE_LUA_TOOL;
const std::string kPack = KITE_PACKTOOL;
// The macro must expand to a string literal, since this relies on adjacent-literal concatenation.
const std::string kSources = KITE_TEST_SOURCE_DIR "/scripting/lua/lua_helper/fixtures";

TEST(ScriptTools, APackageWrittenFromAFolderServesRequire) {
    ScratchDir r;
    // Entries take the --prefix as their leading folder, which is why they are listed as
    // scripts/... below. ASSERT stops the test here, because every later step reads this package.
    ASSERT_EQ(Shell(kPack + " pak-write " + r / "scriptspak/game.pak" + " --prefix scripts " + kSources + "/scripts")
                  .status,
              0);
    const Result listing = Shell(kPack + " pak-list " + r / "scriptspak/game.pak");
    EXPECT_EQ(listing.status, 0);
    // The listing's first line is the entry count; the fixture folder holds two files, main.lua
    // and ui/login.lua.
    EXPECT_EQ(listing.out.substr(0, listing.out.find('\n')), "count=2");
    EXPECT_NE(listing.out.find(" scripts/main.lua\n"), std::string::npos);
    EXPECT_NE(listing.out.find(" scripts/ui/login.lua\n"), std::string::npos);
    EXPECT_LT(listing.out.find("scripts/main.lua"), listing.out.find("scripts/ui/login.lua")) << "name order";
    // pak-cat must give back the stored file byte for byte.
    EXPECT_EQ(Shell(kPack + " pak-cat " + r / "scriptspak/game.pak" + " scripts/ui/login.lua").out,
              ScratchDir::ReadAll(kSources + "/scripts/ui/login.lua"));

    // Nothing is written under r/scripts, so require can only find ui.login in the package that
    // --data's scriptspak folder holds.
    const Result run = Shell(kLua + " --data " + r.path() + " --script-dir " + r / "scripts" +
                           " --echo-log -e 'require \"ui.login\"'");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("lua (Info): ui.login loaded from\tui.login\n"), std::string::npos) << run.out;
}

TEST(ScriptTools, CookiesSavedInOneRunAreRestoredInTheNext) {
    ScratchDir r;
    const std::string data = " --data " + r.path();
    // The shell's single quotes pass \" through to Lua, so the stored user is the three characters
    // a, quote and b. --write-cookies comes after -e, so it saves the table the chunk has just
    // set.
    const Result save = Shell(kLua + data + " -e 'Cookies.login = {user = \"a\\\"b\", server = {id = 3}}'" +
                            " --write-cookies");
    EXPECT_EQ(save.status, 0);
    // The file is named after the Cookies key, in a cookies folder under --data.
    const std::string file = ScratchDir::ReadAll(r / "cookies/login.cfg");
    EXPECT_EQ(file.substr(0, 4), "KOOC");
    // The dump writes the value back as Lua source, with the quote escaped again.
    EXPECT_NE(Shell(kPack + " cookie-dump " + r / "cookies/login.cfg").out.find("[\"user\"] = \"a\\\"b\"\n"),
              std::string::npos);

    // Steps run in the order given: before --create-cookie there is nothing.
    const Result restore = Shell(kLua + data + " --echo-log -e 'loginfo(type(Cookies.login))'" +
                               " --create-cookie login -e 'loginfo(Cookies.login.user, Cookies.login.server.id)'");
    EXPECT_EQ(restore.status, 0);
    // Both positions are taken in one output, so the comparison below proves the two chunks ran in
    // command-line order.
    const size_t before = restore.out.find("lua (Info): nil\n");
    const size_t after = restore.out.find("lua (Info): a\"b\t3\n");
    EXPECT_NE(before, std::string::npos) << restore.out;
    EXPECT_NE(after, std::string::npos) << restore.out;
    EXPECT_LT(before, after);

    // Exit status 2 is also what the tool gives for an unknown option.
    EXPECT_EQ(Shell(kLua + " --write-cookies").status, 2) << "cookie steps need --data";
}

TEST(ScriptTools, CookieFixturesInAnyTextAndPackagesTheReaderRefuses) {
    ScratchDir r;
    const std::string source = "Cookies.x = 1\n";
    r.Write("source.lua", source);
    ASSERT_EQ(Shell(kPack + " cookie-write " + r / "x.cfg " + r / "source.lua").status, 0);
    // Writing a cookie from Lua source and dumping it gives back exactly that source.
    EXPECT_EQ(Shell(kPack + " cookie-dump " + r / "x.cfg").out, source);

    r.Write("scriptspak/bad.pak", "ADFS but not a package at all");
    // A file that is not a package makes pak-list exit 1.
    EXPECT_EQ(Shell(kPack + " pak-list " + r / "scriptspak/bad.pak").status, 1);
    WritePackage(r, "scriptspak/twice.pak", {{"scripts/a.lua", "1"}, {"scripts/a.lua", "2"}});
    // bad.pak is rewritten with well-formed bytes, which leaves twice.pak, whose two entries share
    // one name, as the package the run trips over.
    r.Write("scriptspak/bad.pak", PackageBytes({{"scripts/b.lua", "return 1"}}));
    const Result run =
        Shell(kLua + " --data " + r.path() + " --script-dir " + r / "scripts" + " --echo-log -e 'x = 1'");
    EXPECT_EQ(run.status, 1) << "FirstLoader answered -1";
    EXPECT_NE(run.out.find("Parse Package Failed!"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace test
}  // namespace kite
