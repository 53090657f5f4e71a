/*
 * Builds and maintains the water cells of one effect. AddElement makes a cell's four blender
 * quarters through CreateElement and stores the record. It then walks the eight neighbours: a
 * missing neighbour sets a shore bit on the new cell, and an existing one has its facing bit
 * changed and its masks refreshed. DelElement takes the record out of the map first, frees it, and
 * sets the facing bit on every surviving neighbour. UpdateElement turns shore bits into a
 * neighbour code per quarter through QuarterCode and reads each quarter's mask rectangle from the
 * shared manager's table.
 */
#include "kite/water/CCWaterEffect.h"

#include <cmath>

#include "kite/CCDirector.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpritesBlender.h"
#include "kite/water/CCWaterEffectManager.h"

namespace kite {

namespace {

// Quarter offsets in quarter units inside the cell: 0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left.
const int kQuarterX[4] = {0, 1, 1, 0};
const int kQuarterY[4] = {0, 0, 1, 1};

// The eight neighbours in the order they are visited, with their bits.
struct Neighbour {
    int dx, dy;
    unsigned int bit;
};
const Neighbour kNeighbours[8] = {
    {-1, 0, CCWaterEffect::kShoreLeft},       {-1, -1, CCWaterEffect::kShoreAboveLeft},
    {0, -1, CCWaterEffect::kShoreAbove},      {1, -1, CCWaterEffect::kShoreAboveRight},
    {1, 0, CCWaterEffect::kShoreRight},       {1, 1, CCWaterEffect::kShoreBelowRight},
    {0, 1, CCWaterEffect::kShoreBelow},       {-1, 1, CCWaterEffect::kShoreBelowLeft},
};

// The bits pair up so that each pair multiplies to 128, so division gives the facing side: left 1
// gives right 128, and above-left 4 gives below-right 32.
unsigned int Opposite(unsigned int bit) { return 128 / bit; }

// Scripts pass the alpha: one outside 0..1 (or not a number) is clamped,
// since a float past a byte's range does not convert to one.
GLubyte OpacityOf(float alpha) {
    // Written as !(alpha > 0) so that NaN lands here too; 0.5 gives 127 below, because the cast
    // truncates 127.5.
    if (!(alpha > 0)) return 0;
    if (alpha >= 1) return 255;
    return static_cast<GLubyte>(alpha * 255);
}

}  // namespace

CCWaterEffect::CCWaterEffect(CCGameScene* scene, int quarterWidth, int quarterHeight, float alpha,
                             const std::string& animPath)
    : m_nQuarterWidth(quarterWidth < kMinQuarterSize ? kMinQuarterSize : quarterWidth),
      m_nQuarterHeight(quarterHeight < kMinQuarterSize ? kMinQuarterSize : quarterHeight),
      m_strAnimPath(animPath),
      m_fAlpha(alpha),
      m_pScene(scene) {}

// Neighbours are not updated here, since every record goes at once.
CCWaterEffect::~CCWaterEffect() {
    for (auto& entry : m_elements) DelElement(entry.second);
    m_elements.clear();
}

UnitElement* CCWaterEffect::CreateElement(int x, int y) {
    if (IsExistElement(x, y)) return nullptr;
    CCWaterEffectManager* manager = CCWaterEffectManager::SharedWaterEffectMgr();
    const double now = CCDirector::sharedDirector()->getEngTime();
    const int sceneHeight = manager->GetSceneHeight();
    UnitElement* element = new UnitElement();
    element->x = x;
    element->y = y;
    // Each quarter builds its own water sprite, animation and mask, so the quarters can show
    // different mask tiles.
    for (int q = 0; q < 4; ++q) {
        CCSprite* water = CCSprite::create();
        CCSprite* mask = CCSprite::create(manager->GetMaskTex().c_str());
        if (!mask) {
            // A mask that cannot even be named leaves an empty mask sprite:
            // the quarter draws nothing rather than the cell going missing.
            CCLog(kLogWarning, "CCWaterEffect: no mask sprite for \"%s\"", manager->GetMaskTex().c_str());
            mask = CCSprite::create();
        }
        CCResSpriteAnimate* animation = CCResSpriteAnimate::create(m_strAnimPath.c_str(), "*", false);
        if (animation) {
            animation->setSpeedUpRatio(m_fSpeedRatio);
            water->runAction(animation);
        }
        water->setOpacity(OpacityOf(m_fAlpha));
        water->setVertexRect(CCRect(0, 0, m_nQuarterWidth, m_nQuarterHeight));
        // Starts on the whole-water tile, column 3 row 3 of the atlas; AddElement then replaces it
        // through UpdateElement once the shore bits are known.
        mask->setMaskTextureUV(0.75f, 0.75f, 1.0f, 1.0f);
        // Every quarter of every cell in one phase, whenever it was made.
        if (animation) animation->setElapsed(now);

        CCSpritesBlender* blender = CCSpritesBlender::create(water, mask);
        // Quarters are centred on a grid of half cells: x = 1, quarter 1 and qw = 64 give (2 + 1)
        // * 64 + 32 = 224.
        const int px = (2 * x + kQuarterX[q]) * m_nQuarterWidth + m_nQuarterWidth / 2;
        // Map rows grow downward and screen y grows upward: scene height 1024, y = 0, quarter 3
        // and qh = 64 give 1024 - (64 + 32) = 928.
        const int py = sceneHeight - ((2 * y + kQuarterY[q]) * m_nQuarterHeight + m_nQuarterHeight / 2);
        blender->setPosition(CCPoint(static_cast<float>(px), static_cast<float>(py)));
        // Without a scene the blender is still built and retained, but it is never shown.
        if (m_pScene) m_pScene->addToRenderGroup(blender, kRenderGroup, 0, 0);
        // These are the record's own references, dropped in DelElement(UnitElement*).
        blender->retain();
        element->nodes[q] = blender;
        if (animation) animation->retain();
        element->animations[q] = animation;
    }
    return element;
}

bool CCWaterEffect::AddElement(int x, int y) {
    UnitElement* element = CreateElement(x, y);
    if (!element) return false;
    // Stored before the neighbour walk; the walk never reaches (x, y) itself, because no offset is
    // (0, 0).
    m_elements[MapCoord(x, y)] = element;
    for (const Neighbour& n : kNeighbours) {
        UnitElement* other = GetElement(x + n.dx, y + n.dy);
        if (!other) {
            // A neighbour that is not water makes this side of the new cell a shore.
            element->shoreFlags |= n.bit;
        } else {
            other->shoreFlags ^= Opposite(n.bit);
            UpdateElement(other);
        }
    }
    // Runs last, once all eight bits of the new cell are settled.
    UpdateElement(element);
    return true;
}

bool CCWaterEffect::DelElement(int x, int y) {
    auto found = m_elements.find(MapCoord(x, y));
    if (found == m_elements.end()) return false;
    UnitElement* element = found->second;
    // Erased before freeing, so the neighbour walk below cannot find the removed cell.
    m_elements.erase(found);
    DelElement(element);
    for (const Neighbour& n : kNeighbours) {
        UnitElement* other = GetElement(x + n.dx, y + n.dy);
        if (!other) continue;
        // The removed cell was this neighbour's water on the facing side, so that side becomes
        // shore: the neighbour at dx = 1 gets kShoreLeft.
        other->shoreFlags |= Opposite(n.bit);
        UpdateElement(other);
    }
    return true;
}

void CCWaterEffect::DelElement(UnitElement* element) {
    for (int q = 0; q < 4; ++q) {
        if (CCSpritesBlender* node = element->nodes[q]) {
            node->removeFromParent();
            node->release();
        }
        if (element->animations[q]) element->animations[q]->release();
    }
    delete element;
}

bool CCWaterEffect::IsExistElement(int x, int y) const { return m_elements.count(MapCoord(x, y)) != 0; }

UnitElement* CCWaterEffect::GetElement(int x, int y) {
    auto found = m_elements.find(MapCoord(x, y));
    return found == m_elements.end() ? nullptr : found->second;
}

int CCWaterEffect::QuarterCode(unsigned int shoreFlags, int quarter) {
    // The 3 x 3 surroundings, row by row from the top-left; g[4] is the cell.
    int g[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // A missing side neighbour clears its whole column or row, corners included, so a diagonal bit
    // matters only when both sides next to it are water.
    if (shoreFlags & kShoreLeft) g[0] = g[3] = g[6] = 0;
    if (shoreFlags & kShoreAboveLeft) g[0] = 0;
    if (shoreFlags & kShoreAbove) g[0] = g[1] = g[2] = 0;
    if (shoreFlags & kShoreAboveRight) g[2] = 0;
    if (shoreFlags & kShoreRight) g[2] = g[5] = g[8] = 0;
    if (shoreFlags & kShoreBelowRight) g[8] = 0;
    if (shoreFlags & kShoreBelow) g[6] = g[7] = g[8] = 0;
    if (shoreFlags & kShoreBelowLeft) g[6] = 0;
    // Each quarter's block (top-left, top-right, bottom-left, bottom-right).
    static const int kBlock[4][4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {4, 5, 7, 8}, {3, 4, 6, 7}};
    // Rows follow the quarter numbering: quarter 2 takes block {4, 5, 7, 8}, which is the cell,
    // its right, below and below-right. With only kShoreLeft set, quarter 0 reads g0 = 0, g1 = 1,
    // g3 = 0, g4 = 1, which is code 5.
    const int* b = kBlock[quarter & 3];
    return g[b[0]] * 8 + g[b[1]] * 4 + g[b[2]] * 2 + g[b[3]];
}

void CCWaterEffect::UpdateElement(UnitElement* element) {
    CCWaterEffectManager* manager = CCWaterEffectManager::SharedWaterEffectMgr();
    for (int q = 0; q < 4; ++q) {
        const int code = QuarterCode(element->shoreFlags, q);
        // The code is split back into its four corner bits, and GetMaskUV rebuilds the same key
        // from them.
        const RealRect& uv = manager->GetMaskUV((code >> 3) & 1, (code >> 2) & 1, (code >> 1) & 1, code & 1);
        if (CCSpritesBlender* node = element->nodes[q])
            node->GetSpriteMask()->setMaskTextureUV(uv.left, uv.top, uv.right, uv.bottom);
    }
}

void CCWaterEffect::SetWaterSpeedRadio(float ratio) {
    // Stored even when there are no cells, so CreateElement gives later cells the same ratio.
    if (ratio < 0) ratio = 0;
    m_fSpeedRatio = ratio;
    for (auto& entry : m_elements) {
        for (CCResSpriteAnimate* animation : entry.second->animations)
            if (animation) animation->setSpeedUpRatio(ratio);
    }
}

void CCWaterEffect::ResetAlpha(float alpha) {
    // A smaller change does nothing at all, and m_fAlpha keeps its old value.
    if (std::fabs(alpha - m_fAlpha) < 0.000001f) return;
    m_fAlpha = alpha;
    const GLubyte opacity = OpacityOf(alpha);
    for (auto& entry : m_elements) {
        for (CCSpritesBlender* node : entry.second->nodes)
            if (node) node->GetSpriteBG()->setOpacity(opacity);
    }
}

}  // namespace kite
