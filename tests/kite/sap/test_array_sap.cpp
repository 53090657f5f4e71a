// The sweep-and-prune set: handles, batch creation, incremental moves, pair
// reports, box queries and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kite/sap/ArraySAP.h"
#include "tests/kite/sap/sap_recorder.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using SweepAndPrune::ArraySAP;
using SweepAndPrune::DecodeFloat;
using SweepAndPrune::EncodeFloat;
using Calls = std::vector<std::string>;

TEST(SapEncodeFloat, KeysFollowTheFloatOrder) {
    const float inf = std::numeric_limits<float>::infinity();
    const float ordered[] = {-inf, -1e30f, -1.5f, -1e-40f, -0.0f, 0.0f, 1e-40f, 1.0f, 1.5f, 1e30f, inf};
    for (size_t i = 0; i + 1 < sizeof ordered / sizeof ordered[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(EncodeFloat(ordered[i]), EncodeFloat(ordered[i + 1]));
        EXPECT_EQ(std::signbit(DecodeFloat(EncodeFloat(ordered[i]))), std::signbit(ordered[i]));
        EXPECT_EQ(DecodeFloat(EncodeFloat(ordered[i])), ordered[i]);
    }
    EXPECT_EQ(EncodeFloat(-0.0f) + 1, EncodeFloat(0.0f));
}

class SapTest : public ::testing::Test {
protected:
    SapTest() { sap.SetCommonListner(&recorder); }
    unsigned Add(int owner, const kmAABB& box, unsigned short group = 0xFFFF, unsigned short mask = 0xFFFF) {
        return sap.AddObject(owners[owner], box, group, mask);
    }
    Calls Dump() {
        sap.DumpPairs();
        return recorder.Take();
    }

    Owners owners{16};
    SapRecorder recorder;
    ArraySAP sap;
};

TEST_F(SapTest, HandlesAreReusedLastInFirstOut) {
    EXPECT_EQ(Add(0, Box(0, 0, 1, 1)), 0u);
    EXPECT_EQ(Add(1, Box(5, 5, 6, 6)), 1u);
    sap.RemoveObject(0);
    EXPECT_EQ(Dump(), Calls{});
    EXPECT_EQ(Add(2, Box(0, 0, 1, 1)), 0u);

    // A box removed before it was ever created frees its handle at once and
    // leaves no trace at the next dump.
    const unsigned pending = Add(3, Box(5, 5, 6, 6));
    EXPECT_EQ(pending, 2u);
    sap.RemoveObject(pending);
    EXPECT_EQ(Add(4, Box(50, 50, 60, 60)), pending);
    EXPECT_EQ(Dump(), Calls{});

    // Two removals in one dump: the later one is handed out first.
    sap.RemoveObject(0);
    sap.RemoveObject(1);
    Dump();
    EXPECT_EQ(Add(5, Box(0, 0, 1, 1)), 1u);
    EXPECT_EQ(Add(6, Box(0, 0, 1, 1)), 0u);
    EXPECT_EQ(Add(7, Box(0, 0, 1, 1)), 3u);
}

TEST_F(SapTest, BatchCreationFindsOverlapsOnAllThreeAxes) {
    struct Case {
        const char* name;
        kmAABB a, b;
        unsigned short groupA, maskA, groupB, maskB;
        bool paired;
    } cases[] = {
        {"overlapping", Box(0, 0, 10, 10), Box(5, 5, 15, 15), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, true},
        {"touching on x", Box(0, 0, 10, 10), Box(10, 5, 20, 15), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, true},
        {"touching on y", Box(0, 0, 10, 10), Box(5, -10, 15, 0), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, true},
        {"apart on x", Box(0, 0, 10, 10), Box(10.5f, 0, 20, 10), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, false},
        {"apart on z only", Box(0, 0, 10, 10, 0, 1), Box(0, 0, 10, 10, 2, 3), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
         false},
        // Flat boxes are a thousandth of a unit deep.
        {"flat within the widening", Box(0, 0, 10, 10, 0, 0), Box(0, 0, 10, 10, 0.0005f, 1), 0xFFFF, 0xFFFF,
         0xFFFF, 0xFFFF, true},
        {"flat beyond the widening", Box(0, 0, 10, 10, 0, 0), Box(0, 0, 10, 10, 0.002f, 1), 0xFFFF, 0xFFFF,
         0xFFFF, 0xFFFF, false},
        {"zero-width x reaching a box", Box(5, 0, 5, 10), Box(5.0005f, 0, 9, 10), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
         true},
        {"node and node", Box(0, 0, 10, 10), Box(5, 5, 15, 15), 1, 2, 1, 2, false},
        {"node and camera", Box(0, 0, 10, 10), Box(5, 5, 15, 15), 1, 2, 2, 1, true},
        {"one-sided masks", Box(0, 0, 10, 10), Box(5, 5, 15, 15), 1, 2, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArraySAP set;
        SapRecorder rec;
        set.SetCommonListner(&rec);
        set.AddObject(owners[0], c.a, c.groupA, c.maskA);
        set.AddObject(owners[1], c.b, c.groupB, c.maskB);
        EXPECT_EQ(set.DumpPairs(), c.paired ? 1 : 0);
        EXPECT_EQ(rec.calls, c.paired ? Calls{"+0,1"} : Calls{});
    }
}

TEST_F(SapTest, CreationsJoinPairsWithOldAndNewBoxes) {
    Add(0, Box(0, 0, 10, 10));
    Add(1, Box(100, 0, 110, 10));
    EXPECT_EQ(Dump(), Calls{});
    Add(2, Box(-5, 0, 105, 10));  // spans both old boxes, starting before them
    Add(3, Box(8, 0, 9, 10));     // starts inside box 0 and inside box 2
    EXPECT_EQ(Dump(), (Calls{"+0,2", "+0,3", "+1,2", "+2,3"}));
    EXPECT_EQ(sap.GetPairsSize(), 4u);
}

TEST_F(SapTest, MovesReportEachChangeOnceInKeyOrder) {
    Add(0, Box(0, 0, 10, 10));
    Add(1, Box(100, 0, 110, 10));
    Add(2, Box(200, 0, 210, 10));
    Dump();

    // Box 2 moves onto boxes 0 and 1; the lower handle's owner comes first.
    sap.UpdateObject(2, Box(5, 0, 105, 10));
    EXPECT_EQ(Dump(), (Calls{"+0,2", "+1,2"}));
    sap.UpdateObject(2, Box(95, 0, 105, 10));
    EXPECT_EQ(Dump(), Calls{"-0,2"});  // and the pair data came back

    // Into an overlap and out again between two dumps: nothing to report.
    sap.UpdateObject(0, Box(100, 0, 110, 10));
    sap.UpdateObject(0, Box(0, 0, 10, 10));
    EXPECT_EQ(Dump(), Calls{});
    // Out of an overlap and back: the pair stays, unreported.
    sap.UpdateObject(2, Box(300, 0, 310, 10));
    sap.UpdateObject(2, Box(95, 0, 105, 10));
    EXPECT_EQ(Dump(), Calls{});
    EXPECT_EQ(sap.GetPairsSize(), 1u);

    // Moving along y and z counts as much as along x.
    sap.UpdateObject(1, Box(100, 20, 110, 30));
    EXPECT_EQ(Dump(), Calls{"-1,2"});
    sap.UpdateObject(1, Box(100, 0, 110, 10, 5, 6));
    sap.UpdateObject(2, Box(95, 0, 105, 10, 5.5f, 9));
    EXPECT_EQ(Dump(), Calls{"+1,2"});
}

TEST_F(SapTest, RemovalReportsOnlyPairsThatWereReported) {
    Add(0, Box(0, 0, 10, 10));
    Add(1, Box(5, 0, 15, 10));
    Add(2, Box(100, 0, 110, 10));
    EXPECT_EQ(Dump(), Calls{"+0,1"});

    sap.UpdateObject(2, Box(8, 0, 12, 10));  // pairs with 0 and 1, unreported
    sap.RemoveObject(2);
    sap.RemoveObject(0);
    EXPECT_EQ(Dump(), Calls{"-0,1"});
    EXPECT_EQ(sap.GetPairsSize(), 0u);

    // The survivor still moves correctly through the shortened arrays.
    Add(3, Box(0, 0, 1, 1));
    EXPECT_EQ(Dump(), Calls{});
    sap.UpdateObject(1, Box(0, 0, 1, 1));
    EXPECT_EQ(Dump(), Calls{"+3,1"});  // handle 0 now belongs to owner 3
}

// Touching boxes overlap, however they came to touch: a move onto an end
// point of the same value pairs whichever end moves, and a pair made by
// touching parts as soon as one box moves off, also when the two were made
// in separate batches (the end point inserted later must not sit on the
// wrong side of its equal). Each case runs in a set of two boxes, where a
// move is merged into the arrays with the batch of the dump, and padded with
// far boxes, where it shifts end point by end point.
TEST_F(SapTest, TouchingBoxesPairHoweverTheyCameToTouch) {
    struct Case {
        const char* name;
        kmAABB a, b;
        bool sameBatch;  // a and b created by one dump
        int moved;       // 0: a, 1: b
        kmAABB moveTo;
        bool pairedBefore, pairedAfter;
    } cases[] = {
        {"minimum left onto a maximum", Box(0, 0, 10, 10), Box(20, 0, 30, 10), true, 1, Box(10, 0, 30, 10), false,
         true},
        {"maximum right onto a minimum", Box(0, 0, 10, 10), Box(20, 0, 30, 10), true, 0, Box(10, 0, 20, 10),
         false, true},
        {"minimum left past a maximum", Box(0, 0, 10, 10), Box(20, 0, 30, 10), true, 1, Box(9, 0, 30, 10), false,
         true},
        {"top down onto a bottom", Box(0, 0, 10, 10), Box(0, 20, 10, 30), true, 1, Box(0, 10, 10, 20), false,
         true},
        {"made touching, minimum moves off", Box(0, 0, 10, 10), Box(10, 0, 20, 10), true, 1,
         Box(10.5f, 0, 20, 10), true, false},
        {"made touching, maximum moves off", Box(0, 0, 10, 10), Box(10, 0, 20, 10), true, 0, Box(0, 0, 9.5f, 10),
         true, false},
        {"made touching apart, minimum moves off", Box(10, 0, 20, 10), Box(0, 0, 10, 10), false, 0,
         Box(11, 0, 21, 10), true, false},
        {"made touching apart, maximum moves off", Box(0, 0, 10, 10), Box(10, 0, 20, 10), false, 0,
         Box(-1, 0, 9, 10), true, false},
    };
    for (bool padded : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (padded ? ", padded" : ""));
            ArraySAP set;
            SapRecorder rec;
            set.SetCommonListner(&rec);
            const unsigned a = set.AddObject(owners[0], c.a, 0xFFFF, 0xFFFF);
            if (!c.sameBatch) set.DumpPairs();
            const unsigned b = set.AddObject(owners[1], c.b, 0xFFFF, 0xFFFF);
            if (padded) {
                for (int i = 0; i < 40; ++i) {
                    const float x = 1000.0f + 20.0f * static_cast<float>(i);
                    set.AddObject(owners[2], Box(x, 0, x + 5, 10), 0xFFFF, 0);
                }
            }
            EXPECT_EQ(set.DumpPairs(), c.pairedBefore ? 1 : 0);
            rec.Take();
            set.UpdateObject(c.moved == 0 ? a : b, c.moveTo);
            EXPECT_EQ(set.DumpPairs(), c.pairedAfter ? 1 : 0);
            if (c.pairedBefore != c.pairedAfter) {
                EXPECT_EQ(rec.Take(), Calls{std::string(c.pairedAfter ? "+" : "-") + "0,1"});
            }
        }
    }
}

// A query applies the moves made so far: a pair it ends is marked to be
// reported at the dump, and a move before the dump that brings the boxes
// together again must take the mark back, whichever way the moves are
// applied (one by one among many resting boxes, or all together).
TEST_F(SapTest, APairEndedByAQueryAndFoundAgainBeforeTheDumpStays) {
    const struct Case {
        const char* name;
        bool padded;      // 40 resting boxes: few moves go one by one
        bool crowdLeaves; // the resting boxes move too as the pair ends
        bool crowdBack;   // ... or as it is found again
    } cases[] = {
        {"one by one", true, false, false},
        {"all together", false, false, false},
        {"leaves alone, back in a crowd", true, false, true},
        {"leaves in a crowd, back alone", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArraySAP set;
        SapRecorder rec;
        set.SetCommonListner(&rec);
        const unsigned a = set.AddObject(owners[0], Box(0, 0, 10, 10), 0xFFFF, 0xFFFF);
        set.AddObject(owners[1], Box(5, 0, 15, 10), 0xFFFF, 0xFFFF);
        std::vector<unsigned> resting;
        for (int i = 0; c.padded && i < 40; ++i) {
            const float x = 1000.0f + 20.0f * static_cast<float>(i);
            resting.push_back(set.AddObject(owners[2], Box(x, 0, x + 5, 10), 0xFFFF, 0));
        }
        EXPECT_EQ(set.DumpPairs(), 1);
        EXPECT_EQ(rec.Take(), Calls{"+0,1"});
        auto stirCrowd = [&](float dx) {
            for (size_t i = 0; i < resting.size(); ++i) {
                const float x = 1000.0f + 20.0f * static_cast<float>(i) + dx;
                set.UpdateObject(resting[i], Box(x, 0, x + 5, 10));
            }
        };

        set.UpdateObject(a, Box(50, 0, 60, 10));
        if (c.crowdLeaves) stirCrowd(1);
        EXPECT_EQ(set.QueryObjectsByAABB(Box(-1, -1, 16, 11), nullptr, 0xFFFF), 1);
        set.UpdateObject(a, Box(2, 0, 12, 10));
        if (c.crowdBack) stirCrowd(2);
        EXPECT_EQ(set.DumpPairs(), 1);
        EXPECT_EQ(rec.Take(), Calls{});
        // And it still ends when the boxes part.
        set.UpdateObject(a, Box(50, 0, 60, 10));
        EXPECT_EQ(set.DumpPairs(), 0);
        EXPECT_EQ(rec.Take(), Calls{"-0,1"});
    }
}

TEST_F(SapTest, UpdateBeforeCreationOnlyReplacesThePendingBox) {
    Add(0, Box(0, 0, 10, 10));
    Add(1, Box(100, 0, 110, 10));
    sap.UpdateObject(1, Box(5, 0, 15, 10));
    EXPECT_EQ(Dump(), Calls{"+0,1"});
}

TEST_F(SapTest, QueryFindsCreatedBoxesTouchingTheBox) {
    struct Found {
        int owner;
        float x, y;
    };
    struct Recorder : ArraySAP::SAPQueryListner {
        void OnQueryObject(const void* userData, float x, float y) override {
            found.push_back({Owners::Of(userData), x, y});
        }
        std::vector<Found> found;
    };

    Add(0, Box(0, 0, 10, 10), 1);
    Add(1, Box(4.1f, -0.3f, 6, 6), 1);
    Add(2, Box(5, 0, 8, 10), 2);   // starts at the query point's x
    Add(3, Box(20, 0, 30, 10), 1);  // off to the side
    Add(4, Box(4, 4, 6, 6, 3, 4), 1);  // above in z
    Dump();
    const kmAABB point = Box(5, 5, 5, 5, 0.5f, 0.5f);

    Recorder rec;
    EXPECT_EQ(sap.QueryObjectsByAABB(point, &rec, 0xFFFF), 3);
    ASSERT_EQ(rec.found.size(), 3u);
    // Boxes starting inside the query come first, then those reaching in.
    EXPECT_EQ(rec.found[0].owner, 2);
    EXPECT_EQ(rec.found[1].owner, 0);
    EXPECT_EQ(rec.found[2].owner, 1);
    // Every find is reported at the query box's own minimum corner.
    for (const Found& f : rec.found) {
        EXPECT_EQ(f.x, 5.0f);
        EXPECT_EQ(f.y, 5.0f);
    }

    EXPECT_EQ(sap.QueryObjectsByAABB(point, nullptr, 0xFFFF), 3);
    EXPECT_EQ(sap.QueryObjectsByAABB(point, nullptr, 2), 1);  // groups only, masks aside
    EXPECT_EQ(sap.QueryObjectsByAABB(Box(-100, -100, 100, 100, -100, 100), nullptr, 0xFFFF), 5);

    // Pending creations are not found yet, pending removals still are.
    Add(5, Box(4, 4, 6, 6));
    sap.RemoveObject(0);
    EXPECT_EQ(sap.QueryObjectsByAABB(point, nullptr, 0xFFFF), 3);
    Dump();
    EXPECT_EQ(sap.QueryObjectsByAABB(point, nullptr, 0xFFFF), 3);  // 1, 2 and 5
}

TEST_F(SapTest, AssociatePairsOfAHandleInKeyOrder) {
    Add(0, Box(0, 0, 10, 10));
    Add(1, Box(50, 0, 60, 10));
    Add(2, Box(5, 0, 55, 10));
    Add(3, Box(6, 0, 7, 10));
    Dump();
    std::vector<std::string> names;
    for (SweepAndPrune::Pair* pair : sap.QueryObjectAssociatePairs(2))
        names.push_back(SapRecorder::Name(pair->m_userData0, pair->m_userData1));
    EXPECT_EQ(names, (Calls{"0,2", "1,2", "2,3"}));
    EXPECT_TRUE(sap.QueryObjectAssociatePairs(ArraySAP::kInvalidHandle).empty());
}

TEST_F(SapTest, HandlesThatAreNotLiveAreRefused) {
    Add(0, Box(0, 0, 10, 10));
    Add(1, Box(5, 0, 15, 10));
    Add(2, Box(100, 0, 110, 10));
    Dump();
    sap.RemoveObject(2);
    Dump();            // handle 2 is free now
    sap.RemoveObject(1);  // handle 1 waits for removal

    const unsigned refused[] = {2, 1, 7, ArraySAP::kInvalidHandle};
    for (unsigned handle : refused) {
        SCOPED_TRACE(handle);
        LogCapture log;
        EXPECT_TRUE(sap.RemoveObject(handle));
        EXPECT_TRUE(sap.UpdateObject(handle, Box(0, 0, 10, 10)));
        EXPECT_TRUE(log.Contains("RemoveObject: handle " + std::to_string(handle) + " is not in the set"));
        EXPECT_TRUE(log.Contains("UpdateObject: handle " + std::to_string(handle) + " is not in the set"));
    }
    EXPECT_EQ(Dump(), Calls{"-0,1"});
    // Each handle went back to the free list once.
    EXPECT_EQ(Add(3, Box(0, 0, 1, 1)), 1u);
    EXPECT_EQ(Add(4, Box(0, 0, 1, 1)), 2u);
    EXPECT_EQ(Add(5, Box(0, 0, 1, 1)), 3u);
    EXPECT_EQ(Dump(), (Calls{"+0,3", "+0,4", "+0,5", "+3,4", "+3,5", "+4,5"}));
}

TEST(SapLimit, HandlesStopAt65536) {
    ArraySAP set;
    int owner = 0;
    for (unsigned i = 0; i < ArraySAP::kMaxHandles; ++i) {
        const float x = static_cast<float>(i) * 2;
        ASSERT_EQ(set.AddObject(&owner, Box(x, 0, x + 1, 1), 1, 1), i);
    }
    EXPECT_EQ(set.DumpPairs(), 0);
    {
        LogCapture log;
        EXPECT_EQ(set.AddObject(&owner, Box(0, 0, 1, 1), 1, 1), ArraySAP::kInvalidHandle);
        EXPECT_TRUE(log.Contains("all 65536 handles are in use"));
        EXPECT_EQ(log.Lines().at(0).level, 1);
    }
    set.RemoveObject(65535);
    set.RemoveObject(7);
    set.DumpPairs();
    EXPECT_EQ(set.AddObject(&owner, Box(13, 0, 14.5f, 1), 1, 1), 7u);  // touches box 6
    EXPECT_EQ(set.AddObject(&owner, Box(0, 0, 1, 1), 1, 1), 65535u);
    EXPECT_EQ(set.DumpPairs(), 2);  // and the other overlaps box 0
}

}  // namespace
}  // namespace test
}  // namespace kite
