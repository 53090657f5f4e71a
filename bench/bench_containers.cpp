// Costs of the object model and containers against their standard-library
// counterparts: autorelease + drain vs new/delete, the dictionary vs
// std::unordered_map, CCArray::addObject vs std::vector with manual retain,
// and string formatting on the stack path vs the heap path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCString.h"

namespace {

using namespace kite;

// One million objects per iteration; SetItemsProcessed multiplies by it, so 3 iterations report
// 3,000,000 items.
constexpr int kObjects = 1000000;

// The frame's case: everything goes to the bottom pool, which pop drains.
void BM_AutoreleaseAndDrain(benchmark::State& state) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    // The pool is pushed before the loop so the pop inside it puts the drain in the timed region,
    // next to the million autorelease calls.
    manager->push();
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) (new CCObject())->autorelease();
        manager->pop();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_AutoreleaseAndDrain)->Unit(benchmark::kMillisecond);

void BM_NewDelete(benchmark::State& state) {
    // The pointer array is sized once outside the loop, so only the million new and delete calls
    // are timed, not vector growth.
    std::vector<CCObject*> objects(kObjects);
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) objects[i] = new CCObject();
        // Makes the stored pointers observable so the allocations cannot be elided between the two
        // loops.
        benchmark::DoNotOptimize(objects.data());
        for (int i = 0; i < kObjects; ++i) delete objects[i];
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_NewDelete)->Unit(benchmark::kMillisecond);

std::vector<std::string> Keys(int n) {
    std::vector<std::string> keys;
    // Keys are distinct and share a long prefix, e.g. i = 42 gives texture/ui/button_42, so
    // hashing and comparison work on path-like strings.
    for (int i = 0; i < n; ++i) keys.push_back("texture/ui/button_" + std::to_string(i));
    return keys;
}

constexpr int kKeys = 10000;

void BM_DictionaryInsert(benchmark::State& state) {
    const auto keys = Keys(kKeys);
    // One stack value is stored under every key, so the benchmark times key handling, not value
    // allocation.
    CCObject value;
    for (auto _ : state) {
        // A new dictionary each iteration, so inserting into an empty container and its growth are
        // both timed.
        CCDictionary* dict = new CCDictionary();
        for (const std::string& k : keys) dict->setObject(&value, k);
        dict->release();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_DictionaryInsert);

void BM_UnorderedMapInsert(benchmark::State& state) {
    const auto keys = Keys(kKeys);
    CCObject value;
    for (auto _ : state) {
        std::unordered_map<std::string, CCObject*> map;
        for (const std::string& k : keys) {
            // Retained before the insert and released again only when emplace finds the key
            // already present, so each stored entry holds exactly one retain; with distinct keys
            // every emplace inserts.
            value.retain();
            auto [it, inserted] = map.emplace(k, &value);
            if (!inserted) value.release();
        }
        // One release per entry returns the value's count to where the iteration began, since
        // destroying the map releases nothing.
        for (auto& entry : map) entry.second->release();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_UnorderedMapInsert);

void BM_DictionaryLookup(benchmark::State& state) {
    const auto keys = Keys(kKeys);
    CCObject value;
    // Filled once outside the loop, so only the objectForKey calls are timed.
    CCDictionary* dict = new CCDictionary();
    for (const std::string& k : keys) dict->setObject(&value, k);
    for (auto _ : state)
        for (const std::string& k : keys) benchmark::DoNotOptimize(dict->objectForKey(k));
    state.SetItemsProcessed(state.iterations() * kKeys);
    dict->release();
}
BENCHMARK(BM_DictionaryLookup);

void BM_UnorderedMapLookup(benchmark::State& state) {
    const auto keys = Keys(kKeys);
    CCObject value;
    std::unordered_map<std::string, CCObject*> map;
    for (const std::string& k : keys) map.emplace(k, &value);
    for (auto _ : state)
        for (const std::string& k : keys) benchmark::DoNotOptimize(map.find(k)->second);
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_UnorderedMapLookup);

constexpr int kElements = 100000;

void BM_ArrayAddObject(benchmark::State& state) {
    CCObject value;
    for (auto _ : state) {
        CCArray* array = new CCArray();
        // The same object is appended 100,000 times, so the array's growth and per-add work are
        // timed, not distinct elements.
        for (int i = 0; i < kElements; ++i) array->addObject(&value);
        array->release();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_ArrayAddObject);

void BM_VectorPushBackRetain(benchmark::State& state) {
    CCObject value;
    for (auto _ : state) {
        std::vector<CCObject*> vec;
        for (int i = 0; i < kElements; ++i) {
            // A retain per push and a release per element afterwards give the hand-written
            // counterpart of a retaining array, leaving the count unchanged per iteration.
            value.retain();
            vec.push_back(&value);
        }
        for (CCObject* o : vec) o->release();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_VectorPushBackRetain);

// A short text: formatted on the stack.
void BM_FormatShortStackPath(benchmark::State& state) {
    CCString s;
    for (auto _ : state) {
        // One CCString is reused so only the formatting is timed; the result icon_42.png is 11
        // characters.
        s.initWithFormat("%s_%d.png", "icon", 42);
        benchmark::DoNotOptimize(s.getCString());
    }
}
BENCHMARK(BM_FormatShortStackPath);

// The same short text through a 102400-byte heap buffer taken and freed per
// call: what every format would cost without the stack path.
void BM_FormatShortHeapPath(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        char* buffer = static_cast<char*>(std::malloc(CCString::kMaxStringLen));
        std::snprintf(buffer, CCString::kMaxStringLen, "%s_%d.png", "icon", 42);
        text = buffer;
        std::free(buffer);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatShortHeapPath);

// A text too long for the stack buffer: formatted twice, once on the heap.
void BM_FormatLongHeapPath(benchmark::State& state) {
    // 600 characters plus _42 make a 603-character result.
    const std::string part(600, 'x');
    CCString s;
    for (auto _ : state) {
        s.initWithFormat("%s_%d", part.c_str(), 42);
        benchmark::DoNotOptimize(s.getCString());
    }
}
BENCHMARK(BM_FormatLongHeapPath);

// The short factory as callers use it: create, autorelease, drain.
void BM_CreateWithFormatShort(benchmark::State& state) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    manager->push();
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CCString::createWithFormat("%s_%d.png", "icon", 42));
        // Drains every 1024 creations, so the pool never holds more than 1024 strings and the pop
        // cost is spread over them; any remainder is left to purgePoolManager.
        if (++n == 1024) {
            manager->pop();
            n = 0;
        }
    }
    CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_CreateWithFormatShort);

}  // namespace
