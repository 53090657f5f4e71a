// ArraySAP: a sweep-and-prune set of axis-aligned boxes that keeps the set of
// overlapping pairs up to date as boxes move.
//
// Each axis has one array of end points (every box's minimum and maximum)
// sorted by value, minimums before maximums of the same value:
//
//   x:  [A.min] [B.min] [A.max] [C.min] [B.max] [C.max]
//          ^ box A's min index on x        ^ box B's max index on x
//
// Coordinates are compared as unsigned keys (EncodeFloat) whose order is the
// float order. Boxes that touch overlap: the tie order (a minimum before a
// maximum of the same value) makes the array order say exactly that.
//
// Moves wait, like additions and removals, until the pairs are next needed
// (DumpPairs, or a query). Then:
//   - a few moves are applied one by one: each end point shifts through its
//     array, and every end point of another box it passes starts or ends an
//     overlap on that axis; the pair is made or dropped when the other two
//     axes overlap too. The cost is the number of end points passed.
//   - once the end points passed would cost more than a pass over the
//     arrays (many boxes moving, or boxes jumping across the world), the rest
//     of the moves are applied together: the moved end points are sorted and
//     merged back into the x array in one pass, the moved boxes' pairs that
//     no longer overlap are dropped, and their overlaps are found by pruning
//     along x between the moved boxes and the boxes of the groups they may
//     pair with. The cost is O(N + k) for k moved boxes of N, whatever their
//     speed. The y and z arrays are left out of order then, and sorted afresh
//     from the boxes when moves are next applied one by one.
// Both give the same pairs: those of the boxes that overlap, as a check of
// every two boxes would find them.
//
// DumpPairs applies removals first, then creations, then tells the listener
// which pairs appeared and which disappeared since the last dump, in
// ascending pair-key order (pairs of removed boxes first). A pair that
// appears and disappears between two dumps is never reported.
//
// Limits: handles live below 65536 (pair keys hold them in 16 bits); when
// none is free AddObject refuses with kInvalidHandle. Handles of removed boxes
// are reused, the most recently freed first.
//
// The game scene keeps one set per scene (its camera box and every culled
// node); the world map keeps one for its area-of-interest events. Main thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "kite/kazmath/aabb.h"
#include "kite/sap/PairManager.h"

namespace kite {
namespace SweepAndPrune {

// A key whose unsigned order is the float order: negative floats have every
// bit inverted, others get the sign bit set (-0.0 lands just below +0.0).
uint32_t EncodeFloat(float value);
// The float EncodeFloat was given.
float DecodeFloat(uint32_t key);

struct SAPEndPoint {
    SAPEndPoint() : m_value(0), m_data(0) {}
    SAPEndPoint(uint32_t value, uint32_t handle, bool isMax)
        : m_value(value), m_data((handle & kHandleBits) | (isMax ? 0x80000000u : 0u)) {}

    uint32_t GetHandle() const { return m_data & kHandleBits; }
    bool IsMax() const { return (m_data & 0x80000000u) != 0; }
    // The array order: by value, a minimum before a maximum of the same value.
    uint64_t Key() const { return (uint64_t{m_value} << 1) | (m_data >> 31); }
    bool operator<(const SAPEndPoint& other) const { return Key() < other.Key(); }

    // Handles stay below 65536.
    static constexpr uint32_t kHandleBits = 0x3FFFFFFFu;

    uint32_t m_value;  // the encoded coordinate
    uint32_t m_data;   // handle in the low 30 bits, top bit set for a maximum
};

struct InnerAABB {
    uint32_t GetMin(int axis) const { return m_min[axis]; }
    uint32_t GetMax(int axis) const { return m_max[axis]; }

    uint32_t m_min[3];
    uint32_t m_max[3];
};

struct SAPBox {
    // Where a handle stands; a handle that is not live is refused by
    // UpdateObject and RemoveObject.
    enum State : uint8_t { kFree, kPendingCreation, kLive, kPendingRemoval };

    SAPBox();

    // a's mask meets b's group and b's mask meets a's group.
    static bool CanCollideWith(const SAPBox& a, const SAPBox& b) {
        return (b.m_group & a.m_mask) != 0 && (b.m_mask & a.m_group) != 0;
    }

    uint32_t m_minIndex[3];
    uint32_t m_maxIndex[3];
    uint16_t m_group;
    uint16_t m_mask;
    void* m_userData;
    uint32_t m_handle;
    State m_state;
    // The values of its six end points, kept beside them: overlap tests read
    // one box, not six places in three arrays.
    InnerAABB m_extent;
    // Its entry in the waiting moves, kNoMove when it has none.
    uint32_t m_moveSlot;
    static constexpr uint32_t kNoMove = 0xFFFFFFFFu;
};

struct CreateData {
    uint32_t m_handle;
    kmAABB m_box;
};

struct BPMinPosInfo {
    uint32_t m_value;   // encoded minimum x
    uint32_t m_handle;
};

// A move waiting to be applied: the box's new extents, encoded.
struct PendingMove {
    uint32_t m_handle;  // kDropped once its box was removed
    static constexpr uint32_t kDropped = 0xFFFFFFFFu;
    InnerAABB m_inner;
};

class ArraySAP {
public:
    class SAPCommonListner {
    public:
        virtual ~SAPCommonListner() {}
        // The answer is kept with the pair and given back to OnPairDelete.
        virtual void* OnPairCreate(const void* userData0, const void* userData1) {
            (void)userData0;
            (void)userData1;
            return nullptr;
        }
        virtual void OnPairDelete(const void* userData0, const void* userData1, void* pairData) {
            (void)userData0;
            (void)userData1;
            (void)pairData;
        }
    };

    class SAPQueryListner {
    public:
        virtual ~SAPQueryListner() {}
        // x and y: the query box's minimum corner as the caller gave it
        // (picking tests the found object at that point).
        virtual void OnQueryObject(const void* userData, float x, float y) {
            (void)userData;
            (void)x;
            (void)y;
        }
    };

    static constexpr unsigned int kInvalidHandle = 0xFFFFFFFFu;
    static constexpr unsigned int kMaxHandles = 65536;

    ArraySAP();
    ~ArraySAP();
    ArraySAP(const ArraySAP&) = delete;
    ArraySAP& operator=(const ArraySAP&) = delete;

    // The box joins the pairs at the next DumpPairs. kInvalidHandle (logged)
    // when all 65536 handles are taken.
    unsigned int AddObject(void* userData, const kmAABB& box, unsigned short group, unsigned short mask);
    // A box still waiting for creation is dropped at once and its handle is
    // free again; a live one leaves at the next DumpPairs. A handle that is
    // neither is logged and ignored. Always true.
    bool RemoveObject(unsigned int handle);
    // A box waiting for creation only has its box replaced; a live one's new
    // box waits for the next DumpPairs or query (a second move before then
    // replaces the first). Always true.
    bool UpdateObject(unsigned int handle, const kmAABB& box);
    // Asks for a box's memory ahead of its UpdateObject: a frame's walk over
    // a large group reaches the boxes in no order of theirs, and the box
    // would otherwise be waited on.
    void PrefetchBox(unsigned int handle) const {
        if (handle < m_boxes.size()) __builtin_prefetch(&m_boxes[handle]);
    }
    // Applies removals and creations, reports the changed pairs and answers
    // the number of pairs.
    int DumpPairs();
    void SetCommonListner(SAPCommonListner* listener) { m_pListener = listener; }

    // The boxes (created, pending removals included) whose group meets
    // `groupMask` and that touch `box`; the listener may be null.
    int QueryObjectsByAABB(const kmAABB& box, SAPQueryListner* listener, unsigned short groupMask);
    // The pairs of a handle in ascending key order: one shared list, valid
    // until the next call of this or DumpPairs.
    PairList& QueryObjectAssociatePairs(unsigned int handle);

    // The pairs as of the last DumpPairs or query: moves made since then are
    // not in them yet.
    unsigned int GetPairsSize() const { return m_pairManager.GetPairsSize(); }
    const PairManager& GetPairManager() const { return m_pairManager; }

private:
    unsigned int RequestNewBox();
    void FreeBox(SAPBox& box);
    void BatchCreate();
    void BatchRemove();
    void BoxPruningForBatchCreate();
    void BoxPruningBetweenTwoSet(const std::vector<BPMinPosInfo>& a, const std::vector<BPMinPosInfo>& b);
    void InsertEndPointToArrayBatch(std::vector<SAPEndPoint>& list, int axis);
    void UpdateIndexForEndPointArray(int axis, size_t from);
    // Applies the waiting moves (see the banner). Called before anything
    // reads the arrays or the pairs.
    void ApplyMoves();
    // One box's move, end point by end point; answers the end points passed.
    size_t MoveOneByOne(SAPBox& box, const InnerAABB& inner);
    // The moves from `first` on, together.
    void MoveTogether(size_t first);
    void MergeMovedEndPoints(int axis, size_t first);
    void RebuildStaleAxes();
    void PairMovedBoxes(size_t first);
    // Finds the pairs of the boxes whose handles `chosen` holds with every box.
    void PruneChosenAgainstAll(const Bitset& chosen);
    // Answers the number of end points passed.
    size_t ChangeEndPointValue(SAPBox& box, const InnerAABB& inner, int axis, bool isMax, uint32_t newValue);
    size_t GetPropIndexFromEndPointArray(int axis, size_t index, const SAPEndPoint& moved) const;
    void ShiftOneItemInEndPointArray(int axis, size_t from, size_t to);
    const SAPEndPoint& GetBoxEndPoint(const SAPBox& box, int axis, bool isMax) const;
    // Read for every box a frame moves, several times: inline.
    uint32_t GetBoxEndPointValue(const SAPBox& box, int axis, bool isMax) const {
        return isMax ? box.m_extent.m_max[axis] : box.m_extent.m_min[axis];
    }
    bool Intersect(const SAPBox& a, const SAPBox& b, int axis) const;
    bool Intersect2D(const SAPBox& a, const SAPBox& b, int e, int f) const;
    bool Intersect1D_Min(const InnerAABB& inner, const SAPBox& b, int axis) const;
    static bool IntersectValType(uint32_t aMin, uint32_t aMax, uint32_t bMin, uint32_t bMax) {
        return bMax >= aMin && aMax >= bMin;
    }
    void AddPair(const void* userData0, const void* userData1, unsigned int handle0, unsigned int handle1);
    void RemovePair(const void* userData0, const void* userData1, unsigned int handle0, unsigned int handle1);
    // Thin extents widened, then encoded.
    static InnerAABB EncodeBox(const kmAABB& box);

    PairManager m_pairManager;
    std::set<uint32_t> m_changedPairs;
    // Pairs marked removed since the last dump (an upper bound): while none
    // is, a pair found again needs no mark cleared.
    size_t m_removalsSinceDump = 0;
    std::vector<SAPBox> m_boxes;
    // Each handle's group << 16 | mask, beside its box.
    std::vector<uint32_t> m_kinds;
    std::vector<uint32_t> m_freeHandles;
    std::vector<SAPEndPoint> m_endPoints[3];
    std::map<uint32_t, CreateData> m_pendingCreations;
    std::vector<uint32_t> m_pendingRemovals;
    SAPCommonListner* m_pListener;
    Bitset m_pendingCreationBits;
    // Scratch of BatchRemove and QueryObjectAssociatePairs: handle marks,
    // clear between calls.
    Bitset m_handleMarks;
    // Scratch of DumpPairs and the batches, kept to spare a frame's
    // allocations.
    std::vector<uint32_t> m_keys;
    std::vector<Pair*> m_pairScratch;
    std::vector<SAPEndPoint> m_endPointScratch;
    std::vector<uint32_t> m_positions;
    // The waiting moves, in the order the boxes first moved.
    std::vector<PendingMove> m_moves;
    // Bit 1 << axis set while that axis's array is out of order: a batch of
    // moves keeps only the x array in order, and the others are rebuilt
    // when a lone move next needs them.
    unsigned m_staleAxes = 0;
    // Scratch of MoveTogether: per handle, bit 0 while its minimum and bit 1
    // while its maximum is taken out of the array being merged.
    std::vector<uint8_t> m_movingEnds;
    std::vector<SAPEndPoint> m_movedScratch;
    std::vector<SAPEndPoint> m_mergeScratch;
    // Scratch of PruneChosenAgainstAll: the boxes of one kind, all and
    // chosen, each sorted by minimum x.
    struct Group {
        uint16_t group, mask;
        std::vector<BPMinPosInfo> all, chosen;
    };
    std::vector<Group> m_groups;
};

}  // namespace SweepAndPrune
}  // namespace kite
