// CCLabelArtFont: one row of glyph images taken from a csprite package, an
// "art font". The glyph of a name is the first frame of the package's
// animation of that name; text becomes names as prefix + one byte, so
// AddContent("12", "num_") asks for "num_1" and "num_2" (a character of
// several UTF-8 bytes gives one name per byte). Names are only appended.
//
// Layout, in texture pixels, in the label's own coordinates:
//
//   x = -W/2                                 W = Σ (glyph width + space)
//   │┌──────┐    ┌──────────┐    │
//   ││num_1 │ sp │  num_2   │ sp │   align 2: bottoms on y = 0, tops at h
//   │└──────┘    └──────────┘    │   align 1: tops at h/2 (toward zero)
//                                    align 0: tops on y = 0
//
// Each glyph is aligned on its own height. A name the package has no
// animation for takes no room and draws nothing.
//
// The quads are built once per change into the label's own atlas, with a
// copy kept (the local quads). On its own the label draws that atlas with
// its texture; in a CCArtFontBatchNode it draws nothing itself: the batch
// calls updateTransform, which copies the local quads, transformed to the
// batch, into the batch's atlas at the label's atlas index. Every change
// that needs a rebuild (names, alignment, space, colour, opacity, atlas
// index) also marks a batched label dirty, so the batch copies it again in
// the same draw. Content size and offset follow the names at AddContent
// and at the package's arrival only.
//
// The package loads asynchronously (priority 65503) and arrives at the
// earliest in the csprite manager's next update; until then nothing is
// drawn and the content size stays. A label in a batch gets the batch's
// package. A package that fails leaves the label empty.
//
// Main thread only; drawing needs the GL context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/resource/CCResObject.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

class CCResCsprite;
class CCResCspriteLoader;
class CCSpriteFrame;
class CCTextureAtlas;
class ResObjManager;

class CCLabelArtFont : public CCSprite {
    friend class CCArtFontBatchNode;

public:
    KITE_MEM_POOL_DECLARE();

    enum AlignType {
        ALIGN_TOP = 0,
        ALIGN_CENTER = 1,
        ALIGN_BOTTOM = 2,
    };

    // The priority the package loads at.
    static constexpr uint16_t kLoadPriority = 65503;

    CCLabelArtFont();
    ~CCLabelArtFont() override;

    // Autoreleased, without a package.
    static CCLabelArtFont* create();
    // Autoreleased, loading the package; null for a null file.
    static CCLabelArtFont* createWithSpriteFile(const char* file);
    // Cancels an earlier load and starts this one. False (logged) for a null
    // file.
    bool initWithSpriteFile(const char* file);

    // One glyph name; nothing for null.
    void AddContent(const char* name);
    // prefix + c for every byte c of the text; nothing when either is null.
    void AddContent(const char* text, const char* prefix);
    // A type other than 0, 1 or 2 is logged and changes nothing.
    void SetAlignType(AlignType type);
    // Acts on a change of more than 0.001.
    void SetHorzSpace(int space);
    bool IsLoaded() const { return m_pCsprite != nullptr; }
    // The y of a glyph's top edge for the align type.
    float GetTop(float height) const;
    // The package's arrival: the label's atlas on its first texture, then
    // the content size. A package that is not usable is logged and left.
    void OnSpriteLoaded(CCResCsprite* csprite);

    void UpdateContentSizeAndOffset();
    // Only when loaded and marked for rebuilding.
    void BuildVertices();

    // ----- CCSprite
    void draw() override;
    // Batched only: rebuild, report a new quad count to the batch, then
    // copy the quads transformed (or zeroed when hidden) into the batch.
    void updateTransform() override;
    void setOpacity(GLubyte opacity) override;
    void setColor(const ccColor3B& color) override;
    // The quads built, as last reported to the batch node.
    unsigned int getQuadCount() const override { return m_nQuadCount; }
    ccV3F_C4B_T2F_Quad* getQuadPtr() override;
    void setAtlasIndex(uint32_t index) override;
    // Out of a batch the local quads are rebuilt: the atlas holds the
    // batch's coordinates until then.
    void setBatchNode(CCSpriteBatchNode* batchNode) override;

    // ----- state, for tools and tests
    AlignType GetAlignType() const { return m_eAlignType; }
    float GetHorzSpace() const { return m_fHorzSpace; }
    const std::vector<std::string>& GetGlyphNames() const { return m_glyphNames; }
    const std::vector<ccV3F_C4B_T2F_Quad>& GetLocalQuads() const { return m_localQuads; }
    CCTextureAtlas* GetLabelAtlas() const { return m_pAtlas; }
    CCResCsprite* GetCsprite() const { return m_pCsprite; }
    bool NeedsRebuild() const { return m_bNeedRebuild; }

private:
    // The first frame's sprite frame of the named animation, or null.
    CCSpriteFrame* GlyphFrame(const std::string& name) const;
    // Marks the quads for rebuilding and a batched label dirty.
    void MarkRebuild();
    // The displayed colour from the colour as set and the opacity.
    void ApplyColour(const ccColor3B& color);
    void DropLoader();
    void DropCsprite();

    CCTextureAtlas* m_pAtlas = nullptr;          // owned
    CCResCspriteLoader* m_pLoader = nullptr;     // owned
    CCResCsprite* m_pCsprite = nullptr;          // one reference held
    // The manager the loader and the csprite belong to; both are left alone
    // once it is gone, since it destroyed them.
    ResObjManager* m_pLoadManager = nullptr;
    bool m_bNeedRebuild = false;
    bool m_bCountChanged = false;
    unsigned int m_nQuadCount = 0;
    float m_fHorzSpace = 0;
    AlignType m_eAlignType = ALIGN_BOTTOM;
    std::vector<std::string> m_glyphNames;
    std::vector<ccV3F_C4B_T2F_Quad> m_localQuads;
};

// The completion of a label's package load; the loader's cancel keeps it
// from reaching a deleted label.
class ArtFontLoadCallback final : public ResObj::Listner {
public:
    explicit ArtFontLoadCallback(CCLabelArtFont* label) : m_pLabel(label) {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override { delete this; }

private:
    ~ArtFontLoadCallback() = default;

    CCLabelArtFont* m_pLabel;
};

}  // namespace kite
