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

}  // namespace

SAPBox::SAPBox()
    : m_minIndex{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      m_maxIndex{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      m_group(0xFFFF),
      m_mask(0xFFFF),
      m_userData(nullptr),
      m_handle(0),
      m_state(kFree) {}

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
        m_boxes[handle].m_state = SAPBox::kPendingRemoval;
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
    for (int axis = 0; axis < 3; ++axis) {
        ChangeEndPointValue(entry, inner, axis, false, inner.GetMin(axis));
        ChangeEndPointValue(entry, inner, axis, true, inner.GetMax(axis));
    }
    return true;
}

// ----- end points

const SAPEndPoint& ArraySAP::GetBoxEndPoint(const SAPBox& box, int axis, bool isMax) const {
    return m_endPoints[axis][isMax ? box.m_maxIndex[axis] : box.m_minIndex[axis]];
}

uint32_t ArraySAP::GetBoxEndPointValue(const SAPBox& box, int axis, bool isMax) const {
    return GetBoxEndPoint(box, axis, isMax).m_value;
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
size_t ArraySAP::GetPropIndexFromEndPointArray(int axis, size_t index, uint32_t newValue) const {
    const std::vector<SAPEndPoint>& points = m_endPoints[axis];
    if (newValue < points[index].m_value) {
        size_t p = index;
        while (p > 0 && points[p - 1].m_value >= newValue) --p;
        return p;
    }
    size_t p = index + 1;
    while (p < points.size() && points[p].m_value < newValue) ++p;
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

void ArraySAP::ChangeEndPointValue(SAPBox& box, const InnerAABB& inner, int axis, bool isMax, uint32_t newValue) {
    std::vector<SAPEndPoint>& points = m_endPoints[axis];
    const size_t i = isMax ? box.m_maxIndex[axis] : box.m_minIndex[axis];
    const uint32_t old = points[i].m_value;
    if (newValue == old) return;
    // Found while the end point still holds the old value, so it lands
    // before every other end point of the new value.
    const size_t target = GetPropIndexFromEndPointArray(axis, i, newValue);
    points[i].m_value = newValue;
    if (target == i) return;

    // A minimum moving down or a maximum moving up widens the box on this
    // axis: the end points it passes start overlaps. The other way they end.
    const bool adding = isMax ? newValue >= old : newValue < old;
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
}

// Inserting the new end points one by one at the lower bound of their value
// would put each before every equal end point already there, earlier new
// ones included. This merge gives the same order in one pass: the new end
// points sorted by value with the later ones first among equals, merged from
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
        if (oldCount > 0 && points[oldCount - 1].m_value >= list[newCount - 1].m_value)
            points[--out] = points[--oldCount];
        else
            points[--out] = list[--newCount];
    }
    UpdateIndexForEndPointArray(axis, lowest);
}

// ----- pairs

void ArraySAP::AddPair(const void* userData0, const void* userData1, unsigned int handle0, unsigned int handle1) {
    Pair* pair = m_pairManager.AddPair(static_cast<unsigned short>(handle0), static_cast<unsigned short>(handle1),
                                       userData0, userData1);
    if (pair->IsFresh()) {
        pair->ClearFresh();
        pair->SetInArray();
        m_changedPairs.insert(PairManager::GetPairKey(pair));
        pair->SetNew();
    }
    pair->ClearRemoved();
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
}

int ArraySAP::DumpPairs() {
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
        m_endPointScratch.clear();
        for (const auto& entry : m_pendingCreations) {
            const float min = Coord(entry.second.m_box.min, axis);
            const float max = WidenedMax(min, Coord(entry.second.m_box.max, axis));
            m_endPointScratch.emplace_back(EncodeFloat(min), entry.first, false);
            m_endPointScratch.emplace_back(EncodeFloat(max), entry.first, true);
        }
        InsertEndPointToArrayBatch(m_endPointScratch, axis);
    }
    BoxPruningForBatchCreate();
    for (const auto& entry : m_pendingCreations) {
        m_boxes[entry.first].m_state = SAPBox::kLive;
        m_pendingCreationBits.Set(entry.first, false);
    }
    m_pendingCreations.clear();
}

void ArraySAP::BoxPruningForBatchCreate() {
    m_newMins.clear();
    m_oldMins.clear();
    m_oldMins.reserve(m_boxes.size() - m_freeHandles.size() - m_pendingCreations.size());
    for (const SAPEndPoint& point : m_endPoints[0]) {
        if (point.IsMax()) continue;
        const BPMinPosInfo info{point.m_value, point.GetHandle()};
        (m_pendingCreationBits.Test(info.m_handle) ? m_newMins : m_oldMins).push_back(info);
    }
    BoxPruningBetweenTwoSet(m_newMins, m_newMins);
    if (!m_oldMins.empty()) {
        BoxPruningBetweenTwoSet(m_newMins, m_oldMins);
        BoxPruningBetweenTwoSet(m_oldMins, m_newMins);
    }
}

// Both lists are sorted by minimum x. For each box of `a`, the boxes of `b`
// whose minimum x lies between its minimum and maximum x overlap it on x;
// each pair with one box starting inside the other is found from that box.
void ArraySAP::BoxPruningBetweenTwoSet(const std::vector<BPMinPosInfo>& a, const std::vector<BPMinPosInfo>& b) {
    size_t running = 0;
    for (const BPMinPosInfo& entry : a) {
        while (running < b.size() && b[running].m_value < entry.m_value) ++running;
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
    m_handleMarks.Set(handle, true);
    PairList& list = m_pairManager.FindAssociatePairs(m_handleMarks);
    m_handleMarks.Set(handle, false);
    return list;
}

}  // namespace SweepAndPrune
}  // namespace kite
