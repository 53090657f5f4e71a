// CCSpriteSpecialFont: a short line of images from a csprite package shown
// over the scene for a moment, such as damage numbers over a character.
// Each entry of the content names an animation whose first frame is the
// image; AddContent(text, prefix) makes one name per byte of the text.
//
// A script makes one, gives it content and registers it onto a parent at a
// position with an action. RegisterTo asks the csprite manager for the
// package and keeps the text, the parent and the action alive until the
// load ends; then the text lays the images out side by side, each followed
// by the horizontal space, the whole line centred on the position:
//
//        -W/2              0              W/2     W = Σ (w + space)
//   align 0  ┌──┐┌──────┐                         tops at H/2
//            └──┘│      │┌──┐                     (1: centres at 0,
//                └──────┘└──┘                      2: bottoms at -H/2)
//
// adds itself to the parent, one sprite per image, and runs the action. A
// name the package lacks ends the line there. A text removed from its
// parent (or timed out) before the package arrived, or whose package fails,
// is dropped: never added, its action never run, everything it held let go.
//
// The images come from the package's first texture. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/resource/CCResObject.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"

namespace kite {

class CCAction;
class CCResCsprite;

// What a csprite load reports to.
class CCSpriteSpecial {
public:
    virtual void OnLoadComplete(CCResCsprite* package) = 0;
    virtual void OnTimeOut() = 0;

protected:
    ~CCSpriteSpecial() = default;
};

// The completion of a floating text's load. A usable package goes to
// OnLoadComplete; a failed one drops the text (OnTimeOut, then
// OnLoadComplete, which lets it go).
class SpriteFrameLoadCallback final : public ResObj::Listner {
public:
    explicit SpriteFrameLoadCallback(CCSpriteSpecial* special) : m_pSpecial(special) {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override { delete this; }

private:
    ~SpriteFrameLoadCallback() = default;

    CCSpriteSpecial* m_pSpecial;  // not retained: the text holds itself
};

// A glyph's place, relative to the text's position, and its rectangle in
// the package texture (points).
struct _FontPosition {
    float x = 0;
    float y = 0;
    CCRect rect;
};

typedef int32_t SpecialVerticalAlign;

class CCSpriteSpecialFont : public CCSpriteBatchNode, public CCSpriteSpecial {
public:
    KITE_MEM_POOL_DECLARE();

    enum {
        SFVA_TOP = 0,
        SFVA_CENTER = 1,
        SFVA_BOTTOM = 2,
        SFVA_COUNT = 3,
    };
    static const char* const TypeName;
    static constexpr uint16_t kLoadPriority = 0xFFDF;
    // A name is the prefix, one byte and the terminating zero in 256 bytes.
    static constexpr size_t kMaxPrefix = 254;

    CCSpriteSpecialFont();
    ~CCSpriteSpecialFont() override;

    // Autoreleased and empty; its batch node is made when the package
    // arrives.
    static CCSpriteSpecialFont* create();

    // Prefix + one byte for every byte of the text; nothing (logged) when
    // either is null or the prefix is longer than 254 bytes.
    void AddContent(const char* text, const char* prefix);
    // The whole name as one entry; nothing for null.
    void AddContent(const char* name);
    // 0, 1 or 2; anything else is logged and changes nothing.
    void SetVerticalAlign(SpecialVerticalAlign align);
    void SetHorzSpace(int space) { m_nHorzSpace = space; }
    // Once: later calls change nothing. A null parent or package name is
    // logged and changes nothing.
    void RegisterTo(CCNode* parent, const char* package, const CCPoint& position, CCAction* action);

    // Drops a text still loading, then leaves the parent.
    void removeFromParent() override;

    void OnLoadComplete(CCResCsprite* package) override;
    void OnTimeOut() override { m_bDropped = true; }

    // The rectangle of the first frame of the named animation; false without.
    static bool GetImageRect(CCResCsprite* package, const char* name, CCRect& rect);

    // ----- state, for tools and tests
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    bool IsLoaded() const { return m_bLoaded; }
    bool IsDropped() const { return m_bDropped; }
    bool IsRegistered() const { return m_bRegistered; }
    // Registered, and its load has not ended yet.
    bool IsWaiting() const { return m_bHoldsSelf; }
    const std::vector<_FontPosition>& GetPositions() const { return m_positions; }
    const std::vector<std::string>& GetContent() const { return m_content; }
    const std::string& GetPackageName() const { return m_strPackage; }
    SpecialVerticalAlign GetVerticalAlign() const { return m_nVerticalAlign; }
    int GetHorzSpace() const { return m_nHorzSpace; }

private:
    void PrepareToRenderByImage(CCResCsprite* package);
    void UpdateContentByNewHeigth(float height);
    void UpdateContentByNewWidth(float width);
    void AddPosition(const CCRect& rect, float newWidth, float newHeight);
    // One sprite per position, in content order, when there is a parent.
    void AddToRender(CCNode* parent);
    // Lets go of the parent, the action, the package and the text's own
    // reference; may delete the text.
    void LetGo();

    int32_t m_nHorzSpace = 10;
    SpecialVerticalAlign m_nVerticalAlign = SFVA_TOP;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    bool m_bLoaded = false;
    std::string m_strPackage;
    std::vector<_FontPosition> m_positions;
    std::string m_strPrefix;
    std::vector<std::string> m_content;
    CCNode* m_pTargetParent = nullptr;  // retained while registered
    CCPoint m_obTargetPosition;
    CCAction* m_pAction = nullptr;       // retained while registered
    bool m_bDropped = false;
    bool m_bRegistered = false;
    // Held from RegisterTo until the load ends.
    bool m_bHoldsSelf = false;
    ResObj* m_pResource = nullptr;       // one reference held
    ResObjManager* m_pResManager = nullptr;
};

}  // namespace kite
