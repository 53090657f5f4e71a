// The application object: singleton, folders, language, device family, the
// start of the frame loop, and the export of bundle files into the
// resource root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDirectorCaller.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

// Lets a test choose what launching returns and see whether launching was called.
class TestApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override {
        launched = true;
        return launchResult;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool launchResult = true;
    bool launched = false;
};

TEST(Application, IsTheSingletonWhileItLives) {
    // The shared pointer is set by construction and cleared by destruction, so no application may
    // be alive here.
    EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
    // Leading spaces are trimmed, doubled slashes collapse, the backslash counts as a separator
    // and the trailing slash goes, which gives "/tmp/kite/lib".
    HostSystem::setLibraryFolder("  /tmp//kite\\lib/");
    HostSystem::setCachesFolder("/tmp/kite/Caches//");
    {
        TestApplication first;
        EXPECT_EQ(CCApplication::sharedApplication(), &first);
        EXPECT_EQ(first.getResourceRootPath(), "/tmp/kite/lib") << "normalised, without a trailing /";
        EXPECT_EQ(first.getCachePath(), "/tmp/kite/Caches");
        TestApplication second;
        EXPECT_EQ(CCApplication::sharedApplication(), &second) << "a later one takes over";
    }
    // Both objects are gone, second and then first, and the pointer is null again.
    EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
    // The HostSystem overrides are global, so they are reset for later tests.
    HostSystem::reset();
}

TEST(Application, LanguageFromThePreferredLocale) {
    struct Case {
        const char* locale;
        int language;
    };
    // Only the language part of the locale counts: "zh-Hans" and "zh_CN.UTF-8" answer like "zh",
    // but "zhx" does not. Unlisted languages, "" and "C" give 0.
    const Case cases[] = {
        {"zh", 1},    {"zh-Hans", 1}, {"zh_CN.UTF-8", 1}, {"en", 0}, {"fr_FR", 2}, {"it", 3}, {"de", 4},
        {"es", 5},    {"ru", 6},      {"ko", 7},          {"pt", 0}, {"pt_BR", 0}, {"", 0},   {"C", 0},
        {"zhx", 0},
    };
    TestApplication app;
    for (const Case& c : cases) {
        HostSystem::setPreferredLanguage(c.locale);
        EXPECT_EQ(app.getCurrentLanguage(), c.language) << c.locale;
    }
    HostSystem::reset();
}

TEST(Application, PlatformFollowsTheDeviceIdiom) {
    struct Case {
        const char* device;
        TargetPlatform platform;
    };
    const Case cases[] = {{"iphone4", kTargetIphone}, {"iphone5", kTargetIphone},    {"ipad", kTargetIpad},
                          {"ipad-mini", kTargetIpad}, {"ipad-retina", kTargetIpad}};
    TestApplication app;
    for (const Case& c : cases) {
        HostSystem::setDevice(*FindDeviceProfile(c.device));
        EXPECT_EQ(app.getTargetPlatform(), c.platform) << c.device;
    }
    HostSystem::reset();
}

TEST(Application, RunStartsTheFrameLoopOnlyAfterASuccessfulLaunch) {
    // run returns 0 and launches either way, but a display link is added only after a successful
    // launch.
    for (bool result : {false, true}) {
        SCOPED_TRACE(result);
        TestApplication app;
        app.launchResult = result;
        EXPECT_EQ(app.run(), 0);
        EXPECT_TRUE(app.launched);
        EXPECT_EQ(HostRunLoop::main().displayLinkCount(), result ? 1u : 0u);
        // Destroyed so the next round counts display links from zero.
        CCDirectorCaller::destroy();
    }
}

TEST(Application, RootViewControllerIsKept) {
    int controller = 0;
    // Any pointer is kept as given; it is cleared afterwards so later tests start with none.
    CCApplication::setRootViewController(&controller);
    EXPECT_EQ(CCApplication::getRootViewController(), &controller);
    CCApplication::setRootViewController(nullptr);
}

// A bundle and a resource root of their own, and an application over them.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assert in SetUp skips the test if the scratch bundle could not be made.
        ASSERT_FALSE(bundle.path().empty());
        PlatformPaths::SetBundlePath(bundle.path());
        app.setResourceRootPath(root.path());
    }
    // Cleared so later tests do not read this scratch bundle.
    void TearDown() override { PlatformPaths::SetBundlePath(""); }
    std::string Root(const std::string& relative) { return test::ScratchDir::ReadAll(root / relative); }
    bool InRoot(const std::string& relative) {
        struct stat st;
        return ::stat((root / relative).c_str(), &st) == 0;
    }

    test::ScratchDir bundle;
    test::ScratchDir root;
    TestApplication app;
};

TEST_F(ExportTest, FileRows) {
    struct Case {
        const char* name;
        const char* existing;  // in the root before the export, or null
        bool overwrite;
        bool result;
        const char* after;  // in the root after
    };
    bundle.Write("scriptspak/engineconfig.lua", "new");
    const Case cases[] = {
        {"a fresh copy", nullptr, false, true, "new"},
        {"kept with overwrite off", "old", false, true, "old"},
        {"replaced with overwrite on", "old", true, true, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with no scripts folder in the root.
        std::filesystem::remove_all(root / "scriptspak");
        if (c.existing) root.Write("scriptspak/engineconfig.lua", c.existing);
        EXPECT_EQ(app.exportResourceFile("scriptspak/engineconfig.lua", c.overwrite), c.result);
        EXPECT_EQ(Root("scriptspak/engineconfig.lua"), c.after);
        // In every row, the ".export" scratch name must be gone once the call returns.
        EXPECT_FALSE(InRoot("scriptspak/engineconfig.lua.export")) << "no scratch file left";
    }
}

TEST_F(ExportTest, AMissingSourceFailsAndCostsNothing) {
    test::LogCapture cap;
    EXPECT_FALSE(app.exportResourceFile("gone.lua", false));
    EXPECT_TRUE(cap.Contains("gone.lua is not in the bundle"));
    EXPECT_FALSE(InRoot("gone.lua"));

    // With overwrite on and no source, the call fails and the copy in place is untouched. With
    // overwrite off, an existing target counts as success without the bundle being checked.
    root.Write("gone.lua", "the copy in place");
    EXPECT_FALSE(app.exportResourceFile("gone.lua", true));
    EXPECT_EQ(Root("gone.lua"), "the copy in place") << "nothing removed before the source was found";
    EXPECT_TRUE(app.exportResourceFile("gone.lua", false)) << "an existing target is kept regardless";

    EXPECT_FALSE(app.exportResourceDirectory("nowhere", false));
    EXPECT_TRUE(cap.Contains("cannot read the bundle folder"));
}

TEST_F(ExportTest, AFailedCopyIsReported) {
    bundle.Write("data/a.txt", "a");
    // A plain file named "data" keeps the folder from being created.
    root.Write("data", "a file where the folder should be");
    test::LogCapture cap;
    EXPECT_FALSE(app.exportResourceFile("data/a.txt", false));
    EXPECT_TRUE(cap.Contains("cannot create the folder"));
}

TEST_F(ExportTest, AFolderTreeIsRecreated) {
    bundle.Write("ui/a.png", "A");
    bundle.Write("ui/deep/er/b.png", "B");
    bundle.Write("ui/deep/c.png", "C");
    // Overwrite is off, so the copy already in the root stays while the rest of the tree is
    // copied.
    root.Write("ui/deep/c.png", "kept");
    EXPECT_TRUE(app.exportResourceDirectory("ui", false));
    EXPECT_EQ(Root("ui/a.png"), "A");
    EXPECT_EQ(Root("ui/deep/er/b.png"), "B");
    EXPECT_EQ(Root("ui/deep/c.png"), "kept");
}

// Counts the exports that reach the virtual slots and fails the first file.
class FailingFirstFile : public TestApplication {
public:
    // The directory export reaches these virtual overrides for each entry, which lets the test
    // count calls; the first file fails without copying.
    bool exportResourceFile(const std::string& path, bool overwrite) override {
        files.push_back(path);
        if (files.size() == 1) return false;
        return CCApplication::exportResourceFile(path, overwrite);
    }
    bool exportResourceDirectory(const std::string& path, bool overwrite) override {
        folders.push_back(path);
        return CCApplication::exportResourceDirectory(path, overwrite);
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

TEST_F(ExportTest, AFolderStopsExportingAfterTheFirstFailure) {
    for (const char* name : {"ui/a.png", "ui/b.png", "ui/c.png"}) bundle.Write(name, "x");
    FailingFirstFile failing;
    failing.setResourceRootPath(root.path());
    EXPECT_FALSE(failing.exportResourceDirectory("ui", false));
    // The top folder call and the failed first entry make 2, which proves the export stopped
    // there.
    EXPECT_EQ(failing.files.size() + failing.folders.size(), 2u)
        << "the top call and the first entry, which failed; nothing after it";
    ASSERT_FALSE(failing.folders.empty());
    EXPECT_EQ(failing.folders[0], "ui");
}

}  // namespace
}  // namespace kite
