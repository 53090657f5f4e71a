// Picking in the game scene: by screen point through the world groups' trees,
// and by world box through the culling set.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kite/cocoa/CCAffineTransform.h"
#include "kite/cocoa/CCArray.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/sprite_nodes/CCSpriteBase.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

namespace {

// Truncation toward zero, with values beyond int (and NaN, as 0) clamped
// instead of undefined: a far-off point must give a miss, not a wrap-around.
int32_t Truncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Clamp(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Terrain and the interface are never picked by point.
bool IsSearchedByPoint(int groupId) { return groupId != 30 && (groupId < 88 || groupId > 122); }

// Where the world point (x, y) falls in the sprite's texture, in pixels from
// the texture's left and from its first row:
//
//    v=0  +-----------+            px = dx + u(top left) * W
//         |  texture  |            py = v(bottom left) * H - dy
//    v=1  +--x--------+ <- world rectangle's minimum y
//         ^  dx
//         world rectangle's minimum x
//
// A sprite flipped horizontally mirrors px across its bottom edge. Negative
// values become huge as unsigned, which the texture answers with a miss.
bool TextureHit(CCSpriteBase* sprite, CCTextureBase* texture, float x, float y) {
    const float w = static_cast<float>(texture->getPixelsWide());
    const float h = static_cast<float>(texture->getPixelsHigh());
    const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    const CCRect world = CCRectApplyAffineTransform(sprite->getMyRect(), sprite->nodeToWorldTransform());
    const int32_t minX = Truncate(world.getMinX());
    const int32_t minY = Truncate(world.getMinY());
    const int32_t dx = Clamp(static_cast<int64_t>(Truncate(x)) - minX);
    const int32_t dy = Clamp(static_cast<int64_t>(Truncate(y)) - minY);
    int32_t px = Truncate(static_cast<float>(dx) + quad.tl.texCoords.u * w);
    const int32_t py = Truncate(quad.bl.texCoords.v * h - static_cast<float>(dy));
    if (sprite->isFlipX()) {
        px = Clamp(static_cast<int64_t>(Truncate(quad.bl.texCoords.u * w)) +
                   Truncate(quad.br.vertices.x - quad.bl.vertices.x) - px);
    }
    return texture->hitTest(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
}

// The child of a render group that holds the node (the node itself when its
// parent is a group); null outside any group.
CCNode* TopNode(CCNode* node) {
    for (; node; node = node->getParent()) {
        CCNode* parent = node->getParent();
        if (parent && dynamic_cast<CCRenderGroup*>(parent)) return node;
    }
    return nullptr;
}

// ZOrderCompare with the top nodes already found.
bool Before(CCNode* a, CCNode* topA, CCNode* b, CCNode* topB) {
    if (!topA || !topB) return false;
    if (topA == topB) return a->getZOrder() > b->getZOrder();
    float xa, ya, xb, yb;
    topA->getPosForZOrder(&xa, &ya);
    topB->getPosForZOrder(&xb, &yb);
    if (static_cast<double>(std::fabs(ya - yb)) > static_cast<double>(0.001f)) return ya < yb;
    return xa > xb;
}

// The whole result in ZOrderCompare's order, each node's top node looked up
// once instead of in every comparison.
void SortFrontMostFirst(IntersectResult& result) {
    struct Keyed {
        CCNode* node;
        CCNode* top;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(result.nodes.size());
    for (CCNode* node : result.nodes) keyed.push_back({node, TopNode(node)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return Before(a.node, a.top, b.node, b.top); });
    for (size_t i = 0; i < keyed.size(); ++i) result.nodes[i] = keyed[i].node;
}

}  // namespace

IntersectionVisitor::IntersectionVisitor(IntersectResult& result, int mask) : m_pResult(&result), m_nMask(mask) {
    for (CCNode* node : result.nodes) m_takenInfos.insert(node->getPickInfo());
}

void IntersectionVisitor::OnQueryObject(const void* object, float x, float y) {
    CCNode* node = static_cast<CCNode*>(const_cast<void*>(object));
    if (m_nMask != 0 && (node->getPickType() & m_nMask) == 0) return;
    if (node->getPickMode() == 0) {
        CCSpriteBase* sprite = dynamic_cast<CCSpriteBase*>(node);
        CCTextureBase* texture = sprite ? sprite->getTexture() : nullptr;
        if (texture && !TextureHit(sprite, texture, x, y)) return;
    }
    // One node per pick info: the first one found stands for the rest.
    if (!m_takenInfos.insert(node->getPickInfo()).second) return;
    m_pResult->nodes.push_back(node);
}

bool ZOrderCompare::operator()(CCNode* a, CCNode* b) const { return Before(a, TopNode(a), b, TopNode(b)); }

void PickAABB(CCNode* node, const kmVec3& point, int mask, IntersectionVisitor& visitor) {
    const kmAABB box = node->GetAABB();
    if (!kmAABBContainsPoint(&point, &box)) return;
    if (!node->isVisible()) return;
    visitor.OnQueryObject(node, point.x, point.y);
    CCArray* children = node->getChildren();
    if (!children) return;
    for (unsigned int i = 0; i < children->count(); ++i)
        PickAABB(static_cast<CCNode*>(children->objectAtIndex(i)), point, mask, visitor);
}

void CCGameScene::IntersectQuery(float x, float y, IntersectResult& result, int mask) {
    const kmVec2 world = screenToWorld(x, y);
    const kmVec3 point = {world.x, world.y, 0};
    IntersectionVisitor visitor(result, mask);
    if (m_pChildren) {
        for (CCObject* child : *m_pChildren) {
            CCRenderGroup* group = dynamic_cast<CCRenderGroup*>(child);
            if (group && IsSearchedByPoint(group->getGroupID())) PickAABB(group, point, mask, visitor);
        }
    }
    SortFrontMostFirst(result);
}

void CCGameScene::IntersectQueryByAABB(kmAABB box, int mask, IntersectResult& result) {
    IntersectionVisitor visitor(result, mask);
    // Boxes of nodes that left since the last visit are still in the set, and
    // their nodes may be freed by now: settle the set before asking it.
    m_sap.DumpPairs();
    m_sap.QueryObjectsByAABB(box, &visitor, 1);
    SortFrontMostFirst(result);
}

}  // namespace kite
