// What a rich label's layout costs over creating its pieces, in the same
// run, on the headless context with the client's texture and sprite
// services and the platform's FreeType metrics (so labels render and
// measure as in the client).
//
//   BM_RichLayout         2 KB of mixed Chinese and Latin markup (colours,
//                         bold, links, breaks) in a 300-point label, laid
//                         out from scratch each iteration (clear, parse,
//                         measure character by character, create, place).
//                         The baseline creates the same pieces, as plain
//                         system-font labels of the same text, font, size
//                         and weight, at the places the layout gave them,
//                         without parsing or measuring. Counters, per
//                         layout: ms and base_ms (CPU-clock times), ratio
//                         (ms / base_ms), measure_calls (characters the
//                         metric measured: cache misses), pieces.
//   BM_RichLayoutNoCache  the same with FontSizeUtil's character cache off.
//   BM_RichLabelLong/N    N kB of plain Latin text (one markup segment) in a
//                         label 60 points wide, made and laid out once, then
//                         released. Counters, per character of the text:
//                         ns (the layout, process CPU time), rss_bytes (the process's resident
//                         growth over the layout, the allocator trimmed
//                         before), heap_bytes (the allocator's bytes in use,
//                         the same span), release_ns (letting the label go);
//                         and pieces. Growth in N reads across the three
//                         sizes: per character, a linear label costs the
//                         same at each.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/gl_stage.h"
#include "bench/process_figures.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CharComposition/FontSizeUtil.h"
#include "kite/CCEngineServices.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"

namespace {

using namespace kite;
using extension::CCControlRichLabel;
using Clock = std::chrono::steady_clock;

std::string Markup() {
    const char* const parts[] = {
        ("\xE6\x98\x8E\xE5\xA4\xA9\xE6\x97\xA9\xE4\xB8\x8A\xE5\x9C\xA8\xE5\x9F\x8E\xE9\x97\xA8\xE9\x9B\x86\xE5\x90"
         "\x88 "),
        "<font color='#FFFFD040'>Meet at the north gate at dawn</font>, ",
        "<b>\xE5\xB8\xA6\xE4\xB8\x8A\xE4\xBD\xA0\xE7\x9A\x84\xE5\x89\x91</b> and ",
        "<a href='quest:42'>\xE4\xBB\xBB\xE5\x8A\xA1 quest 42</a> ",
        "<font color='#FF80C0FF' size='14'>the caravan leaves \xE4\xB8\x8D\xE7\xAD\x89\xE4\xBA\xBA</font><br>",
    };
    std::string out;
    for (size_t i = 0; out.size() < 2048; ++i) out += parts[i % (sizeof parts / sizeof *parts)];
    return out;
}

struct Piece {
    std::string text;
    std::string font;
    float size;
    int weight;
    CCPoint at;
};

// The pieces a layout made, as plain labels would need them.
std::vector<Piece> Pieces(CCControlRichLabel* label) {
    std::vector<Piece> out;
    for (unsigned i = 0; i < label->getSubControlCount(); ++i) {
        CCNode* node = label->getSubControlByIndex(i);
        if (CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(node)) {
            out.push_back({ttf->getString(), ttf->getFontName(), ttf->getFontSize(), ttf->getFontWeight(),
                           node->getPosition()});
        } else if (extension::CCControlButton* link = dynamic_cast<extension::CCControlButton*>(node)) {
            CCString* title = link->getTitleForState(extension::CCControlStateNormal);
            out.push_back({title ? title->getCString() : "", link->getTitleTTFForState(extension::CCControlStateNormal),
                           link->getTitleTTFSizeForState(extension::CCControlStateNormal), 0, node->getPosition()});
        }
    }
    return out;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Run(benchmark::State& state, bool cache) {
    bench::PooledDirectorStage stage(960, 640);
    if (!stage.Open(state)) return;
    RegisterTextureServices();
    RegisterSpriteServices();
    FontSizeUtil::setMetric(nullptr);
    FontSizeUtil::setCacheEnabled(cache);
    const std::string markup = Markup();
    CCControlRichLabel* label = CCControlRichLabel::create(CCSize(300, 2000), markup.c_str());
    label->retain();
    label->getRenderSize();
    const std::vector<Piece> pieces = Pieces(label);
    CCNode* holder = CCNode::create();
    holder->retain();

    double ms = 0, baseMs = 0;
    unsigned long measured = 0;
    long layouts = 0;
    for (auto _ : state) {
        const unsigned long before = FontSizeUtil::measureCount();
        const Clock::time_point t0 = Clock::now();
        label->needsLayout();
        benchmark::DoNotOptimize(label->getRenderSize());
        const Clock::time_point t1 = Clock::now();
        holder->removeAllChildren();
        for (const Piece& piece : pieces) {
            CCLabelTTF* plain = CCLabelTTF::create(piece.text.c_str(), piece.font.c_str(), piece.size, piece.weight);
            plain->ignoreAnchorPointForPosition(true);
            plain->setPosition(piece.at);
            holder->addChild(plain);
        }
        const Clock::time_point t2 = Clock::now();
        measured += FontSizeUtil::measureCount() - before;
        ms += Ms(t1 - t0);
        baseMs += Ms(t2 - t1);
        ++layouts;
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
    if (layouts > 0) {
        state.counters["ms"] = ms / double(layouts);
        state.counters["base_ms"] = baseMs / double(layouts);
        state.counters["ratio"] = baseMs > 0 ? ms / baseMs : 0;
        state.counters["measure_calls"] = double(measured) / double(layouts);
        state.counters["pieces"] = double(pieces.size());
    }
    holder->release();
    label->release();
    FontSizeUtil::setCacheEnabled(true);
    CCClearEngineServices();
}

using bench::ProcessCpuNs;
using bench::ResidentBytes;

double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

void BM_RichLabelLong(benchmark::State& state) {
    bench::PooledDirectorStage stage(960, 640);
    if (!stage.Open(state)) return;
    RegisterTextureServices();
    RegisterSpriteServices();
    FontSizeUtil::setMetric(nullptr);
    const size_t bytes = size_t(state.range(0)) * 1000;
    const std::string sentence = "The caravan leaves the north gate at dawn, bring your sword and some bread. ";
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) text.append(sentence, 0, std::min(sentence.size(), bytes - text.size()));
    // Fonts opened and every character measured before the clock starts.
    CCControlRichLabel::create(CCSize(60, 100), sentence.c_str())->getRenderSize();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();

    double ns = 0, rss = 0, heap = 0, releaseNs = 0, pieces = 0;
    long runs = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long rssBefore = ResidentBytes();
        const double heapBefore = HeapBytes();
        const double t0 = ProcessCpuNs();
        CCControlRichLabel* label = CCControlRichLabel::create(CCSize(60, 100), text.c_str());
        label->retain();
        benchmark::DoNotOptimize(label->getRenderSize());
        const double t1 = ProcessCpuNs();
        rss += double(ResidentBytes() - rssBefore);
        heap += HeapBytes() - heapBefore;
        pieces += label->getSubControlCount();
        const double t2 = ProcessCpuNs();
        label->release();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        const double t3 = ProcessCpuNs();
        ns += t1 - t0;
        releaseNs += t3 - t2;
        ++runs;
    }
    if (runs > 0) {
        const double chars = double(text.size()) * double(runs);
        state.counters["ns"] = ns / chars;
        state.counters["rss_bytes"] = rss / chars;
        state.counters["heap_bytes"] = heap / chars;
        state.counters["release_ns"] = releaseNs / chars;
        state.counters["pieces"] = pieces / double(runs);
    }
    CCClearEngineServices();
}
BENCHMARK(BM_RichLabelLong)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RichLayout(benchmark::State& state) { Run(state, true); }
void BM_RichLayoutNoCache(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_RichLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichLayoutNoCache)->Unit(benchmark::kMillisecond);

}  // namespace
