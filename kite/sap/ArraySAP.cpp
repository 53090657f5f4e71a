#include "kite/sap/ArraySAP.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kite/platform/CCCommon.h"

namespace kite {
namespace SweepAndPrune {

uint32_t EncodeFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

float DecodeFloat(uint32_t key) {
    const uint32_t bits = (key & 0x80000000u) ? (key & 0x7FFFFFFFu) : ~key;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace {

float Coord(const kmVec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// A box of no extent on an axis would never be passed by another box's end
// points in a well-defined order; it gets a thousandth of a unit.
float WidenedMax(float min, float max) {
    if (std::fabs(max - min) <= 0.000001) return min + 0.001f;
    return max;
}

// The order of end points that moved together: by key, and among equal keys
// by handle, which is one 49-bit number (handles stay below 65536):
//
//   bits 48..17  the encoded coordinate    bit 16  set for a maximum
//   bits 15..0   the handle
//
// A frame's moves are sorted with a radix sort on that number, 11 bits at a
// time from the lowest, skipping the digits all of them share: linear in the
// moves, where a comparison sort is not, and the order is the same. `buffer`
// is scratch of any content.
uint64_t MoveOrder(const SAPEndPoint& point) {
    return (uint64_t{point.m_value} << 17) | (uint64_t{point.IsMax()} << 16) | (point.GetHandle() & 0xFFFFu);
}

void SortMoved(std::vector<SAPEndPoint>& points, std::vector<SAPEndPoint>& buffer) {
    const size_t n = points.size();
    if (n < 64) {
        std::sort(points.begin(), points.end(),
                  [](const SAPEndPoint& a, const SAPEndPoint& b) { return MoveOrder(a) < MoveOrder(b); });
        return;
    }
    constexpr int kBits = 11, kDigits = 5;  // 55 bits cover 49
    constexpr uint64_t kMask = (1u << kBits) - 1;
    static thread_local std::vector<size_t> countsStore;
    countsStore.assign(size_t{kDigits} << kBits, 0);
    size_t* counts = countsStore.data();
    for (const SAPEndPoint& point : points) {
        const uint64_t order = MoveOrder(point);
        for (int digit = 0; digit < kDigits; ++digit)
            ++counts[(size_t(digit) << kBits) + ((order >> (kBits * digit)) & kMask)];
    }
    buffer.resize(n);
    std::vector<SAPEndPoint>* from = &points;
    std::vector<SAPEndPoint>* to = &buffer;
    for (int digit = 0; digit < kDigits; ++digit) {
        size_t* count = counts + (size_t(digit) << kBits);
        if (count[(MoveOrder(points[0]) >> (kBits * digit)) & kMask] == n) continue;
        size_t offset = 0;
        for (size_t b = 0; b <= kMask; ++b) {
            const size_t c = count[b];
            count[b] = offset;
            offset += c;
        }
        for (const SAPEndPoint& point : *from) (*to)[count[(MoveOrder(point) >> (kBits * digit)) & kMask]++] = point;
        std::swap(from, to);
    }
    if (from != &points) points.swap(buffer);
}

}  // namespace

SAPBox::SAPBox()
    : m_minIndex{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      m_maxIndex{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      m_group(0xFFFF),
      m_mask(0xFFFF),
      m_userData(nullptr),
      m_handle(0),
      m_state(kFree),
      m_extent{{0, 0, 0}, {0, 0, 0}},
      m_moveSlot(kNoMove) {}

ArraySAP::ArraySAP()
    : m_pairManager(1024), m_pListener(nullptr), m_pendingCreationBits(kMaxHandles), m_handleMarks(kMaxHandles) {}

ArraySAP::~ArraySAP() {}

InnerAABB ArraySAP::EncodeBox(const kmAABB& box) {
    InnerAABB inner;
    for (int axis = 0; axis < 3; ++axis) {
        const float min = Coord(box.min, axis);
        inner.m_min[axis] = EncodeFloat(min);
        inner.m_max[axis] = EncodeFloat(WidenedMax(min, Coord(box.max, axis)));
    }
    return inner;
}

// ----- handles

unsigned int ArraySAP::RequestNewBox() {
    if (!m_freeHandles.empty()) {
        const uint32_t handle = m_freeHandles.back();
        m_freeHandles.pop_back();
        return handle;
    }
    if (m_boxes.size() >= kMaxHandles) return kInvalidHandle;
    SAPBox box;
    box.m_handle = static_cast<uint32_t>(m_boxes.size());
    m_boxes.push_back(box);
    m_kinds.push_back(0);
    m_movingEnds.push_back(0);
    return box.m_handle;
}

void ArraySAP::FreeBox(SAPBox& box) {
    box.m_state = SAPBox::kFree;
    m_freeHandles.push_back(box.m_handle);
}

unsigned int ArraySAP::AddObject(void* userData, const kmAABB& box, unsigned short group, unsigned short mask) {
    const unsigned int handle = RequestNewBox();
    if (handle == kInvalidHandle) {
        // A 65537th box would share pair keys with another and corrupt both.
        CCLog(kLogError, "ArraySAP::AddObject: all %u handles are in use, box refused", kMaxHandles);
        return kInvalidHandle;
    }
    SAPBox& entry = m_boxes[handle];
    entry.m_userData = userData;
    entry.m_mask = mask;
    entry.m_group = group;
    m_kinds[handle] = (uint32_t{group} << 16) | mask;
    entry.m_state = SAPBox::kPendingCreation;
    m_pendingCreationBits.Set(handle, true);
    m_pendingCreations[handle] = CreateData{handle, box};
    return handle;
}

bool ArraySAP::RemoveObject(unsigned int handle) {
    const SAPBox::State state = handle < m_boxes.size() ? m_boxes[handle].m_state : SAPBox::kFree;
    if (state == SAPBox::kPendingCreation) {
        m_pendingCreations.erase(handle);
        m_pendingCreationBits.Set(handle, false);
        FreeBox(m_boxes[handle]);
    } else if (state == SAPBox::kLive) {
        SAPBox& box = m_boxes[handle];
        // Its pairs go with it at the next dump, whatever the move would
        // have made of them: a move of a leaving box is dropped.
        if (box.m_moveSlot != SAPBox::kNoMove) {
            m_moves[box.m_moveSlot].m_handle = PendingMove::kDropped;
            box.m_moveSlot = SAPBox::kNoMove;
        }
        box.m_state = SAPBox::kPendingRemoval;
        m_pendingRemovals.push_back(handle);
    } else {
        CCLog(kLogError, "ArraySAP::RemoveObject: handle %u is not in the set", handle);
    }
    return true;
}

bool ArraySAP::UpdateObject(unsigned int handle, const kmAABB& box) {
    const SAPBox::State state = handle < m_boxes.size() ? m_boxes[handle].m_state : SAPBox::kFree;
    if (state == SAPBox::kPendingCreation) {
        m_pendingCreations[handle].m_box = box;
        return true;
    }
    if (state != SAPBox::kLive) {
        CCLog(kLogError, "ArraySAP::UpdateObject: handle %u is not in the set", handle);
        return true;
    }
    const InnerAABB inner = EncodeBox(box);
    SAPBox& entry = m_boxes[handle];
    if (entry.m_moveSlot != SAPBox::kNoMove) {
        m_moves[entry.m_moveSlot].m_inner = inner;
        return true;
    }
    // A node sends its box again whenever it is redrawn dirty; a box that
    // stays put costs nothing.
    bool same = true;
    for (int axis = 0; axis < 3 && same; ++axis)
        same = GetBoxEndPointValue(entry, axis, false) == inner.GetMin(axis) &&
               GetBoxEndPointValue(entry, axis, true) == inner.GetMax(axis);
    if (same) return true;
    entry.m_moveSlot = static_cast<uint32_t>(m_moves.size());
    m_moves.push_back(PendingMove{handle, inner});
    return true;
}

// ----- moves

void ArraySAP::ApplyMoves() {
    if (m_moves.empty()) return;
    // One by one while that costs less than a pass over the arrays: a moved
    // end point passes, on average, fewer end points than there are.
    const size_t budget = m_endPoints[0].size() + m_endPoints[1].size() + m_endPoints[2].size();
    size_t next = 0;
    // Many boxes moving at once would pass the budget in any case.
    if (m_moves.size() * 16 <= m_boxes.size()) {
        // A lone move walks all three arrays.
        RebuildStaleAxes();
        size_t passed = 0;
        for (; next < m_moves.size() && passed < budget; ++next) {
            const PendingMove& move = m_moves[next];
            if (move.m_handle == PendingMove::kDropped) continue;
            SAPBox& box = m_boxes[move.m_handle];
            box.m_moveSlot = SAPBox::kNoMove;
            passed += MoveOneByOne(box, move.m_inner);
        }
    }
    if (next < m_moves.size()) MoveTogether(next);
    m_moves.clear();
}

size_t ArraySAP::MoveOneByOne(SAPBox& box, const InnerAABB& inner) {
    size_t passed = 0;
    for (int axis = 0; axis < 3; ++axis) {
        passed += ChangeEndPointValue(box, inner, axis, false, inner.GetMin(axis));
        passed += ChangeEndPointValue(box, inner, axis, true, inner.GetMax(axis));
    }
    return passed;
}

void ArraySAP::MoveTogether(size_t first) {
    // Only the x array serves the pruning that pairs the moved boxes; the
    // other two wait, out of order, until a lone move walks them.
    MergeMovedEndPoints(0, first);
    m_staleAxes = 0x6;
    for (size_t i = first; i < m_moves.size(); ++i)
        if (m_moves[i].m_handle != PendingMove::kDropped) m_boxes[m_moves[i].m_handle].m_extent = m_moves[i].m_inner;
    PairMovedBoxes(first);
    for (size_t i = first; i < m_moves.size(); ++i)
        if (m_moves[i].m_handle != PendingMove::kDropped) m_boxes[m_moves[i].m_handle].m_moveSlot = SAPBox::kNoMove;
}

// The moved end points are marked where they stand, sorted by their new keys
// and merged with the others back into the span of the array that changes:
//
//   before   [a] [b] [M1 old] [c] [d] [M2 old] [e] [f]
//   after    [a] [b] [c] [M2 new] [d] [M1 new] [e] [f]
//                 lo ^                    hi ^
//
// Every end point left of the lowest old position and left of where the
// smallest new key lands keeps its place, and so does every one right of the
// highest; only the span between is rewritten and renumbered.
void ArraySAP::MergeMovedEndPoints(int axis, size_t first) {
    std::vector<SAPEndPoint>& points = m_endPoints[axis];
    m_movedScratch.clear();
    size_t lo = points.size(), hi = 0;
    // The old end points are told by their handles' marks, a byte each, not
    // by a bit in the end points: marking those would touch the array at
    // every moved box's place, one cache miss each in a crowd.
    for (size_t i = first; i < m_moves.size(); ++i) {
        const PendingMove& move = m_moves[i];
        if (move.m_handle == PendingMove::kDropped) continue;
        const SAPBox& box = m_boxes[move.m_handle];
        for (int kind = 0; kind < 2; ++kind) {
            const bool isMax = kind == 1;
            const uint32_t value = isMax ? move.m_inner.GetMax(axis) : move.m_inner.GetMin(axis);
            if (GetBoxEndPointValue(box, axis, isMax) == value) continue;
            const size_t pos = isMax ? box.m_maxIndex[axis] : box.m_minIndex[axis];
            m_movedScratch.emplace_back(value, move.m_handle, isMax);
            m_movingEnds[move.m_handle] |= isMax ? 2 : 1;
            lo = std::min(lo, pos);
            hi = std::max(hi, pos);
        }
    }
    if (m_movedScratch.empty()) return;
    SortMoved(m_movedScratch, m_mergeScratch);
    // Where the smallest and the largest new keys land among the old keys
    // (the array still holds the old ones, so it is still sorted).
    const size_t first_at =
        std::lower_bound(points.begin(), points.end(), m_movedScratch.front()) - points.begin();
    const size_t last_at = std::lower_bound(points.begin(), points.end(), m_movedScratch.back()) - points.begin();
    lo = std::min(lo, first_at);
    hi = std::max(hi, std::min(last_at, points.size() - 1));

    m_mergeScratch.clear();
    size_t m = 0;
    for (size_t pos = lo; pos <= hi; ++pos) {
        const SAPEndPoint& point = points[pos];
        if (m_movingEnds[point.GetHandle()] & (point.IsMax() ? 2 : 1)) continue;
        // A moved end point goes before staying ones of the same key, as a
        // lone move would.
        while (m < m_movedScratch.size() && m_movedScratch[m].Key() <= point.Key())
            m_mergeScratch.push_back(m_movedScratch[m++]);
        m_mergeScratch.push_back(point);
    }
    m_mergeScratch.insert(m_mergeScratch.end(), m_movedScratch.begin() + static_cast<std::ptrdiff_t>(m),
                          m_movedScratch.end());
    std::copy(m_mergeScratch.begin(), m_mergeScratch.end(), points.begin() + static_cast<std::ptrdiff_t>(lo));
    for (size_t pos = lo; pos <= hi; ++pos) {
        const SAPEndPoint& point = points[pos];
        SAPBox& box = m_boxes[point.GetHandle()];
        (point.IsMax() ? box.m_maxIndex : box.m_minIndex)[axis] = static_cast<uint32_t>(pos);
    }
    for (const SAPEndPoint& point : m_movedScratch) m_movingEnds[point.GetHandle()] = 0;
}

// The end points of the boxes in the arrays (live ones and those waiting for
// removal), sorted afresh from the boxes' extents on every axis that a batch
// of moves left out of order. The order among end points of one key may
// differ from the one the moves would have left, which no pair depends on:
// only a minimum passing a maximum, or back, starts or ends an overlap.
void ArraySAP::RebuildStaleAxes() {
    if (m_staleAxes == 0) return;
    for (int axis = 0; axis < 3; ++axis) {
        if ((m_staleAxes & (1u << axis)) == 0) continue;
        std::vector<SAPEndPoint>& points = m_endPoints[axis];
        points.clear();
        for (const SAPBox& box : m_boxes) {
            if (box.m_state != SAPBox::kLive && box.m_state != SAPBox::kPendingRemoval) continue;
            points.emplace_back(box.m_extent.m_min[axis], box.m_handle, false);
            points.emplace_back(box.m_extent.m_max[axis], box.m_handle, true);
        }
        SortMoved(points, m_mergeScratch);
        UpdateIndexForEndPointArray(axis, 0);
    }
    m_staleAxes = 0;
}

// The moved boxes' pairs that no longer overlap are dropped; then every
// overlap of a moved box is found by pruning it against the boxes it may
// pair with (PruneChosenAgainstAll).
void ArraySAP::PairMovedBoxes(size_t first) {
    for (size_t i = first; i < m_moves.size(); ++i)
        if (m_moves[i].m_handle != PendingMove::kDropped) m_handleMarks.Set(m_moves[i].m_handle, true);
    // Read by key, in handle order: the pairs themselves are only touched
    // for those that end.
    const OrderedPairs& pairs = m_pairManager.FindAssociateKeys(m_handleMarks);
    m_keys.clear();
    for (const auto& entry : pairs) {
        const unsigned int h0 = entry.first >> 16, h1 = entry.first & 0xFFFFu;
        const SAPBox& a = m_boxes[h0];
        const SAPBox& b = m_boxes[h1];
        if (!Intersect(a, b, 0) || !Intersect(a, b, 1) || !Intersect(a, b, 2)) m_keys.push_back(entry.first);
    }
    // The pairs dropped here do not overlap, so the pruning below cannot
    // find them again: it need not look for their marks.
    const size_t earlier = m_removalsSinceDump;
    for (uint32_t key : m_keys) RemovePair(nullptr, nullptr, key >> 16, key & 0xFFFFu);
    m_keys.clear();
    const size_t dropped = m_removalsSinceDump - earlier;
    m_removalsSinceDump = earlier;
    PruneChosenAgainstAll(m_handleMarks);
    m_removalsSinceDump += dropped;
    for (size_t i = first; i < m_moves.size(); ++i)
        if (m_moves[i].m_handle != PendingMove::kDropped) m_handleMarks.Set(m_moves[i].m_handle, false);
}

// Every overlap of a chosen box (moved, or new) is found by pruning along x,
// group by group: the chosen boxes of one (group, mask) against all boxes of
// each (group, mask) they may pair with, both ways, so that a pair is found
// whichever box starts first. A game scene's nodes never pair with each
// other, only with its camera: the nodes are pruned against the one camera
// box, not against each other (which, for thousands of nodes in a few
// screens, would be a scan of every node's neighbours along x).
void ArraySAP::PruneChosenAgainstAll(const Bitset& chosen) {
    // Beyond this many kinds of boxes, one list of all, each pair's groups
    // tested as it is found.
    const size_t kMaxGroups = 8;
    for (Group& g : m_groups) {
        g.all.clear();
        g.chosen.clear();
    }
    bool mixed = false;
    size_t last = 0;
    // The kinds are read from their own array: a pass in x order reads the
    // boxes in no order, and a box's whole record would cost a cache miss
    // each once there are tens of thousands.
    for (const SAPEndPoint& point : m_endPoints[0]) {
        if (point.IsMax()) continue;
        const uint32_t kind = m_kinds[point.GetHandle()];
        const uint16_t group = static_cast<uint16_t>(kind >> 16), mask = static_cast<uint16_t>(kind);
        size_t g = last;
        if (g >= m_groups.size() || m_groups[g].group != group || m_groups[g].mask != mask) {
            g = 0;
            while (g < m_groups.size() && (m_groups[g].group != group || m_groups[g].mask != mask)) ++g;
            if (g == m_groups.size()) {
                // A kind not met in this pass yet may take the place of one
                // that no box has any more.
                g = 0;
                while (g < m_groups.size() && !m_groups[g].all.empty()) ++g;
                if (g == m_groups.size() && m_groups.size() < kMaxGroups) m_groups.emplace_back();
                if (g == m_groups.size()) {
                    // Too many kinds: start again with one list.
                    mixed = true;
                    break;
                }
                m_groups[g].group = group;
                m_groups[g].mask = mask;
            }
            last = g;
        }
        const BPMinPosInfo info{point.m_value, point.GetHandle()};
        m_groups[g].all.push_back(info);
        if (chosen.Test(info.m_handle)) m_groups[g].chosen.push_back(info);
    }
    if (mixed) {
        m_groups.resize(1);
        Group& all = m_groups[0];
        all.all.clear();
        all.chosen.clear();
        for (const SAPEndPoint& point : m_endPoints[0]) {
            if (point.IsMax()) continue;
            const BPMinPosInfo info{point.m_value, point.GetHandle()};
            all.all.push_back(info);
            if (chosen.Test(info.m_handle)) all.chosen.push_back(info);
        }
    }
    for (const Group& a : m_groups) {
        if (a.chosen.empty()) continue;
        for (const Group& b : m_groups) {
            if (b.all.empty()) continue;
            if (!mixed && ((b.group & a.mask) == 0 || (b.mask & a.group) == 0)) continue;
            BoxPruningBetweenTwoSet(a.chosen, b.all);
            BoxPruningBetweenTwoSet(b.all, a.chosen);
        }
    }
}

// ----- end points

const SAPEndPoint& ArraySAP::GetBoxEndPoint(const SAPBox& box, int axis, bool isMax) const {
    return m_endPoints[axis][isMax ? box.m_maxIndex[axis] : box.m_minIndex[axis]];
}

bool ArraySAP::Intersect(const SAPBox& a, const SAPBox& b, int axis) const {
    return GetBoxEndPointValue(b, axis, true) >= GetBoxEndPointValue(a, axis, false) &&
           GetBoxEndPointValue(a, axis, true) >= GetBoxEndPointValue(b, axis, false);
}

bool ArraySAP::Intersect2D(const SAPBox& a, const SAPBox& b, int e, int f) const {
    return Intersect(a, b, e) && Intersect(a, b, f);
}

bool ArraySAP::Intersect1D_Min(const InnerAABB& inner, const SAPBox& b, int axis) const {
    return GetBoxEndPointValue(b, axis, true) >= inner.GetMin(axis);
}

void ArraySAP::UpdateIndexForEndPointArray(int axis, size_t from) {
    std::vector<SAPEndPoint>& points = m_endPoints[axis];
    for (size_t pos = from; pos < points.size(); ++pos) {
        const SAPEndPoint& point = points[pos];
        SAPBox& box = m_boxes[point.GetHandle()];
        (point.IsMax() ? box.m_maxIndex : box.m_minIndex)[axis] = static_cast<uint32_t>(pos);
    }
}

// The lower bound of the new value, found while the end point at `index`
// still holds its old value, less one when it lies above: the end point lands
// before every other end point of the new value. Walked from `index` rather
// than searched, since a box moves a little between frames: the cost is the
// number of end points passed.
size_t ArraySAP::GetPropIndexFromEndPointArray(int axis, size_t index, const SAPEndPoint& moved) const {
    const std::vector<SAPEndPoint>& points = m_endPoints[axis];
    const uint64_t key = moved.Key();
    if (key < points[index].Key()) {
        size_t p = index;
        while (p > 0 && points[p - 1].Key() >= key) --p;
        return p;
    }
    size_t p = index + 1;
    while (p < points.size() && points[p].Key() < key) ++p;
    return p - 1;
}

void ArraySAP::ShiftOneItemInEndPointArray(int axis, size_t from, size_t to) {
    std::vector<SAPEndPoint>& points = m_endPoints[axis];
    const SAPEndPoint moving = points[from];
    if (to < from) {
        std::copy_backward(points.begin() + to, points.begin() + from, points.begin() + from + 1);
    } else {
        std::copy(points.begin() + from + 1, points.begin() + to + 1, points.begin() + from);
    }
    points[to] = moving;
    const size_t low = std::min(from, to), high = std::max(from, to);
    for (size_t pos = low; pos <= high; ++pos) {
        const SAPEndPoint& point = points[pos];
        SAPBox& box = m_boxes[point.GetHandle()];
        (point.IsMax() ? box.m_maxIndex : box.m_minIndex)[axis] = static_cast<uint32_t>(pos);
    }
}

size_t ArraySAP::ChangeEndPointValue(SAPBox& box, const InnerAABB& inner, int axis, bool isMax,
                                     uint32_t newValue) {
    std::vector<SAPEndPoint>& points = m_endPoints[axis];
    const size_t i = isMax ? box.m_maxIndex[axis] : box.m_minIndex[axis];
    const uint32_t old = points[i].m_value;
    if (newValue == old) return 0;
    // Found while the end point still holds the old value. Its kind is part
    // of the key, so the end points of other boxes it passes are exactly
    // those whose overlap with it on this axis begins or ends: a minimum
    // moving onto a maximum of its value passes it (touching boxes overlap),
    // a maximum moving onto a minimum of its value passes it too.
    const size_t target = GetPropIndexFromEndPointArray(axis, i, SAPEndPoint(newValue, box.m_handle, isMax));
    points[i].m_value = newValue;
    (isMax ? box.m_extent.m_max : box.m_extent.m_min)[axis] = newValue;
    if (target == i) return 0;

    // A minimum moving down or a maximum moving up widens the box on this
    // axis: the end points it passes start overlaps. The other way they end.
    const bool adding = isMax ? newValue > old : newValue < old;
    ShiftOneItemInEndPointArray(axis, i, target);

    const int e = (1 << axis) & 3;
    const int f = (1 << e) & 3;
    const size_t first = newValue < old ? target + 1 : i;
    const size_t last = newValue < old ? i : target - 1;  // inclusive
    for (size_t n = 0; n <= last - first; ++n) {
        const size_t pos = newValue < old ? last - n : first + n;
        const SAPEndPoint passed = points[pos];
        if (passed.IsMax() == isMax) continue;  // a minimum only meets maxima and back
        const SAPBox& other = m_boxes[passed.GetHandle()];
        if (&other == &box || !SAPBox::CanCollideWith(box, other)) continue;
        if (adding) {
            if (Intersect2D(box, other, e, f) && Intersect1D_Min(inner, other, axis))
                AddPair(box.m_userData, other.m_userData, box.m_handle, other.m_handle);
        } else if (Intersect2D(box, other, e, f)) {
            RemovePair(box.m_userData, other.m_userData, box.m_handle, other.m_handle);
        }
    }
    return last - first + 1;
}

// Inserting the new end points one by one at the lower bound of their key
// would put each before every equal end point already there, earlier new
// ones included. This merge gives the same order in one pass: the new end
// points sorted by key with the later ones first among equals, merged from
// the back with old end points going last among equals.
void ArraySAP::InsertEndPointToArrayBatch(std::vector<SAPEndPoint>& list, int axis) {
    if (list.empty()) return;
    std::reverse(list.begin(), list.end());
    std::stable_sort(list.begin(), list.end());

    std::vector<SAPEndPoint>& points = m_endPoints[axis];
    const size_t lowest = std::lower_bound(points.begin(), points.end(), list.front()) - points.begin();
    size_t oldCount = points.size();
    size_t newCount = list.size();
    points.resize(oldCount + newCount);
    size_t out = points.size();
    while (newCount > 0) {
        if (oldCount > 0 && points[oldCount - 1].Key() >= list[newCount - 1].Key())
            points[--out] = points[--oldCount];
        else
            points[--out] = list[--newCount];
    }
    UpdateIndexForEndPointArray(axis, lowest);
}

// ----- pairs

void ArraySAP::AddPair(const void* userData0, const void* userData1, unsigned int handle0, unsigned int handle1) {
    bool made;
    Pair* pair = m_pairManager.AddPair(static_cast<unsigned short>(handle0), static_cast<unsigned short>(handle1),
                                       userData0, userData1, made);
    if (made) {
        pair->ClearFresh();
        pair->SetInArray();
        m_changedPairs.insert(PairManager::GetPairKey(pair));
        pair->SetNew();
    } else if (m_removalsSinceDump != 0) {
        // A pair found again is only read when one may have left since the
        // dump: a moving crowd finds every pair it keeps each frame, and
        // reading each would cost a cache miss.
        pair->ClearRemoved();
    }
}

void ArraySAP::RemovePair(const void* userData0, const void* userData1, unsigned int handle0,
                          unsigned int handle1) {
    (void)userData0;
    (void)userData1;
    Pair* pair =
        m_pairManager.FindPair(static_cast<unsigned short>(handle0), static_cast<unsigned short>(handle1));
    if (!pair) return;
    if (!pair->IsInArray()) {
        pair->SetInArray();
        m_changedPairs.insert(PairManager::GetPairKey(pair));
    }
    pair->SetRemoved();
    ++m_removalsSinceDump;
}

int ArraySAP::DumpPairs() {
    ApplyMoves();
    BatchRemove();
    BatchCreate();

    m_keys.clear();
    for (uint32_t key : m_changedPairs) {
        Pair* pair = m_pairManager.FindPair(key);
        if (!pair) continue;
        if (pair->IsRemoved()) {
            if (!pair->IsNew() && m_pListener)
                m_pListener->OnPairDelete(pair->m_userData0, pair->m_userData1, pair->m_pairData);
            m_keys.push_back(key);
        } else {
            pair->ClearInArray();
            if (pair->IsNew()) {
                if (m_pListener) pair->m_pairData = m_pListener->OnPairCreate(pair->m_userData0, pair->m_userData1);
                pair->ClearNew();
            }
        }
    }
    for (uint32_t key : m_keys) m_pairManager.RemovePair(key);
    m_changedPairs.clear();
    m_removalsSinceDump = 0;
    return static_cast<int>(m_pairManager.GetPairsSize());
}

// ----- batches

void ArraySAP::BatchRemove() {
    if (m_pendingRemovals.empty()) return;
    for (uint32_t handle : m_pendingRemovals) m_handleMarks.Set(handle, true);

    // A copy: a listener may ask for associated pairs, which refills the
    // shared list.
    const PairList& found = m_pairManager.FindAssociatePairs(m_handleMarks);
    m_pairScratch.assign(found.begin(), found.end());
    for (Pair* pair : m_pairScratch) {
        const uint32_t key = PairManager::GetPairKey(pair);
        if (!pair->IsNew() && m_pListener)
            m_pListener->OnPairDelete(pair->m_userData0, pair->m_userData1, pair->m_pairData);
        m_changedPairs.erase(key);
        m_pairManager.RemovePair(key);
    }
    m_pairScratch.clear();

    for (int axis = 0; axis < 3; ++axis) {
        // An array out of order is rebuilt from the boxes left.
        if (m_staleAxes & (1u << axis)) continue;
        m_positions.clear();
        for (uint32_t handle : m_pendingRemovals) {
            m_positions.push_back(m_boxes[handle].m_minIndex[axis]);
            m_positions.push_back(m_boxes[handle].m_maxIndex[axis]);
        }
        std::sort(m_positions.begin(), m_positions.end());
        // One pass keeps every end point not at a collected position.
        std::vector<SAPEndPoint>& points = m_endPoints[axis];
        size_t out = m_positions.front();
        size_t next = 0;
        for (size_t pos = m_positions.front(); pos < points.size(); ++pos) {
            if (next < m_positions.size() && m_positions[next] == pos) {
                ++next;
                continue;
            }
            points[out++] = points[pos];
        }
        points.resize(out);
        UpdateIndexForEndPointArray(axis, m_positions.front());
    }
    for (uint32_t handle : m_pendingRemovals) {
        FreeBox(m_boxes[handle]);
        m_handleMarks.Set(handle, false);
    }
    m_pendingRemovals.clear();
}

void ArraySAP::BatchCreate() {
    if (m_pendingCreations.empty()) return;
    for (int axis = 0; axis < 3; ++axis) {
        // An array out of order gets the new boxes when it is rebuilt.
        if (m_staleAxes & (1u << axis)) continue;
        m_endPointScratch.clear();
        for (const auto& entry : m_pendingCreations) {
            const float min = Coord(entry.second.m_box.min, axis);
            const float max = WidenedMax(min, Coord(entry.second.m_box.max, axis));
            m_endPointScratch.emplace_back(EncodeFloat(min), entry.first, false);
            m_endPointScratch.emplace_back(EncodeFloat(max), entry.first, true);
        }
        InsertEndPointToArrayBatch(m_endPointScratch, axis);
    }
    for (const auto& entry : m_pendingCreations) m_boxes[entry.first].m_extent = EncodeBox(entry.second.m_box);
    BoxPruningForBatchCreate();
    for (const auto& entry : m_pendingCreations) {
        m_boxes[entry.first].m_state = SAPBox::kLive;
        m_pendingCreationBits.Set(entry.first, false);
    }
    m_pendingCreations.clear();
}

void ArraySAP::BoxPruningForBatchCreate() {
    PruneChosenAgainstAll(m_pendingCreationBits);
}

// Both lists are sorted by minimum x. For each box of `a`, the boxes of `b`
// whose minimum x lies between its minimum and maximum x overlap it on x;
// each pair with one box starting inside the other is found from that box.
void ArraySAP::BoxPruningBetweenTwoSet(const std::vector<BPMinPosInfo>& a, const std::vector<BPMinPosInfo>& b) {
    size_t running = 0;
    for (const BPMinPosInfo& entry : a) {
        while (running < b.size() && b[running].m_value < entry.m_value) ++running;
        // No box of b starts at or after this one's minimum, nor after any
        // later one's.
        if (running == b.size()) break;
        const SAPBox& boxA = m_boxes[entry.m_handle];
        const uint32_t maxX = GetBoxEndPointValue(boxA, 0, true);
        for (size_t k = running; k < b.size() && b[k].m_value <= maxX; ++k) {
            const SAPBox& boxB = m_boxes[b[k].m_handle];
            if (entry.m_handle == b[k].m_handle || !SAPBox::CanCollideWith(boxA, boxB)) continue;
            if (Intersect(boxA, boxB, 1) && Intersect(boxA, boxB, 2))
                AddPair(boxA.m_userData, boxB.m_userData, entry.m_handle, b[k].m_handle);
        }
    }
}

// ----- queries

int ArraySAP::QueryObjectsByAABB(const kmAABB& box, SAPQueryListner* listener, unsigned short groupMask) {
    ApplyMoves();
    const InnerAABB q = EncodeBox(box);
    const std::vector<SAPEndPoint>& xs = m_endPoints[0];
    const size_t start = std::lower_bound(xs.begin(), xs.end(), SAPEndPoint(q.GetMin(0), 0, false)) - xs.begin();
    int count = 0;
    auto report = [&](const SAPEndPoint& point) {
        const SAPBox& found = m_boxes[point.GetHandle()];
        if ((found.m_group & groupMask) == 0) return;
        for (int axis = 1; axis < 3; ++axis) {
            if (!IntersectValType(q.GetMin(axis), q.GetMax(axis), GetBoxEndPointValue(found, axis, false),
                                  GetBoxEndPointValue(found, axis, true)))
                return;
        }
        ++count;
        if (listener) listener->OnQueryObject(found.m_userData, box.min.x, box.min.y);
    };
    // Boxes starting inside the query's x range...
    for (size_t pos = start; pos < xs.size() && xs[pos].m_value <= q.GetMax(0); ++pos) {
        if (!xs[pos].IsMax()) report(xs[pos]);
    }
    // ...and boxes starting before it that reach into it.
    for (size_t pos = 0; pos < start; ++pos) {
        if (xs[pos].IsMax()) continue;
        if (GetBoxEndPointValue(m_boxes[xs[pos].GetHandle()], 0, true) >= q.GetMin(0)) report(xs[pos]);
    }
    return count;
}

PairList& ArraySAP::QueryObjectAssociatePairs(unsigned int handle) {
    ApplyMoves();
    m_handleMarks.Set(handle, true);
    PairList& list = m_pairManager.FindAssociatePairs(m_handleMarks);
    m_handleMarks.Set(handle, false);
    return list;
}

}  // namespace SweepAndPrune
}  // namespace kite
