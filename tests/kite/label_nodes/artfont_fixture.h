// Art-font nodes over the real csprite manager (csprite_fixture.h): the
// fixture package written by kite_csprite from tests/data/artfont/
// digits.csspec is served as "/res/digits.csprite", and frames step the
// resource service, the decoder and the manager with the engine clock.
//
//   num_0 .. num_9   frame k (10 + 2k) x (7 + k) at x = 10k + k(k-1), y = 28
//   dmg_4, dmg_2     20 x 30;  dmg_s 10 x 10      texture 256 x 64
//
// Quads read as text with the sprite helpers; ArtFontFaults says what
// breaks a batch node's invariants.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAffineTransform.h"
#include "kite/label_nodes/CCArtFontBatchNode.h"
#include "kite/label_nodes/CCLabelArtFont.h"
#include "kite/textures/CCTextureAtlas.h"
#include "tests/kite/sprite_nodes/csprite_fixture.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {

constexpr const char* kDigits = "/res/digits.csprite";

// The width and height of num_k.
inline float NumWidth(int k) { return float(10 + 2 * k); }
inline float NumHeight(int k) { return float(7 + k); }

// Every local quad of the label as "x,y ..." corners, " | " between quads.
inline std::string LocalCorners(const CCLabelArtFont* label) {
    std::string out;
    for (const ccV3F_C4B_T2F_Quad& q : label->GetLocalQuads()) out += (out.empty() ? "" : " | ") + Corners(q);
    return out;
}

// What breaks the art-font batch node's invariants, one line each; empty
// when it holds: the labels' atlas indices follow each other in descendant
// order, the atlas holds the sum of their quad counts, and each label's
// quads in the atlas are its local quads moved by its transform to the batch
// (computed here from the node transforms), or zero while it or a labelled
// ancestor is hidden.
inline std::string ArtFontFaults(CCArtFontBatchNode* batch) {
    std::string faults;
    CCTextureAtlas* atlas = batch->getTextureAtlas();
    const ccV3F_C4B_T2F_Quad* quads = atlas ? atlas->getQuadsReadOnly() : nullptr;
    unsigned int total = 0;
    const std::vector<CCSprite*>& list = batch->getDescendantList();
    for (size_t i = 0; i < list.size(); ++i) {
        CCLabelArtFont* label = dynamic_cast<CCLabelArtFont*>(list[i]);
        const std::string at = "label " + std::to_string(i) + ": ";
        if (!label) {
            faults += at + "no art-font label\n";
            continue;
        }
        if (label->getAtlasIndex() != total)
            faults += at + "index " + std::to_string(label->getAtlasIndex()) + ", expected " + std::to_string(total) +
                      "\n";
        if (label->getQuadCount() != label->GetLocalQuads().size())
            faults += at + "quad count " + std::to_string(label->getQuadCount()) + " for " +
                      std::to_string(label->GetLocalQuads().size()) + " quads built\n";
        CCAffineTransform toBatch = CCAffineTransformIdentity;
        bool hidden = false;
        for (CCNode* node = label; node && node != batch; node = node->getParent()) {
            toBatch = CCAffineTransformConcat(toBatch, node->nodeToParentTransform());
            hidden = hidden || !node->isVisible();
        }
        const unsigned int n = label->getQuadCount();
        for (unsigned int q = 0; quads && q < n && label->getAtlasIndex() + q < atlas->getTotalQuads(); ++q) {
            const ccV3F_C4B_T2F_Quad& local = label->GetLocalQuads()[q];
            const ccV3F_C4B_T2F_Quad& held = quads[label->getAtlasIndex() + q];
            const ccV3F_C4B_T2F* l[4] = {&local.tl, &local.bl, &local.tr, &local.br};
            const ccV3F_C4B_T2F* h[4] = {&held.tl, &held.bl, &held.tr, &held.br};
            for (int c = 0; c < 4; ++c) {
                const CCPoint want = hidden ? CCPointZero
                                            : CCPointApplyAffineTransform(CCPoint(l[c]->vertices.x, l[c]->vertices.y),
                                                                          toBatch);
                if (std::fabs(h[c]->vertices.x - want.x) > 1e-3f || std::fabs(h[c]->vertices.y - want.y) > 1e-3f ||
                    h[c]->vertices.z != 0 || Colour(*h[c]) != Colour(*l[c]) ||
                    h[c]->texCoords.u != l[c]->texCoords.u || h[c]->texCoords.v != l[c]->texCoords.v) {
                    faults += at + "quad " + std::to_string(q) + " is " + Corners(held) + "\n";
                    break;
                }
            }
        }
        total += n;
    }
    const unsigned int held = atlas ? atlas->getTotalQuads() : 0;
    if (held != total) faults += "atlas holds " + std::to_string(held) + " quads for " + std::to_string(total) + "\n";
    return faults;
}

class ArtFontTest : public CspriteTest {
protected:
    void SetUp() override {
        CspriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dir.Write("game/res/digits.csprite", FileBytes(KITE_ARTFONT_CSPRITE));
    }
    void TearDown() override {
        for (CCObject* object : kept) object->release();
        kept.clear();
        if (manager) CCPoolManager::sharedPoolManager()->pop();  // nodes go before the manager
        CspriteTest::TearDown();
    }
    // Each frame drains the autorelease pool: what a test holds across
    // frames it keeps here until the end.
    template <class T>
    T* Keep(T* object) {
        if (object) {
            object->retain();
            kept.push_back(object);
        }
        return object;
    }
    // A kept label of the package, loaded.
    CCLabelArtFont* LoadedLabel(const char* text = nullptr, const char* prefix = "num_") {
        CCLabelArtFont* label = Keep(CCLabelArtFont::createWithSpriteFile(kDigits));
        if (text) label->AddContent(text, prefix);
        EXPECT_TRUE(Pump([&] { return label->IsLoaded(); }));
        return label;
    }
    // A kept batch node of the package, loaded.
    CCArtFontBatchNode* LoadedBatch() {
        CCArtFontBatchNode* batch = Keep(CCArtFontBatchNode::createWithSpriteFile(kDigits));
        EXPECT_TRUE(Pump([&] { return !batch->IsLoading(); }));
        return batch;
    }
    // A new autoreleased label (no package of its own) with the text.
    static CCLabelArtFont* Label(const char* text, const char* prefix = "num_") {
        CCLabelArtFont* label = CCLabelArtFont::create();
        label->AddContent(text, prefix);
        return label;
    }
    // The node visited over a black view, read back.
    RGBAImage Draw(CCNode* node) {
        Clear(0, 0, 0);
        node->visit();
        return Capture();
    }
    // GL draw calls of one visit.
    unsigned int DrawsOf(CCNode* node) {
        const unsigned int before = g_uNumberOfDraws;
        Clear(0, 0, 0);
        node->visit();
        return g_uNumberOfDraws - before;
    }

    std::vector<CCObject*> kept;
};

}  // namespace test
}  // namespace kite
