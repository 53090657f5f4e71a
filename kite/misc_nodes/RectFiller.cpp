/*
 * Keeps a guillotine tree of free and used rectangles inside one fixed area, with a map from id to
 * the node that holds each placed rectangle. AddRect asks FindRectHelper for the lowest free leaf
 * that fits, then splits that leaf into used, right and below parts. RemoveRect frees the node,
 * raises the max free height bounds up to the root and lets MergeNode join free siblings. Init
 * must run before AddRect, as the search starts at the root. ReLayout rebuilds the tree from the
 * ids and sizes held in the map.
 */
#include "kite/misc_nodes/RectFiller.h"

#include <algorithm>
#include <vector>

namespace kite {

namespace {
// Larger than any area's height: the search keeps a leaf only below it.
constexpr int kNoHeight = 99999999;
}  // namespace

RectFiller::~RectFiller() {
    // The tree is owned here and the map's values point into it, so both go together.
    DestoryRectNode(m_pRoot);
    m_pRoot = nullptr;
    m_map.clear();
}

RectFiller::RectNode* RectFiller::CreateRectNode() { return new RectNode{}; }

void RectFiller::DestoryRectNode(RectNode* node) {
    if (!node) return;
    for (int i = 0; i < node->childCount; ++i) DestoryRectNode(node->children[i]);
    delete node;
}

void RectFiller::Init(int width, int height) {
    // Frees the previous tree and forgets every id, but m_uLastId is kept, so ids issued later
    // never repeat earlier ones.
    DestoryRectNode(m_pRoot);
    m_map.clear();
    m_pRoot = CreateRectNode();
    m_pRoot->width = width;
    m_pRoot->height = height;
    m_pRoot->maxFreeHeight = height;
}

void RectFiller::Clear() {
    if (m_pRoot) Init(m_pRoot->width, m_pRoot->height);
}

RectFiller::RectNode* RectFiller::FindRectHelper(RectNode* node, int width, int height) {
    // maxFreeHeight is only an upper bound, so passing this test does not promise a fit, while
    // failing it rules out the whole subtree; width is not used for pruning.
    if (!node || node->maxFreeHeight < height) return nullptr;
    if (!node->taken)
        return node->width >= width && node->height >= height ? node : nullptr;
    // A taken node with no children is a placed rectangle and yields null. Otherwise the strict <
    // keeps the first of equal heights, and kNoHeight lets any found leaf win the first time.
    RectNode* best = nullptr;
    int bestHeight = kNoHeight;
    for (int i = 0; i < node->childCount; ++i) {
        RectNode* found = FindRectHelper(node->children[i], width, height);
        if (found && found->height < bestHeight) {
            best = found;
            bestHeight = found->height;
        }
    }
    return best;
}

RectFiller::RectNode* RectFiller::AddChild(RectNode* parent, int x, int y, int width, int height, bool taken) {
    RectNode* child = CreateRectNode();
    child->x = x;
    child->y = y;
    child->width = width;
    child->height = height;
    child->taken = taken;
    child->maxFreeHeight = taken ? 0 : height;
    child->parent = parent;
    parent->children[parent->childCount++] = child;
    // A parent's bound only rises here, which is why AddRectHelper first sets the split leaf's
    // bound to 0: its free children then raise it to the tallest of them.
    if (child->maxFreeHeight > parent->maxFreeHeight) parent->maxFreeHeight = child->maxFreeHeight;
    return child;
}

RectFiller::RectNode* RectFiller::AddRectHelper(int width, int height, uint64_t id) {
    if (width < 1 || height < 1) return nullptr;
    RectNode* leaf = FindRectHelper(m_pRoot, width, height);
    if (!leaf) return nullptr;
    leaf->taken = true;
    leaf->maxFreeHeight = 0;
    // Example: leaf (0, 0, 64, 32) and a 10 x 8 request give below (0, 8, 64, 24), right (10, 0,
    // 54, 8) and used (0, 0, 10, 8); the leaf's bound ends at 24.
    if (height < leaf->height) AddChild(leaf, leaf->x, leaf->y + height, leaf->width, leaf->height - height, false);
    if (width < leaf->width) AddChild(leaf, leaf->x + width, leaf->y, leaf->width - width, height, false);
    // With both sides exact no child is made, and the leaf itself becomes the placed node with a
    // bound of 0. Its ancestors keep their bounds, which stay valid as upper bounds.
    RectNode* placed = leaf->childCount > 0 ? AddChild(leaf, leaf->x, leaf->y, width, height, true) : leaf;
    m_map[id] = placed;
    return placed;
}

std::pair<uint64_t, RectFiller::RectNode*> RectFiller::AddRect(int width, int height) {
    // The id is drawn before placement, so a refused request still uses one up.
    const uint64_t id = ++m_uLastId;
    RectNode* placed = AddRectHelper(width, height, id);
    if (!placed) return {0, nullptr};
    return {id, placed};
}

void RectFiller::UpdateMaxAllocY(RectNode* node) {
    // Only raises bounds on the way to the root, never lowers them.
    for (RectNode* child = node; child->parent; child = child->parent)
        child->parent->maxFreeHeight = std::max(child->parent->maxFreeHeight, child->maxFreeHeight);
}

void RectFiller::RemoveChildAt(RectNode* parent, int index) {
    // Removal swaps the last child into the hole, so child order changes; MergeNode therefore
    // restarts its scan after every join.
    DestoryRectNode(parent->children[index]);
    --parent->childCount;
    parent->children[index] = parent->children[parent->childCount];
    parent->children[parent->childCount] = nullptr;
}

void RectFiller::MergeNode(RectNode* node) {
    bool joined = true;
    while (joined) {
        joined = false;
        for (int i = 0; i < node->childCount && !joined; ++i) {
            for (int j = 0; j < node->childCount && !joined; ++j) {
                RectNode* a = node->children[i];
                RectNode* b = node->children[j];
                if (i == j || a->taken || b->taken) continue;
                int removed = -1;
                if (a->y == b->y && a->height == b->height) {
                    // Side by side: the left one grows.
                    const int keep = a->x < b->x ? i : j;
                    removed = keep == i ? j : i;
                    node->children[keep]->width += node->children[removed]->width;
                } else if (a->x == b->x && a->width == b->width) {
                    // One above the other: the upper one grows.
                    const int keep = a->y < b->y ? i : j;
                    removed = keep == i ? j : i;
                    RectNode* kept = node->children[keep];
                    kept->height += node->children[removed]->height;
                    // Stacking changes the height, so the bound is reset and carried upward. A
                    // side-by-side join keeps the height and needs no update.
                    kept->maxFreeHeight = kept->height;
                    UpdateMaxAllocY(kept);
                }
                if (removed >= 0) {
                    RemoveChildAt(node, removed);
                    joined = true;
                }
            }
        }
    }
    // A parent left with a single free child becomes one free leaf over its whole rectangle, and
    // the same check then repeats one level up.
    if (node->childCount == 1 && !node->children[0]->taken) {
        RemoveChildAt(node, 0);
        node->taken = false;
        node->maxFreeHeight = node->height;
        UpdateMaxAllocY(node);
        if (node->parent) MergeNode(node->parent);
    }
}

bool RectFiller::RemoveRect(uint64_t id) {
    // The removed map item stays readable, so it->second can still be used. An unknown or already
    // freed id gives false.
    Map::item* it = m_map.remove_and_get_inner(id);
    if (!it) return false;
    RectNode* node = it->second;
    node->taken = false;
    node->maxFreeHeight = node->height;
    UpdateMaxAllocY(node);
    if (node->parent) MergeNode(node->parent);
    return true;
}

bool RectFiller::GetRect(uint64_t id, int& x, int& y, int& width, int& height) const {
    // On false the output references are left untouched.
    const Map::item* it = m_map.find_inner(id);
    if (!it) return false;
    x = it->second->x;
    y = it->second->y;
    width = it->second->width;
    height = it->second->height;
    return true;
}

void RectFiller::ReLayout() {
    if (!m_pRoot) return;
    RectNode* old = m_pRoot;
    // m_pRoot is nulled before Init so that Init's destroy step skips the old tree: the items
    // still point into it for their sizes until the loop below ends.
    m_pRoot = nullptr;
    std::vector<LayoutItem> items;
    items.reserve(m_map.size());
    for (auto it = m_map.begin(); it != m_map.end(); ++it) items.push_back({it->first, it->second});
    m_map.clear();
    Init(old->width, old->height);
    // std::sort is not stable, so rectangles equal in both sides come in no set order.
    std::sort(items.begin(), items.end(), [](const LayoutItem& a, const LayoutItem& b) {
        if (a.node->height != b.node->height) return a.node->height > b.node->height;
        return a.node->width > b.node->width;
    });
    // Each rectangle keeps its old id. A failed placement is not reported and leaves that id out
    // of the map. m_uLastId is not touched.
    for (const LayoutItem& item : items) AddRectHelper(item.node->width, item.node->height, item.id);
    DestoryRectNode(old);
}

}  // namespace kite
