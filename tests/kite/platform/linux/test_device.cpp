/*
 * Tests CCDevice's static queries against device profiles installed with HostSystem::setDevice:
 * screen figures, model, system version, memory, MAC address, device id and wifi state. CCDevice
 * keeps several answers in static stores, so the fixture calls resetForTest and HostSystem::reset
 * before and after each test. Tests that change the profile part-way reset as well. The MAC
 * address comes through a replaceable MacAddressSource, the device id through the file set by
 * setDeviceIdFile, and the resident-memory figure is sampled per frame of the HostRunLoop.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

class DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        HostSystem::reset();
        CCDevice::resetForTest();
    }
    void TearDown() override {
        CCDevice::resetForTest();
        HostSystem::reset();
    }
    static void Use(const char* profile) {
        const DeviceProfile* device = FindDeviceProfile(profile);
        // A fatal assert inside a helper only leaves the helper; the caller goes on.
        ASSERT_NE(device, nullptr) << profile;
        HostSystem::setDevice(*device);
    }
};

TEST_F(DeviceTest, ScreenFiguresPerProfile) {
    struct Case {
        const char* profile;
        int dpi;
        float screenW, screenH;
        float inch;
        float mmW, mmH;
    };
    const Case cases[] = {
        {"iphone4", 326, 960, 640, 3.5f, 74, 49},
        {"iphone5", 326, 1136, 640, 4.0f, 88, 49},
        {"ipad", 132, 1024, 768, 9.7f, 197, 148},
        {"ipad-mini", 132, 1024, 768, 7.9f, 160, 120},
        {"ipad-retina", 264, 2048, 1536, 9.7f, 197, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // Reset per row because the DPI is stored on first use, as DpiIsComputedOnce shows.
        CCDevice::resetForTest();
        Use(c.profile);
        EXPECT_EQ(CCDevice::getDPI(), c.dpi);
        const CCSize screen = CCDevice::getScreenSize();
        EXPECT_EQ(screen.width, c.screenW);
        EXPECT_EQ(screen.height, c.screenH);
        EXPECT_EQ(CCDevice::getScreenInch(), c.inch);
        const CCSize mm = CCDevice::getScreenPhysicsSize();
        EXPECT_EQ(mm.width, c.mmW);
        EXPECT_EQ(mm.height, c.mmH);
    }
}

TEST_F(DeviceTest, SmallTabletModels) {
    for (const char* model : {"iPad2,5", "iPad2,6", "iPad2,7", "iPad2,4", "iPad2,8"}) {
        SCOPED_TRACE(model);
        const DeviceProfile tablet{"t", 768, 1024, 1, kDeviceIdiomPad, model, "6.1"};
        HostSystem::setDevice(tablet);
        // iPad2,5 to iPad2,7 count as the 7.9-inch, 160 mm wide model; iPad2,4 and iPad2,8 count
        // as 9.7-inch and 197 mm.
        const bool small = std::strcmp(model, "iPad2,4") != 0 && std::strcmp(model, "iPad2,8") != 0;
        EXPECT_EQ(CCDevice::getScreenInch(), small ? 7.9f : 9.7f);
        EXPECT_EQ(CCDevice::getScreenPhysicsSize().width, small ? 160.0f : 197.0f);
        EXPECT_STREQ(CCDevice::getDeviceModel(), model);
    }
}

TEST_F(DeviceTest, DpiIsComputedOnce) {
    Use("iphone4");
    EXPECT_EQ(CCDevice::getDPI(), 326);
    Use("ipad");
    // The first answer was stored, so the new profile's 132 is not seen.
    EXPECT_EQ(CCDevice::getDPI(), 326) << "a later screen change has no effect";
}

TEST_F(DeviceTest, SystemVersionText) {
    struct Case {
        const char* version;
        const char* text;
    };
    // Only major.minor counts, printed with six decimals: "6.1.3" gives "6.100000".
    for (const Case& c : {Case{"6.1", "6.100000"}, Case{"7.0", "7.000000"}, Case{"6.1.3", "6.100000"}}) {
        SCOPED_TRACE(c.version);
        const DeviceProfile phone{"p", 320, 480, 2, kDeviceIdiomPhone, "iPhone3,1", c.version};
        HostSystem::setDevice(phone);
        EXPECT_STREQ(CCDevice::getDeviceSystemInfo(), c.text);
    }
    EXPECT_STREQ(CCDevice::getSdkVersion(), "IOS6.1");
}

TEST_F(DeviceTest, MemoryFigures) {
    EXPECT_GT(CCDevice::get_memory_usage(), 0u);
    EXPECT_GT(CCDevice::get_memory_vail(), 0u);
    // The 7 and 9 sentinels show that a failed read leaves both outputs untouched.
    uint64_t read = 7, written = 9;
    EXPECT_FALSE(CCDevice::get_io_bytes(&read, &written));
    EXPECT_EQ(read, 7u);
    EXPECT_EQ(written, 9u);
}

TEST_F(DeviceTest, ResidentMemoryIsReadOnceAFrameOfTheHostLoop) {
    HostRunLoop& loop = HostRunLoop::main();
    loop.setUnpaced(true);
    // The display link gives runOnce a frame, and the memory figure is refreshed once a frame.
    DisplayLink link([] {});
    link.addToRunLoop(loop);
    loop.runOnce();
    const uint64_t before = CCDevice::get_memory_usage();
    // 64 MiB made resident within the frame.
    std::vector<char> block(64u << 20);
    // Writing one byte in every 4096-byte page makes the pages resident; checking against only 32
    // MiB leaves room for other changes.
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = 1;
    EXPECT_EQ(CCDevice::get_memory_usage(), before) << "the frame's figure";
    // getHeapAllocateSize reads the figure directly rather than returning the frame's stored one.
    EXPECT_GT(CCDevice::getHeapAllocateSize(), before + (32u << 20)) << "the raw read sees the growth";
    loop.runOnce();
    EXPECT_GT(CCDevice::get_memory_usage(), before + (32u << 20)) << "the next frame reads again";
    link.invalidate();
    loop.setUnpaced(false);
}

// An interface list the test controls, counting how often it is read.
class FakeInterfaces : public MacAddressSource {
public:
    // Index 0 makes the lookup fail, as the first getMacAddress call shows.
    unsigned index = 0;
    bool readable = true;
    unsigned char address[6] = {0x00, 0x1b, 0xfc, 0xa0, 0x0e, 0x9f};
    int lookups = 0;

    unsigned indexOf(const std::string& name) override {
        ++lookups;
        lastName = name;
        return index;
    }
    bool hardwareAddress(unsigned, unsigned char out[6]) override {
        if (!readable) return false;
        std::memcpy(out, address, 6);
        return true;
    }
    std::string lastName;
};

TEST_F(DeviceTest, MacAddressRetriedAfterFailureAndCachedAfterSuccess) {
    auto owned = std::make_unique<FakeInterfaces>();
    FakeInterfaces* fake = owned.get();
    CCDevice::setMacAddressSource(std::move(owned));
    CCDevice::setMacInterface("eth7");

    testing::internal::CaptureStderr();
    EXPECT_STREQ(CCDevice::getMacAddress(), "") << "no such interface";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: if_nametoindex error/n\ndevice mac too long 0\n");
    fake->index = 3;
    fake->readable = false;
    testing::internal::CaptureStderr();
    EXPECT_STREQ(CCDevice::getMacAddress(), "") << "the list cannot be read";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "device mac too long 0\n");
    fake->readable = true;
    // Printed as the six bytes in uppercase hex with no separators.
    EXPECT_STREQ(CCDevice::getMacAddress(), "001BFCA00E9F");
    // All three calls looked the name up, because both failures stored nothing.
    EXPECT_EQ(fake->lookups, 3) << "each failure left the store empty";
    EXPECT_EQ(fake->lastName, "eth7");

    fake->address[5] = 0x00;
    EXPECT_STREQ(CCDevice::getMacAddress(), "001BFCA00E9F");
    EXPECT_EQ(fake->lookups, 3) << "a stored address is not read again";
}

TEST_F(DeviceTest, DeviceIdIsMadeOnceAndSurvivesTheProcess) {
    test::ScratchDir scratch;
    const std::string file = scratch / "share/kite-device-id";
    CCDevice::setDeviceIdFile(file);
    const std::string first = CCDevice::getOpenUuid();
    // 36 characters, the length of the standard hyphenated UUID text; the file's first line must
    // hold the same text.
    EXPECT_EQ(first.size(), 36u);
    std::string saved;
    std::getline(std::ifstream(file), saved);
    EXPECT_EQ(saved, first);

    // A new process (forgotten stores) reads the same identity back.
    CCDevice::resetForTest();
    CCDevice::setDeviceIdFile(file);
    EXPECT_EQ(CCDevice::getOpenUuid(), first);

    // Another file (another user or device) gets another identity.
    CCDevice::resetForTest();
    CCDevice::setDeviceIdFile(scratch / "other-id");
    EXPECT_NE(CCDevice::getOpenUuid(), first);
}

TEST_F(DeviceTest, WifiOverrideAnswersBothQueries) {
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        CCDevice::setWifiOverride(state);
        // The override answers both queries: 1 means connected with access, 0 means neither.
        EXPECT_EQ(CCDevice::isWifiConnected(), state == 1);
        EXPECT_EQ(CCDevice::isInternetAccess(), state == 1);
    }
}

}  // namespace
}  // namespace kite
