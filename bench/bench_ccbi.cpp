// The ".ccbi" reader's costs, each against a baseline doing the same work in
// the same run.
//
//   BM_Read1000  a writer-made document of 1,000 nodes (a root and 999
//                children, each with a position, a scale, a rotation and a
//                tag) read with the default loaders, against building the
//                same tree by C++ calls: read_ms, build_ms per tree, ratio
//                (read / build). Both drop their tree after each pass.
//   BM_TimelineLoop  a self-chained 1 s sequence on 100 nodes, each with
//                a position, a rotation and a scale keyframed at 0 s and
//                1 s, run on the engine clock in frames of 1/60 s, against
//                stopping, setting and running the same actions on the same
//                nodes by C++ calls, with a completion step of its own, each
//                loop: us and allocs per loop, base_us and base_allocs,
//                ratio (timeline / calls). Allocations are counted by
//                wrapping the C allocator.
//   BM_Gamma     10^6 unsigned integers decoded by the reader, bit by bit,
//                against a table-driven decoder (a 64-bit window, its
//                trailing zeros and a byte-reversal table), which must give
//                identical results: reader_ms, table_ms per million, ratio
//                (reader / table).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/counting_malloc.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionManager.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "tools/ccbi/ccbi_writer.h"

using namespace kite;
using namespace kite::extension;

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Quiet(int, const char*, void*) {}

struct NodeSpec {
    float x, y, sx, sy, rot;
    int tag;
};

std::vector<NodeSpec> Nodes() {
    std::vector<NodeSpec> nodes;
    for (int i = 0; i < 1000; ++i)
        nodes.push_back({static_cast<float>(i % 480) + 0.25f, static_cast<float>(i % 320) + 0.5f,
                         1.0f + (i % 7) * 0.125f, 1.0f + (i % 5) * 0.25f, static_cast<float>(i % 360), i});
    return nodes;
}

std::string Document(const std::vector<NodeSpec>& nodes) {
    std::string spec;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NodeSpec& n = nodes[i];
        spec += std::string(i == 0 ? "" : "  ") + "node CCNode\n";
        const std::string in = i == 0 ? "  " : "    ";
        spec += in + "prop position position " + std::to_string(n.x) + " " + std::to_string(n.y) + " 0\n";
        spec += in + "prop scalelock scale " + std::to_string(n.sx) + " " + std::to_string(n.sy) + " 0\n";
        spec += in + "prop degrees rotation " + std::to_string(n.rot) + "\n";
        spec += in + "prop integer tag " + std::to_string(n.tag) + "\n";
    }
    std::string doc, error;
    ccbi::WriteDocument(spec, &doc, &error);
    return doc;
}

CCNode* Build(const std::vector<NodeSpec>& nodes) {
    CCNode* root = nullptr;
    for (const NodeSpec& n : nodes) {
        CCNode* node = CCNode::create();
        node->setPosition(CCPoint(n.x, n.y));
        node->setScaleX(n.sx);
        node->setScaleY(n.sy);
        node->setRotation(n.rot);
        node->setTag(n.tag);
        if (root) root->addChild(node);
        else root = node;
    }
    return root;
}

void BM_Read1000(benchmark::State& state) {
    CCSetLogObserver(&Quiet, nullptr);
    CCDirector::sharedDirector();
    const std::vector<NodeSpec> nodes = Nodes();
    const std::string doc = Document(nodes);
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
    library->retain();
    double readMs = 0, buildMs = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        auto* data = new CCData(reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
        auto* reader = new CCBReader(library);
        CCNode* read = reader->readNodeGraphFromData(data, nullptr, CCSize(480, 320));
        if (!read || read->getChildrenCount() != 999) state.SkipWithError("the document did not read");
        reader->release();
        data->release();
        CCPoolManager::sharedPoolManager()->pop();
        const Clock::time_point t1 = Clock::now();
        CCNode* built = Build(nodes);
        benchmark::DoNotOptimize(built);
        CCPoolManager::sharedPoolManager()->pop();
        const Clock::time_point t2 = Clock::now();
        readMs += Ms(t1 - t0);
        buildMs += Ms(t2 - t1);
    }
    library->release();
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["build_ms"] = buildMs / n;
    state.counters["ratio"] = buildMs > 0 ? readMs / buildMs : 0;
    state.counters["doc_bytes"] = static_cast<double>(doc.size());
    CCSetLogObserver(nullptr, nullptr);
}
BENCHMARK(BM_Read1000)->Unit(benchmark::kMillisecond);

// ----- timelines

const int kAnimated = 100;

std::string LoopDocument() {
    std::string spec = "sequence loop duration=1 id=0 chained=0\nautoplay 0\nnode CCNode\n";
    for (int i = 0; i < kAnimated; ++i) {
        const std::string x = std::to_string(i * 4);
        spec += "  node CCNode\n";
        spec += "    animate 0 position position\n      key 0 0 " + x + " 0\n      key 1 0 " + x + " 300\n";
        spec += "    animate 0 rotation degrees\n      key 0 0 0\n      key 1 0 360\n";
        spec += "    animate 0 scale scalelock\n      key 0 0 1 1\n      key 1 0 2 2\n";
        spec += "    prop position position " + x + " 0 0\n    prop degrees rotation 0\n";
        spec += "    prop scalelock scale 1 1 0\n";
    }
    std::string doc, error;
    ccbi::WriteDocument(spec, &doc, &error);
    return doc;
}

class LoopCounter : public CCObject, public CCBAnimationManagerDelegate {
public:
    void onSequenceFinished(const char*) override { ++loops; }
    long loops = 0;
};

// The same work by hand: every loop stops each node's actions, sets the
// first keyframe's values and runs the three actions, and the root waits a
// second before the next loop.
class HandLoop : public CCObject {
public:
    explicit HandLoop(CCNode* root) : m_root(root) {}
    void Start() {
        m_root->stopAllActions();
        int i = 0;
        for (CCObject* o : *m_root->getChildren()) {
            auto* node = static_cast<CCNode*>(o);
            const float x = static_cast<float>(i++ * 4);
            node->stopAllActions();
            node->setPosition(CCPoint(x, 0));
            node->setRotation(0);
            node->setScaleX(1);
            node->setScaleY(1);
            node->runAction(CCMoveTo::create(1, CCPoint(x, 300)));
            node->runAction(CCBRotateTo::create(1, 360));
            node->runAction(CCScaleTo::create(1, 2, 2));
        }
        m_root->runAction(CCSequence::createWithTwoActions(
            CCDelayTime::create(1), CCCallFunc::create(this, callfunc_selector(HandLoop::Done))));
    }
    void Done() {
        ++loops;
        Start();
    }
    long loops = 0;

private:
    CCNode* m_root;
};

void BM_TimelineLoop(benchmark::State& state) {
    CCSetLogObserver(&Quiet, nullptr);
    CCDirector* director = CCDirector::sharedDirector();
    CCScheduler* scheduler = director->getScheduler();
    const std::string doc = LoopDocument();
    CCScene* scene = CCScene::create();
    scene->retain();
    scene->onEnter();
    scene->onEnterTransitionDidFinish();

    auto* data = new CCData(reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
    auto* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
    CCNode* read = reader->readNodeGraphFromData(data, nullptr, CCSize(480, 320));
    if (!read || read->getChildrenCount() != kAnimated) {
        state.SkipWithError("the document did not read");
        return;
    }
    scene->addChild(read);
    auto* counter = new LoopCounter();
    reader->getAnimationManager()->setDelegate(counter);

    CCNode* built = CCNode::create();
    for (int i = 0; i < kAnimated; ++i) built->addChild(CCNode::create());
    scene->addChild(built);
    auto* hand = new HandLoop(built);
    hand->Start();
    CCPoolManager::sharedPoolManager()->pop();

    // One loop of each, from a completion to the next; both run at once, so
    // each frame is counted to whichever side is stepping: the timeline's
    // nodes are paused while the hand loop runs, and the other way round.
    CCActionManager* actions = director->getActionManager();
    auto pause = [&](CCNode* root, bool paused) {
        for (CCNode* n : {root}) {
            if (paused) actions->pauseTarget(n);
            else actions->resumeTarget(n);
            for (CCObject* c : *n->getChildren()) {
                if (paused) actions->pauseTarget(c);
                else actions->resumeTarget(c);
            }
        }
    };
    const float frame = 1.0f / 60;
    Clock::duration timelineTime{}, handTime{};
    long timelineAllocs = 0, handAllocs = 0;
    for (auto _ : state) {
        pause(built, true);
        pause(read, false);
        g_allocations = 0;
        g_counting = true;
        Clock::time_point t0 = Clock::now();
        for (const long start = counter->loops; counter->loops == start;) scheduler->update(frame);
        timelineTime += Clock::now() - t0;
        g_counting = false;
        timelineAllocs += g_allocations.load();
        CCPoolManager::sharedPoolManager()->pop();

        pause(read, true);
        pause(built, false);
        g_allocations = 0;
        g_counting = true;
        t0 = Clock::now();
        for (const long start = hand->loops; hand->loops == start;) scheduler->update(frame);
        handTime += Clock::now() - t0;
        g_counting = false;
        handAllocs += g_allocations.load();
        CCPoolManager::sharedPoolManager()->pop();
    }
    const double n = static_cast<double>(state.iterations());
    const double us = std::chrono::duration<double, std::micro>(timelineTime).count() / n;
    const double baseUs = std::chrono::duration<double, std::micro>(handTime).count() / n;
    state.counters["us"] = us;
    state.counters["base_us"] = baseUs;
    state.counters["ratio"] = baseUs > 0 ? us / baseUs : 0;
    state.counters["allocs"] = static_cast<double>(timelineAllocs) / n;
    state.counters["base_allocs"] = static_cast<double>(handAllocs) / n;

    scene->onExit();
    scene->cleanup();
    scene->release();
    reader->release();
    data->release();
    counter->release();
    hand->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCSetLogObserver(nullptr, nullptr);
}
BENCHMARK(BM_TimelineLoop)->Unit(benchmark::kMillisecond);

// The table-driven decoder: codes start on a byte boundary, so a 64-bit
// little-endian window holds a whole code of a 32-bit value (at most 63
// bits); its trailing zeros are k, and the k payload bits after the 1, taken
// from bit 0 upward, are reversed through a byte table.
struct TableDecoder {
    uint8_t reversed[256];
    TableDecoder() {
        for (int b = 0; b < 256; ++b) {
            int r = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) r |= 1 << (7 - i);
            reversed[b] = static_cast<uint8_t>(r);
        }
    }
    uint64_t Reverse(uint64_t x) const {
        uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r = (r << 8) | reversed[(x >> (8 * i)) & 0xFF];
        return r;
    }
    // The unsigned value at *at (moved past the code); the bytes are padded
    // with 8 zero bytes at the end.
    uint32_t Read(const uint8_t* bytes, size_t* at) const {
        uint64_t word = 0;
        for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[*at + i];
        const int k = __builtin_ctzll(word);
        const uint64_t payload = k == 0 ? 0 : Reverse(word >> (k + 1)) >> (64 - k);
        *at += static_cast<size_t>((2 * k + 1 + 7) / 8);
        return static_cast<uint32_t>(((uint64_t{1} << k) | payload) - 1);
    }
};

void BM_Gamma(benchmark::State& state) {
    CCDirector::sharedDirector();
    std::mt19937 random(121);
    std::vector<uint32_t> values(1000000);
    ccbi::Encoder e;
    for (uint32_t& v : values) {
        v = static_cast<uint32_t>(random()) >> (random() % 32);
        if (v == 0xFFFFFFFFu) v = 7;
        e.Uint(v);
    }
    const std::string bytes = e.bytes() + std::string(8, '\0');
    auto* data = new CCData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const TableDecoder table;
    std::vector<uint32_t> a(values.size()), b(values.size());
    double readerMs = 0, tableMs = 0;
    for (auto _ : state) {
        auto* reader = new CCBReader();
        reader->setData(data);
        const Clock::time_point t0 = Clock::now();
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint32_t>(reader->readInt(false));
        const Clock::time_point t1 = Clock::now();
        size_t at = 0;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        for (size_t i = 0; i < b.size(); ++i) b[i] = table.Read(p, &at);
        const Clock::time_point t2 = Clock::now();
        reader->release();
        if (a != values || b != values) state.SkipWithError("the decoders differ");
        readerMs += Ms(t1 - t0);
        tableMs += Ms(t2 - t1);
    }
    data->release();
    const double n = static_cast<double>(state.iterations());
    state.counters["reader_ms"] = readerMs / n;
    state.counters["table_ms"] = tableMs / n;
    state.counters["ratio"] = tableMs > 0 ? readerMs / tableMs : 0;
}
BENCHMARK(BM_Gamma)->Unit(benchmark::kMillisecond);

}  // namespace
