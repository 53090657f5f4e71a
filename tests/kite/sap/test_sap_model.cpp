// The sweep-and-prune set against a brute-force model: random additions,
// moves (small steps and jumps), removals and dumps, with coordinates that
// never tie; after every dump the pairs, the reports and a box query must
// equal what testing every two boxes gives.
//
// Then culling frames as a game scene makes them: 10,000 boxes, most of them
// nodes that pair only with the hundred viewers, all moving every frame
// (some fast, some jumping across the world, some onto whole coordinates so
// that edges touch), or a few moving, or some coming and going; every
// frame's reports must be, in order, what a check of every viewer against
// every box gives. KITE_SAP_SEEDS sets the number of seeded runs (2 by
// default; a soak runs hundreds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>
#include <random>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kite/sap/ArraySAP.h"
#include "tests/kite/sap/sap_recorder.h"

namespace kite {
namespace test {
namespace {

using SweepAndPrune::ArraySAP;
using IdPair = std::pair<int, int>;  // smaller id first

struct Object {
    int id;
    kmAABB box;
    unsigned short group, mask;
};

bool Overlap(const kmAABB& a, const kmAABB& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

IdPair Ordered(int a, int b) { return a < b ? IdPair(a, b) : IdPair(b, a); }

class Model : public ArraySAP::SAPCommonListner {
public:
    explicit Model(unsigned seed) : rng(seed) {
        ids.resize(kMaxIds);
        for (int i = 0; i < kMaxIds; ++i) ids[i] = i;
        sap.SetCommonListner(this);
    }

    void* OnPairCreate(const void* u0, const void* u1) override {
        Report(u0, u1, created);
        return nullptr;
    }
    void OnPairDelete(const void* u0, const void* u1, void*) override { Report(u0, u1, deleted); }

    void Add() {
        Object object{nextId++, RandomBox(), Mask(), Mask()};
        ASSERT_LT(object.id, kMaxIds);
        const unsigned handle = sap.AddObject(&ids[object.id], object.box, object.group, object.mask);
        ASSERT_LT(handle, ArraySAP::kMaxHandles);
        ASSERT_EQ(objects.count(handle), 0u) << "handle " << handle << " handed out twice";
        handleOf[object.id] = handle;
        objects[handle] = object;
    }
    void Remove() {
        auto it = Pick();
        sap.RemoveObject(it->first);
        objects.erase(it);
    }
    void Move() {
        auto it = Pick();
        kmAABB& box = it->second.box;
        if (Uniform(0, 1) < 0.25f) {  // a jump across the world
            box = RandomBox();
        } else {  // a step, passing a few end points
            box = MovedBy(box, Uniform(-30, 30), Uniform(-30, 30), Uniform(-3, 3));
        }
        sap.UpdateObject(it->first, box);
    }

    void DumpAndCheck() {
        created.clear();
        deleted.clear();
        const int count = sap.DumpPairs();

        // Every two boxes, over a flat copy.
        struct Flat {
            float v[6];
            int id;
            unsigned short group, mask;
        };
        std::vector<Flat> flat;
        flat.reserve(objects.size());
        for (const auto& entry : objects) {
            const Object& o = entry.second;
            flat.push_back({{o.box.min.x, o.box.min.y, o.box.min.z, o.box.max.x, o.box.max.y, o.box.max.z},
                            o.id, o.group, o.mask});
        }
        std::set<IdPair> expected;
        const Flat* f = flat.data();
        const size_t n = flat.size();
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                if (f[i].v[0] > f[j].v[3] || f[j].v[0] > f[i].v[3] || f[i].v[1] > f[j].v[4] ||
                    f[j].v[1] > f[i].v[4] || f[i].v[2] > f[j].v[5] || f[j].v[2] > f[i].v[5])
                    continue;
                if ((f[j].group & f[i].mask) && (f[j].mask & f[i].group)) expected.insert(Ordered(f[i].id, f[j].id));
            }
        }

        std::set<IdPair> actual;
        for (const auto& entry : sap.GetPairManager().GetPairs())
            actual.insert(Ordered(Owners::Of(entry.second->m_userData0), Owners::Of(entry.second->m_userData1)));
        EXPECT_EQ(count, static_cast<int>(actual.size()));
        EXPECT_EQ(actual, expected);

        std::set<IdPair> wantCreated, wantDeleted;
        std::set_difference(expected.begin(), expected.end(), reported.begin(), reported.end(),
                            std::inserter(wantCreated, wantCreated.end()));
        std::set_difference(reported.begin(), reported.end(), expected.begin(), expected.end(),
                            std::inserter(wantDeleted, wantDeleted.end()));
        EXPECT_EQ(std::set<IdPair>(created.begin(), created.end()), wantCreated);
        EXPECT_EQ(created.size(), wantCreated.size()) << "a pair was reported twice";
        EXPECT_EQ(std::set<IdPair>(deleted.begin(), deleted.end()), wantDeleted);
        EXPECT_EQ(deleted.size(), wantDeleted.size()) << "a pair was reported twice";
        reported = expected;

        const kmAABB query = RandomBox();
        int found = 0;
        for (const auto& entry : objects)
            if ((entry.second.group & 2) && Overlap(query, entry.second.box)) ++found;
        EXPECT_EQ(sap.QueryObjectsByAABB(query, nullptr, 2), found);
    }

    size_t Size() const { return objects.size(); }
    bool Failed() const { return ::testing::Test::HasFailure(); }

private:
    static constexpr int kMaxIds = 40000;

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    unsigned short Mask() { return static_cast<unsigned short>(std::uniform_int_distribution<int>(1, 3)(rng)); }

    // A coordinate never used before on that axis.
    float Fresh(int axis, float value) {
        for (;;) {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            if (used[axis].insert(bits).second) return value;
            value = std::nextafter(value, 1e9f);
        }
    }
    kmAABB RandomBox() {
        const float x = Uniform(0, 10000), y = Uniform(0, 10000), z = Uniform(0, 100);
        return Made(x, y, z, x + Uniform(20, 400), y + Uniform(20, 400), z + Uniform(5, 60));
    }
    kmAABB MovedBy(const kmAABB& b, float dx, float dy, float dz) {
        return Made(b.min.x + dx, b.min.y + dy, b.min.z + dz, b.max.x + dx, b.max.y + dy, b.max.z + dz);
    }
    kmAABB Made(float x0, float y0, float z0, float x1, float y1, float z1) {
        kmAABB box;
        box.min = {Fresh(0, x0), Fresh(1, y0), Fresh(2, z0)};
        box.max = {Fresh(0, x1), Fresh(1, y1), Fresh(2, z1)};
        return box;
    }
    std::map<unsigned, Object>::iterator Pick() {
        auto it = objects.begin();
        std::advance(it, std::uniform_int_distribution<size_t>(0, objects.size() - 1)(rng));
        return it;
    }
    void Report(const void* u0, const void* u1, std::vector<IdPair>& into) {
        const int a = Owners::Of(u0), b = Owners::Of(u1);
        // The first user data belongs to the lower handle.
        EXPECT_LT(handleOf[a], handleOf[b]);
        into.push_back(Ordered(a, b));
    }

    std::mt19937 rng;
    std::vector<int> ids;
    int nextId = 0;
    ArraySAP sap;
    std::map<unsigned, Object> objects;  // by handle: added and not removed
    std::map<int, unsigned> handleOf;
    std::unordered_set<uint32_t> used[3];
    std::set<IdPair> reported;
    std::vector<IdPair> created, deleted;
};

TEST(SapModel, RandomAgainstBruteForce) {
    Model model(20240611);
    for (int i = 0; i < 2000; ++i) model.Add();
    model.DumpAndCheck();
    std::mt19937 steps(7);
    for (int step = 0; step < 20000 && !model.Failed(); ++step) {
        const int r = std::uniform_int_distribution<int>(0, 99)(steps);
        if (r < 2) {
            SCOPED_TRACE(step);
            model.DumpAndCheck();
        } else if (r < 25 || model.Size() < 2) {
            model.Add();
        } else if (r < 48) {
            model.Remove();
        } else {
            model.Move();
        }
    }
    model.DumpAndCheck();
}

// One seeded run of culling frames.
class Frames : public ArraySAP::SAPCommonListner {
public:
    static constexpr int kBoxes = 10000;
    static constexpr int kViewers = 100;
    static constexpr float kWorld = 10000;

    explicit Frames(unsigned seed) : rng(seed), owners(kBoxes + 1000) {
        sap.SetCommonListner(this);
        for (int i = 0; i < kBoxes; ++i) Add(i < kViewers);
        Dump();
    }

    void* OnPairCreate(const void* u0, const void* u1) override {
        reports.push_back({'+', Key(u0, u1)});
        return nullptr;
    }
    void OnPairDelete(const void* u0, const void* u1, void*) override { reports.push_back({'-', Key(u0, u1)}); }

    // One frame of one of the kinds above (0 all move, 1 a few move, 2 some
    // come and go and a few move, 3 some come and go and all move), then the
    // dump and the check.
    void Frame(int kind) {
        removedNow.clear();
        if (kind == 0) {
            for (auto& entry : live) Move(entry.first, entry.second);
        } else if (kind == 1) {
            for (int i = 0; i < 8; ++i) {
                auto it = Pick();
                Move(it->first, it->second);
            }
        } else {
            ComeAndGo();
            if (kind == 3) {
                for (auto& entry : live) Move(entry.first, entry.second);
            } else {
                for (int i = 0; i < 200; ++i) {
                    auto it = Pick();
                    Move(it->first, it->second);
                }
            }
        }
        Dump();
    }

private:
    struct Live {
        int owner;
        kmAABB box;
        bool viewer;
    };
    using Report = std::pair<char, uint32_t>;

    void ComeAndGo() {
        for (int i = 0; i < 50; ++i) {
            auto it = Pick();
            removedNow.insert(it->first);
            sap.RemoveObject(it->first);
            live.erase(it);
        }
        for (int i = 0; i < 50; ++i) Add(Uniform(0, 1) < 0.01f);
    }
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    uint32_t Key(const void* u0, const void* u1) {
        unsigned h0 = handleOf.at(Owners::Of(u0)), h1 = handleOf.at(Owners::Of(u1));
        EXPECT_LT(h0, h1) << "the first user data belongs to the lower handle";
        return (h0 << 16) | h1;
    }
    // Inside the world, never -0.0 (it encodes below +0.0).
    float Clamp(float v) { return std::min(std::max(v, 0.0f), kWorld); }
    kmAABB Made(float x, float y, float w, float h, bool whole) {
        if (whole) {
            x = std::round(x);
            y = std::round(y);
            w = std::max(1.0f, std::round(w));
            h = std::max(1.0f, std::round(h));
        }
        return Box(Clamp(x), Clamp(y), Clamp(x) + w, Clamp(y) + h, -0.5f, 0.5f);
    }
    kmAABB Anywhere(bool viewer) {
        const float w = viewer ? Uniform(300, 960) : Uniform(8, 64);
        const float h = viewer ? Uniform(200, 640) : Uniform(8, 64);
        return Made(Uniform(0, kWorld), Uniform(0, kWorld), w, h, Uniform(0, 1) < 0.3f);
    }
    void Add(bool viewer) {
        const int owner = nextOwner++;
        ASSERT_LT(owner, static_cast<int>(owners.ids.size()));
        const kmAABB box = Anywhere(viewer);
        const unsigned handle = viewer ? sap.AddObject(owners[owner], box, 2, 3) : sap.AddObject(owners[owner], box, 1, 2);
        ASSERT_LT(handle, ArraySAP::kMaxHandles);
        handleOf[owner] = handle;
        live[handle] = {owner, box, viewer};
    }
    void Move(unsigned handle, Live& l) {
        const float r = Uniform(0, 1);
        const float w = l.box.max.x - l.box.min.x, h = l.box.max.y - l.box.min.y;
        if (r < 0.03f) {
            l.box = Anywhere(l.viewer);  // across the world
        } else {
            const float step = r < 0.15f ? 400.0f : 4.0f;  // fast, or a frame's walk
            l.box = Made(l.box.min.x + Uniform(-step, step), l.box.min.y + Uniform(-step, step), w, h,
                         Uniform(0, 1) < 0.3f);
        }
        sap.UpdateObject(handle, l.box);
    }
    std::map<unsigned, Live>::iterator Pick() {
        auto it = live.begin();
        std::advance(it, std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng));
        return it;
    }

    void Dump() {
        reports.clear();
        sap.DumpPairs();
        // Every viewer against every box.
        std::set<uint32_t> now;
        for (const auto& v : live) {
            if (!v.second.viewer) continue;
            const kmAABB& a = v.second.box;
            for (const auto& o : live) {
                if (o.first == v.first) continue;
                const kmAABB& b = o.second.box;
                if (a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y) {
                    const unsigned lo = std::min(v.first, o.first), hi = std::max(v.first, o.first);
                    now.insert((lo << 16) | hi);
                }
            }
        }
        // The pairs of removed boxes first, then every other change, each
        // in ascending key order.
        std::vector<Report> expected;
        std::vector<Report> changes;
        for (uint32_t key : before) {
            const bool removed = removedNow.count(key >> 16) || removedNow.count(key & 0xFFFF);
            if (removed) expected.push_back({'-', key});
            else if (!now.count(key)) changes.push_back({'-', key});
        }
        for (uint32_t key : now)
            if (!before.count(key)) changes.push_back({'+', key});
        std::sort(changes.begin(), changes.end(),
                  [](const Report& a, const Report& b) { return a.second < b.second; });
        expected.insert(expected.end(), changes.begin(), changes.end());
        EXPECT_EQ(reports, expected);
        EXPECT_EQ(sap.GetPairsSize(), now.size());
        before = now;
    }

    std::mt19937 rng;
    Owners owners;
    int nextOwner = 0;
    ArraySAP sap;
    std::map<unsigned, Live> live;  // by handle
    std::map<int, unsigned> handleOf;
    std::set<unsigned> removedNow;
    std::set<uint32_t> before;
    std::vector<Report> reports;
};

TEST(SapCulling, FramesReportWhatEveryViewerSees) {
    int seeds = 2;
    if (const char* text = std::getenv("KITE_SAP_SEEDS")) seeds = std::max(1, std::atoi(text));
    for (int seed = 0; seed < seeds && !::testing::Test::HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Frames frames(static_cast<unsigned>(9000 + seed));
        std::mt19937 kinds(static_cast<unsigned>(seed));
        for (int frame = 0; frame < 12 && !::testing::Test::HasFailure(); ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // Whole-scene moves most often, as a game scene makes them.
            const int roll = std::uniform_int_distribution<int>(0, 9)(kinds);
            frames.Frame(roll < 6 ? 0 : (roll < 8 ? 1 : 2));
        }
    }
}

// A crowd that moves as a whole while some of it comes and goes, then a
// frame of few moves, in every order: the frames where everything moves
// leave part of the set to be put back in order by the next frame of few,
// and boxes come and go in between.
TEST(SapCulling, CrowdsMovingWhileBoxesComeAndGo) {
    Frames frames(9100);
    const int kinds[] = {3, 1, 3, 2, 1, 0, 2, 2, 3, 0, 1, 3};
    for (int frame = 0; frame < 12 && !::testing::Test::HasFailure(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        frames.Frame(kinds[frame]);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
