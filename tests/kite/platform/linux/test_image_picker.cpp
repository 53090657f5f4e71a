/*
 * Tests the Linux image picker in three parts. One is the rule that fits a picture's size to
 * limits. Another is the JPEG resize, which reads below the game root and writes below either the
 * game root or the temporary root. The third is the pick flow, in which a host photo picker
 * supplies a source file that is stored and announced to a script handler on a later frame. The
 * fixture points the resource service's roots at a scratch folder, can register a root view
 * controller that forwards to a test picker, and records script-engine calls so each test checks
 * what reached the script.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "kite/cocoa/CCString.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/HostPhotoPicker.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/platform/linux/ImagePicker.h"
#include "kite/resource/CCResService.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/picture_files.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::ScriptArg;

using test::PictureSize;
using test::WriteJpeg;

// The root view controller as the engine sees it, showing the given screens.
class ScreensRoot : public RootViewServices {
public:
    // Keeps the screens pointer without owning it; the test that builds the picker keeps it alive
    // for as long as it is registered.
    explicit ScreensRoot(PickerScreens* screens) : m_screens(screens) {}
    bool openPhotoLibrary() override { return m_screens->openPhotoLibrary(); }
    bool openCamera() override { return m_screens->openCamera(); }
    void popUpdateAlert(const char*, const char*, const char*, const char*, const char*) override {}

private:
    // Not owned: the PickerScreens belong to the test that passes them to SetScreens.
    PickerScreens* m_screens;
};

class ImagePickerTest : public ::testing::Test {
protected:
    // Game names resolve below the scratch folder's game, and names starting /%tmp%/ resolve below
    // its tmp, as the resize test checks.
    void SetUp() override {
        ResService::sharedResService()->SetGameRootPath(m_dir / "game");
        ResService::sharedResService()->SetGameTempRootPath(m_dir / "tmp");
    }
    // Clears the application's root view controller first, so it holds no pointer to the
    // ScreensRoot that m_root deletes with the fixture; freeing the picker makes the next Instance
    // start with no stored handler.
    void TearDown() override {
        CCApplication::setRootViewController(nullptr);
        ImagePicker::Free();
    }
    // Registers a root view controller showing `screens`; null registers none.
    void SetScreens(PickerScreens* screens) {
        // The previous ScreensRoot is deleted here, before the new pointer is registered on the
        // next line.
        m_root.reset(screens ? new ScreensRoot(screens) : nullptr);
        // With null screens the application gets a null controller, which the picker reports as
        // unavailable.
        CCApplication::setRootViewController(static_cast<RootViewServices*>(m_root.get()));
    }
    // from and to are resource names, not filesystem paths; the resource service's roots decide
    // where they land.
    bool Resize(const std::string& from, const std::string& to, int maxW, int maxH, int quality) {
        return ImagePicker::ResizeJpegImage(CCString::create(from), CCString::create(to), maxW,
                                            maxH, quality);
    }

    // Removed with the fixture; every path the tests touch sits below it.
    test::ScratchDir m_dir;
    // Records the script calls the picker makes, read back through CallsTo.
    test::ScopedRecordingEngine m_engine{1};
    std::unique_ptr<ScreensRoot> m_root;
};

TEST_F(ImagePickerTest, ResizeFitsTheLongerSideOnly) {
    struct Case {
        int width, height, maxW, maxH, wantW, wantH;
    };
    // Traced on the first case: 2000x1000 is wider than tall, so the width takes 640 and the
    // height scales to 1000*640/2000 = 320, with no check against the height limit.
    const Case cases[] = {
        {2000, 1000, 640, 640, 640, 320},  // landscape: width limit
        {1000, 2000, 640, 480, 240, 480},  // portrait: height limit
        {2000, 1000, 640, 100, 640, 320},  // the other side may exceed its limit
        {1000, 1000, 500, 800, 800, 800},  // square: height limit, even when larger
        {300, 200, 640, 640, 300, 200},    // small enough: own size
        {3, 1000, 640, 480, 1, 480},       // truncated, not rounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.maxW << "x"
                                        << c.maxH);
        int w = 0;
        int h = 0;
        // Sixth case: 3x1000 is portrait, so the height becomes 480 and the width 3*480/1000 =
        // 1.44, kept as 1.
        FitPictureSize(c.width, c.height, c.maxW, c.maxH, &w, &h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.wantW, c.wantH));
    }
}

// big.jpg at 200x100 in 64x64 becomes 64x32, while small.jpg at 30x20 already fits and keeps its
// size; neither out folder exists beforehand.
TEST_F(ImagePickerTest, ResizeWritesTheScaledJpegBelowTheRoots) {
    std::filesystem::create_directories(m_dir / "game");
    WriteJpeg(m_dir / "game/big.jpg", 200, 100);
    WriteJpeg(m_dir / "game/small.jpg", 30, 20);

    // The target's folder is made; temp names go below the temporary root.
    EXPECT_TRUE(Resize("big.jpg", "/%tmp%/out/big.jpg", 64, 64, 75));
    EXPECT_EQ(PictureSize(m_dir / "tmp/out/big.jpg"), std::make_pair(64, 32));
    EXPECT_TRUE(Resize("small.jpg", "out/small.jpg", 64, 64, 75));
    EXPECT_EQ(PictureSize(m_dir / "game/out/small.jpg"), std::make_pair(30, 20));
}

TEST_F(ImagePickerTest, ResizeFailsWithoutPictureOrWritableTarget) {
    std::filesystem::create_directories(m_dir / "game");
    WriteJpeg(m_dir / "game/ok.jpg", 20, 20);
    m_dir.Write("game/empty.jpg", "");
    m_dir.Write("game/corrupt.jpg", "\xff\xd8\xff\xe0 not really a jpeg");
    // A plain file named blocker stands where the target's folder must be made, so writing
    // blocker/out.jpg cannot succeed.
    m_dir.Write("game/blocker", "a file where a folder is needed");

    // Collects the log so the failure reasons can be checked after the calls.
    test::LogCapture cap;
    EXPECT_FALSE(Resize("missing.jpg", "out.jpg", 64, 64, 90));
    EXPECT_FALSE(Resize("empty.jpg", "out.jpg", 64, 64, 90));
    EXPECT_FALSE(Resize("corrupt.jpg", "out.jpg", 64, 64, 90));
    // None of the three failed loads leaves an out.jpg behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "game/out.jpg"));
    EXPECT_TRUE(cap.Contains("cannot load"));
    // The write's failure is reported, not hidden behind a loaded source.
    EXPECT_FALSE(Resize("ok.jpg", "blocker/out.jpg", 64, 64, 90));
    EXPECT_TRUE(cap.Contains("cannot write"));

    // A square source takes the height limit: 100000 x 100000 is refused,
    // not allocated.
    EXPECT_FALSE(Resize("ok.jpg", "huge.jpg", 10, 100000, 90));
    // ok.jpg is 20x20, wider than the width limit of 10, so it does not keep its own size; being
    // square it takes the height limit, 100000.
    EXPECT_TRUE(cap.Contains("would be 100000x100000"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "game/huge.jpg"));
}

TEST_F(ImagePickerTest, PickStoresTheSourceAndReportsItsName) {
    WriteJpeg(m_dir / "source.jpg", 40, 30);
    std::vector<bool> covered;
    // With true the picker covers the game: the callback gets true when the library opens and
    // false once the pick completes during Pump.
    HostPhotoPicker screens(m_dir / "source.jpg", m_dir.path(), true,
                            [&](bool on) { covered.push_back(on); });
    SetScreens(&screens);

    EXPECT_TRUE(ImagePicker::Instance()->OpenPhotoLibrary(7));
    EXPECT_EQ(covered, std::vector<bool>{true});
    EXPECT_TRUE(m_engine->CallsTo("CallFunctionInStackTop").empty());  // not before the frame
    // Pump runs the frame that completes the pick, and its argument becomes the number in the
    // stored file's name.
    screens.Pump(1700000000);

    EXPECT_EQ(covered, (std::vector<bool>{true, false}));
    const auto calls = m_engine->CallsTo("CallFunctionInStackTop");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ImagePicker::OnPickFinish");
    // The format gives one letter per argument: a bool for success, then a string for the stored
    // name.
    EXPECT_EQ(calls[0].format, "bs");
    EXPECT_EQ(calls[0].args, (std::vector<ScriptArg>{ScriptArg::Bool(true),
                                                     ScriptArg::Text("imagepicker_1700000000.jpg")}));
    // The copy is stored in the folder given to HostPhotoPicker, at the source's own 40x30.
    EXPECT_EQ(PictureSize(m_dir / "imagepicker_1700000000.jpg"), std::make_pair(40, 30));
    EXPECT_EQ(ImagePicker::Instance()->scriptHandler(), 7);  // kept for the next pick
    EXPECT_TRUE(m_engine->Balanced()) << m_engine->Problems();
}

TEST_F(ImagePickerTest, TabletPickerDoesNotCoverTheGame) {
    WriteJpeg(m_dir / "source.jpg", 8, 8);
    int coverCalls = 0;
    // With false the game is not covered, so the callback must never run, yet the pick still
    // reaches the script.
    HostPhotoPicker screens(m_dir / "source.jpg", m_dir.path(), false, [&](bool) { ++coverCalls; });
    SetScreens(&screens);
    EXPECT_TRUE(ImagePicker::Instance()->OpenPhotoLibrary(7));
    screens.Pump(5);
    EXPECT_EQ(coverCalls, 0);
    EXPECT_EQ(m_engine->CallsTo("CallFunctionInStackTop").size(), 1u);
}

TEST_F(ImagePickerTest, UnreadableSourceReportsNothingSaved) {
    // An empty source: the pick still completes and reports to the script, but nothing is stored.
    m_dir.Write("source.jpg", "");
    HostPhotoPicker screens(m_dir / "source.jpg", m_dir.path(), true);
    SetScreens(&screens);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ImagePicker::Instance()->OpenPhotoLibrary(7));
    screens.Pump(5);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
    const auto calls = m_engine->CallsTo("CallFunctionInStackTop");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args,
              (std::vector<ScriptArg>{ScriptArg::Bool(false), ScriptArg::Text("")}));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "imagepicker_5.jpg"));
}

TEST_F(ImagePickerTest, UnavailableScreensAnswerNoAndKeepTheHandler) {
    // An empty source path makes both the library and the camera unavailable even with a root view
    // present.
    HostPhotoPicker noSource("", m_dir.path(), true);
    struct Case {
        const char* what;
        PickerScreens* screens;
        bool camera;
        const char* logged;
    };
    const Case cases[] = {
        {"no root view, library", nullptr, false, "photo library unavailable on Linux"},
        {"no root view, camera", nullptr, true, "camera unavailable on Linux"},
        {"no source, library", &noSource, false, "photo library unavailable on Linux"},
        {"no source, camera", &noSource, true, "camera unavailable on Linux"},
    };
    // A new handler per case, so the check after each call proves the given handler was stored
    // even though the open failed.
    int handler = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetScreens(c.screens);
        testing::internal::CaptureStderr();
        ++handler;
        ImagePicker* picker = ImagePicker::Instance();
        EXPECT_FALSE(c.camera ? picker->OpenCamera(handler) : picker->OpenPhotoLibrary(handler));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.logged), std::string::npos);
        EXPECT_EQ(picker->scriptHandler(), handler);
    }
}

TEST_F(ImagePickerTest, ReplacingTheHandlerReleasesTheOldOne) {
    ImagePicker* picker = ImagePicker::Instance();
    // stderr is captured so the opens' log lines stay off the test output.
    testing::internal::CaptureStderr();
    // Opening again with the same 3 releases nothing; only switching to 4 releases 3.
    picker->OpenPhotoLibrary(3);
    picker->OpenPhotoLibrary(3);  // the same handler stays
    picker->OpenCamera(4);
    testing::internal::GetCapturedStderr();
    const auto removed = m_engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].args, std::vector<ScriptArg>{ScriptArg::Int(3)});
    EXPECT_EQ(picker->scriptHandler(), 4);

    // Handler 0 is said, and releases the one stored before.
    testing::internal::CaptureStderr();
    // Zero is refused with false and a log line.
    EXPECT_FALSE(picker->OpenPhotoLibrary(0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no script handler given"), std::string::npos);
    EXPECT_EQ(m_engine->CallsTo("removeScriptHandler").size(), 2u);
    EXPECT_EQ(picker->scriptHandler(), 0);

    // Without a handler a finished pick reaches no script.
    ImagePicker::Free();
    ImagePicker::Instance()->OnPickFinish(true, "x.jpg");
    EXPECT_TRUE(m_engine->CallsTo("CallFunctionInStackTop").empty());
}

}  // namespace
}  // namespace kite
