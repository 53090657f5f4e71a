// The property sets on a running director: a view of the test's size with a
// 2D projection, the client's resource, texture and sprite services, and a
// scratch loose-file pack under "/ui" holding the pictures the tests name,
// written here with the image codec:
//
//   ui/arrow.png   24 x 16, an arrow pointing right: a white shaft, a yellow
//                  head on the right, a blue mark in the top left corner, so
//                  a flip on either axis shows.
//   ui/frame.png   30 x 30 in thirds: red corners, green edges, a blue
//                  centre, so the nine slices show when stretched.
//
// Frames are stepped by a fake clock; image loads run on workers, so a test
// that needs an image steps frames until it has arrived, bounded in time.
// RunCaseTable runs a table of value cases (property_table.h).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCUIResUser.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "tests/extensions/GUI/GUIProperty/property_table.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test.h"
#include "tests/support/property_checks.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {

struct Rgba {
    uint8_t r, g, b, a;
};

// A w x h picture coloured by `paint(x, y)` (y down), as a PNG in the pack.
inline void WritePicture(const ScratchDir& dir, const std::string& relative, uint32_t w, uint32_t h,
                         const std::function<Rgba(uint32_t, uint32_t)>& paint) {
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const Rgba c = paint(x, y);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(pixels.data(), w, h, true, &png));
    dir.Write(relative, std::string(png.begin(), png.end()));
}

inline void WriteArrow(const ScratchDir& dir) {
    WritePicture(dir, "ui/arrow.png", 24, 16, [](uint32_t x, uint32_t y) -> Rgba {
        if (x < 5 && y < 4) return {0, 0, 255, 255};
        if (x >= 14 && x < 24) {
            const uint32_t reach = 23 - x;  // the head narrows to its tip
            if (y + reach >= 7 && y <= 8 + reach) return {255, 255, 0, 255};
        }
        if (x >= 2 && x < 14 && y >= 6 && y < 10) return {255, 255, 255, 255};
        return {0, 0, 0, 0};
    });
}

inline void WriteFrame(const ScratchDir& dir) {
    WritePicture(dir, "ui/frame.png", 30, 30, [](uint32_t x, uint32_t y) -> Rgba {
        const int edges = (x < 10 || x >= 20) + (y < 10 || y >= 20);
        if (edges == 2) return {255, 0, 0, 255};
        if (edges == 1) return {0, 255, 0, 255};
        return {0, 0, 255, 255};
    });
}

class PropSetsTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_FALSE(dir.path().empty());
        WriteArrow(dir);
        WriteFrame(dir);
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        director = CCDirector::sharedDirector();
        director->setContentScaleFactor(1.0f);
        director->setOpenGLView(new SizedTestView(viewWidth, viewHeight));
        director->setProjection(kCCDirectorProjection2D);
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(dir.path());
        service->AddDevelopFilePack("/ui", "props");
        scene = CCScene::create();
        director->runWithScene(scene);
        Tick();
    }
    void TearDown() override {
        if (director) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
    }

    void Tick() {
        clock.AdvanceMicros(16667);
        director->mainLoop();
    }
    // Frames until `done` holds, bounded.
    bool TickUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Tick();
            if (done()) return true;
        }
        return false;
    }
    // Frames until the node's image has arrived, bounded.
    bool TickUntilLoaded(CCNode* node) {
        CCUIResUser* user = dynamic_cast<CCUIResUser*>(node);
        return user && TickUntil([user] { return user->IsResOk(); });
    }

    // The kind's set, built once per test.
    const extension::PropertySet& SetOf(const std::string& kind) {
        std::unique_ptr<extension::PropertySet>& held = sets[kind];
        if (!held) {
            const PropertyKind* found = FindPropertyKind(kind);
            EXPECT_NE(found, nullptr) << kind;
            held.reset(found ? found->makeSet() : nullptr);
        }
        return *held;
    }
    // A fresh node of the kind as its factory makes it, on the running
    // scene (the scene holds it).
    CCNode* Make(const std::string& kind) {
        const PropertyKind* found = FindPropertyKind(kind);
        if (!found) {
            ADD_FAILURE() << "no kind " << kind;
            return nullptr;
        }
        CCNode* node = found->makeNode();
        if (!node) return nullptr;
        scene->addChild(node);
        node->release();
        return node;
    }

    // The cases of tests/extensions/GUI/data/<file>, each on a fresh node.
    void RunCaseTable(const std::string& file) {
        std::vector<TableCase> cases;
        std::string error;
        ASSERT_TRUE(LoadCases(std::string(KITE_TEST_SOURCE_DIR) + "/extensions/GUI/data/" + file, &cases,
                              &error))
            << error;
        ASSERT_FALSE(cases.empty());
        for (const TableCase& c : cases) {
            SCOPED_TRACE(file + ":" + std::to_string(c.line) + " \"" + c.name + "\"");
            const extension::PropertySet& set = SetOf(c.kind);
            CCNode* node = Make(c.kind);
            ASSERT_NE(node, nullptr);
            for (const auto& text : c.sets) {
                ASSERT_TRUE(set.isPropertyPresent(text.first)) << "no property " << text.first;
                set.setProperty(node, text.first, text.second);
            }
            if (c.untilLoaded) {
                EXPECT_TRUE(TickUntilLoaded(node)) << "the image did not arrive";
            } else {
                for (int i = 0; i < c.frames; ++i) Tick();
            }
            for (const auto& reading : c.readings) {
                ASSERT_TRUE(set.isPropertyPresent(reading.first)) << "no property " << reading.first;
                if (reading.second == "?yes" || reading.second == "?no") {
                    EXPECT_EQ(set.isPropertyDefault(node, reading.first), reading.second == "?yes")
                        << reading.first << " reads \"" << set.getProperty(node, reading.first) << "\"";
                } else {
                    EXPECT_EQ(set.getProperty(node, reading.first), reading.second) << reading.first;
                }
            }
            node->removeFromParent();
        }
    }

    // The view's size; a test that needs another sets it in its constructor.
    float viewWidth = kWidth, viewHeight = kHeight;
    ScratchDir dir;
    FakeClock clock;
    CCDirector* director = nullptr;
    CCScene* scene = nullptr;
    std::map<std::string, std::unique_ptr<extension::PropertySet>> sets;
};

}  // namespace test
}  // namespace kite
