// bench_editbox: what a paste into an edit box costs before it lands.
//
//   BM_PasteCheck   the change check of a 10,000-character mixed paste
//                   (Latin, Chinese, accents, pairs, keycaps) into a field
//                   limited to 20,000 width units: composed sequences, the
//                   emoji test and the width. Baseline, in the same run: one
//                   loop over the same UTF-16 units doing a plain range test
//                   and sum. Counters: us (check, per paste), base_us
//                   (baseline, per paste), ratio = us / base_us.
//   BM_TypeIntoLongText/N
//                   one character typed (and taken back with a backspace)
//                   into an edit box being edited that holds N bytes of
//                   text, through the host's input as a key arrives, each
//                   keystroke followed by a frame on the headless context;
//                   no limit on the length. Baseline: a frame with nothing
//                   typed. Counters: us_key (the keystroke), us_frame (the
//                   frame after it), base_us (the bare frame), ratio =
//                   (us_key + us_frame) / base_us, read across N.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "extensions/GUI/CCEditBox/EditBoxText.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/EAGLViewInput.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/HostKeyboard.h"
#include "kite/platform/linux/HostSystem.h"
#include "linux/gl/GLContext.h"

namespace {

using Clock = std::chrono::steady_clock;
using kite::Utf16String;

Utf16String MixedPaste() {
    const char* const pieces[] = {"abc", "\xE4\xB8\xAD\xE6\x96\x87", "e\xCC\x81", "\xF0\x90\x8D\x88", "x",
                                  "\xC3\xA9", "Kite ", "1\xE2\x83\xA3"};
    std::string utf8;
    size_t characters = 0;
    for (size_t i = 0; characters < 10000; ++i) {
        const char* piece = pieces[i % (sizeof pieces / sizeof *pieces)];
        utf8 += piece;
        characters += kite::ComposedSequences(kite::Utf8ToUtf16(piece)).size();
    }
    return kite::Utf8ToUtf16(utf8);
}

void BM_PasteCheck(benchmark::State& state) {
    // The keycap pieces would be refused as emoji; keep the paste acceptable
    // so the whole check runs.
    Utf16String paste = MixedPaste();
    for (char16_t& u : paste)
        if (u == 0x20E3) u = 0x0301;
    double us = 0, baseUs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const kite::extension::EditBoxVerdict verdict =
            kite::extension::CheckEditBoxChange(Utf16String(), {0, 0, paste}, 20000, false);
        benchmark::DoNotOptimize(verdict.allowed);
        const auto t1 = Clock::now();
        long sum = 0;
        for (char16_t u : paste) sum += (u >= 0xD800 && u <= 0xDBFF) ? 2 : (u < 0x100 ? 1 : 2);
        benchmark::DoNotOptimize(sum);
        const auto t2 = Clock::now();
        us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        baseUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us"] = us / n;
    state.counters["base_us"] = baseUs / n;
    state.counters["ratio"] = baseUs > 0 ? us / baseUs : 0;
}
BENCHMARK(BM_PasteCheck)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TypeIntoLongText(benchmark::State& state) {
    using namespace kite;
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::string error;
    GLContextConfig config;
    config.width = 960;
    config.height = 640;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    context->MakeCurrent();
    doubles::SetRecording(false);
    const DeviceProfile& profile = *FindDeviceProfile("iphone4");
    HostSystem::setDevice(profile);
    HostKeyboard::shared().reset();
    double now = 100;
    HostKeyboard::shared().setClock([&now] { return now; });
    std::unique_ptr<EAGLViewInput> platform(
        new EAGLViewInput(CCRectMake(0, 0, profile.width, profile.height), profile.scale));
    platform->didMoveToWindow();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    view->setFrameSize(960, 640);
    view->setDesignResolutionSize(960, 640, kResolutionExactFit);
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(view);
    director->setProjection(kCCDirectorProjection2D);
    CCPoolManager::sharedPoolManager()->push();
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    auto frame = [&] {
        now += 1.0 / 60;
        HostInput::pump();
        director->mainLoop();
    };

    extension::CCEditBox* box = extension::CCEditBox::create(CCSize(300, 60), extension::CCScale9Sprite::create());
    scene->addChild(box);
    box->sendActionsForControlEvents(extension::CCControlEventTouchUpInside);
    for (int i = 0; i < 20; ++i) frame();
    std::string text;
    while (text.size() < bytes) text += "Kite flies over the hills. ";
    text.resize(bytes);
    box->setText(text.c_str());
    frame();

    double keyUs = 0, frameUs = 0, baseUs = 0;
    for (auto _ : state) {
        for (bool type : {true, false}) {
            const auto t0 = Clock::now();
            const bool done = type ? HostInput::insertText("a") : HostInput::deleteBackward();
            const auto t1 = Clock::now();
            frame();
            const auto t2 = Clock::now();
            if (!done) state.SkipWithError("the keystroke went nowhere");
            frame();
            const auto t3 = Clock::now();
            keyUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
            frameUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
            baseUs += std::chrono::duration<double, std::micro>(t3 - t2).count();
        }
    }
    if (std::string(box->getText()).size() != bytes) state.SkipWithError("the text changed length");
    const double keys = 2.0 * static_cast<double>(state.iterations());
    state.counters["us_key"] = keyUs / keys;
    state.counters["us_frame"] = frameUs / keys;
    state.counters["base_us"] = baseUs / keys;
    state.counters["ratio"] = baseUs > 0 ? (keyUs + frameUs) / baseUs : 0;

    box->removeFromParent();
    CCPoolManager::sharedPoolManager()->pop();
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    platform.reset();
    HostKeyboard::shared().reset();
    HostSystem::reset();
}
BENCHMARK(BM_TypeIntoLongText)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
