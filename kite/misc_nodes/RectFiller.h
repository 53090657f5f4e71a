// RectFiller: places whole-pixel rectangles in a fixed area (one colour
// channel of a glyph cache) and hands out 64-bit ids to find and free them.
//
// A guillotine tree. A placement takes the free leaf of least height that
// fits (the first of equal heights) and splits it, y growing downward:
//
//   leaf (x, y, W, H), request w x h
//   +--------+---------------+
//   | used   | right         |   right: (x + w, y, W - w, h)
//   | w x h  |               |   below: (x, y + h, W, H - h)
//   +--------+---------------+   an exact fit takes the leaf itself
//   | below                  |
//   +------------------------+
//
// Every node keeps an upper bound of the free heights beneath it ("max free
// height"), which prunes the search; a placement never lowers it. Freeing
// raises the bounds up the path and merges free siblings that lie side by
// side or one above the other, until a parent with one free child becomes
// a free leaf and merges in its turn.
//
// Ids start at 1 and keep counting across Init and Clear; a request that
// does not fit (a side below 1 included) uses an id and answers (0, null).
// Main thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "kite/misc_nodes/orvik_hash_map.h"

namespace kite {

class RectFiller {
public:
    struct RectNode {
        int x;
        int y;
        int width;
        int height;
        int maxFreeHeight;
        bool taken;
        RectNode* parent;
        RectNode* children[3];
        int childCount;
    };

    struct LayoutItem {
        uint64_t id;
        RectNode* node;
    };

    using Map = orvik_hash_map<uint64_t, RectNode*, 1024, 1024>;

    RectFiller() = default;
    ~RectFiller();
    RectFiller(const RectFiller&) = delete;
    RectFiller& operator=(const RectFiller&) = delete;

    void Init(int width, int height);
    std::pair<uint64_t, RectNode*> AddRect(int width, int height);
    bool RemoveRect(uint64_t id);
    bool GetRect(uint64_t id, int& x, int& y, int& width, int& height) const;
    // Places every rectangle again, tallest (then widest) first, keeping
    // ids; one that no longer fits is dropped.
    void ReLayout();
    void Clear();

    const RectNode* GetRoot() const { return m_pRoot; }
    uint64_t GetLastId() const { return m_uLastId; }
    const Map& GetMap() const { return m_map; }

private:
    static RectNode* CreateRectNode();
    static void DestoryRectNode(RectNode* node);
    static RectNode* FindRectHelper(RectNode* node, int width, int height);
    static void UpdateMaxAllocY(RectNode* node);
    static RectNode* AddChild(RectNode* parent, int x, int y, int width, int height, bool taken);
    static void RemoveChildAt(RectNode* parent, int index);
    static void MergeNode(RectNode* node);
    RectNode* AddRectHelper(int width, int height, uint64_t id);

    RectNode* m_pRoot = nullptr;
    uint64_t m_uLastId = 0;
    Map m_map;
};

}  // namespace kite
