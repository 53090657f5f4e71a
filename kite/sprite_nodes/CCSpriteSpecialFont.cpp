/*
 * Builds a one-line text out of named images in a csprite package that is loaded asynchronously.
 * Content is gathered as image names, either one per byte of a text with a prefix or one whole
 * name per call. RegisterTo starts the load while the text holds itself, its parent and its
 * action, and the package's answer reaches OnLoadComplete through SpriteFrameLoadCallback.
 * OnLoadComplete lays the glyphs out around the node's origin, adds the node to the parent and
 * makes one child sprite per position. Every failure path ends in LetGo, which releases what the
 * text holds, its own reference last.
 */
#include "kite/sprite_nodes/CCSpriteSpecialFont.h"

#include <cstring>

#include "kite/actions/CCAction.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"

namespace kite {

const char* const CCSpriteSpecialFont::TypeName = "CCSpriteSpecialFont";

// A null m_pSpecial means the text is no longer listening, so the answer is dropped.
void SpriteFrameLoadCallback::OnPreparedCompleted(ResObj* object) {
    if (!m_pSpecial) return;
    CCResCsprite* package = dynamic_cast<CCResCsprite*>(object);
    if (package && package->IsOk()) {
        m_pSpecial->OnLoadComplete(package);
        return;
    }
    // A package that cannot be shown drops the text, which then lets go of
    // what it holds instead of waiting for ever.
    m_pSpecial->OnTimeOut();
    m_pSpecial->OnLoadComplete(package);
}

CCSpriteSpecialFont::CCSpriteSpecialFont() { m_pszTypeName = TypeName; }

CCSpriteSpecialFont::~CCSpriteSpecialFont() {
    // The resource is released only while the manager that handed it out is still the existing
    // manager; if that manager has gone, the resource is not touched.
    if (m_pResource && m_pResManager == CCResCspriteManager::existingManager()) m_pResource->release();
    m_pResource = nullptr;
}

CCSpriteSpecialFont* CCSpriteSpecialFont::create() {
    CCSpriteSpecialFont* text = new CCSpriteSpecialFont();
    text->autorelease();
    return text;
}

// ------------------------------------------------------------ content

void CCSpriteSpecialFont::AddContent(const char* text, const char* prefix) {
    if (!text || !prefix) {
        CCLog(kLogError, "CCSpriteSpecialFont::AddContent: no %s", text ? "prefix" : "text");
        return;
    }
    const size_t length = std::strlen(prefix);
    if (length > kMaxPrefix) {
        CCLog(kLogError, "CCSpriteSpecialFont::AddContent: a prefix of %zu bytes is longer than %zu", length,
              kMaxPrefix);
        return;
    }
    m_strPrefix = prefix;
    // Each byte of the text becomes one image name, so the prefix "num_" with the text "12" gives
    // "num_1" and "num_2". A multi-byte character is split into several names. A new prefix
    // replaces the previous one only for the bytes added in this call.
    for (const char* c = text; *c; ++c) m_content.push_back(m_strPrefix + *c);
}

void CCSpriteSpecialFont::AddContent(const char* name) {
    if (!name) {
        CCLog(kLogError, "CCSpriteSpecialFont::AddContent: no name");
        return;
    }
    m_content.emplace_back(name);
}

void CCSpriteSpecialFont::SetVerticalAlign(SpecialVerticalAlign align) {
    if (align < SFVA_TOP || align > SFVA_BOTTOM) {
        CCLog(kLogError, "CCSpriteSpecialFont::SetVerticalAlign: no alignment %d", align);
        return;
    }
    m_nVerticalAlign = align;
}

// ------------------------------------------------------------ registering

void CCSpriteSpecialFont::RegisterTo(CCNode* parent, const char* package, const CCPoint& position, CCAction* action) {
    // m_bRegistered is set only after the arguments pass the check, so a call rejected for a null
    // parent or package can be repeated.
    if (m_bRegistered) return;
    if (!parent || !package) {
        CCLog(kLogError, "CCSpriteSpecialFont::RegisterTo: no %s", parent ? "package" : "parent");
        return;
    }
    m_bRegistered = true;
    m_pTargetParent = parent;
    m_pTargetParent->retain();
    m_strPackage = package;
    m_obTargetPosition = position;
    m_pAction = action;
    if (m_pAction) m_pAction->retain();
    // Until the load ends nothing else may hold the text.
    retain();
    m_bHoldsSelf = true;

    m_pResManager = CCResCspriteManager::sharedCCResCspriteManger();
    ResObj* resource = nullptr;
    // The resource comes back through the out-parameter. Only a non-null resource means the
    // callback will later answer.
    m_pResManager->AsyncLoad(m_strPackage, new SpriteFrameLoadCallback(this), &resource, kLoadPriority, 0xFFFFFFFFu,
                             false);
    if (!resource) {
        // The manager made no resource and freed the callback: no answer
        // will come.
        CCLog(kLogError, "CCSpriteSpecialFont: no resource for %s; the text is dropped", m_strPackage.c_str());
        m_bDropped = true;
        LetGo();
        return;
    }
    m_pResource = resource;
    m_pResource->retain();
}

void CCSpriteSpecialFont::removeFromParent() {
    OnTimeOut();
    CCNode::removeFromParent();
}

void CCSpriteSpecialFont::LetGo() {
    if (m_pTargetParent) m_pTargetParent->release();
    m_pTargetParent = nullptr;
    if (m_pAction) m_pAction->release();
    m_pAction = nullptr;
    // The same guard as in the destructor applies: a resource from a manager that has gone is not
    // released.
    if (m_pResource && m_pResManager == CCResCspriteManager::existingManager()) m_pResource->release();
    m_pResource = nullptr;
    if (m_bHoldsSelf) {
        m_bHoldsSelf = false;
        release();  // last: it may delete the text
    }
}

// ------------------------------------------------------------ arrival

void CCSpriteSpecialFont::OnLoadComplete(CCResCsprite* package) {
    // m_bHoldsSelf is cleared by LetGo and by a finished load, so a second answer, or one arriving
    // after a drop, does nothing.
    if (!m_bHoldsSelf) return;  // not waiting for a load
    CCTexture2D* texture = package && package->IsOk() ? package->GetFirstTexture2D() : nullptr;
    if (!m_bDropped && !texture) {
        CCLog(kLogError, "CCSpriteSpecialFont: %s gave no texture; the text is dropped", m_strPackage.c_str());
        m_bDropped = true;
    }
    if (m_bDropped) {
        // The base removeFromParent is called, not this class's override, which would start
        // OnTimeOut again.
        CCNode::removeFromParent();
        LetGo();
        return;
    }
    // Kept through the steps: the parent may refuse the text, and its own
    // reference goes before the sprites are made.
    retain();
    m_bLoaded = true;
    PrepareToRenderByImage(package);
    // The capacity passed to initWithTexture is the number of glyphs that were laid out, which
    // stops at the first missing image.
    initWithTexture(texture, static_cast<unsigned int>(m_positions.size()));
    setPosition(m_obTargetPosition);
    CCNode* parent = m_pTargetParent;
    CCAction* action = m_pAction;
    // Parent and action are moved out of the members before addChild, so a LetGo reached later
    // finds nothing of theirs to release twice.
    m_pTargetParent = nullptr;
    m_pAction = nullptr;
    parent->addChild(this);
    // The self-hold ends once the parent has been asked to hold the text. The retain taken just
    // above keeps the text alive through the remaining steps.
    m_bHoldsSelf = false;
    release();
    AddToRender(parent);
    if (action) runAction(action);
    if (action) action->release();
    parent->release();
    if (m_pResource && m_pResManager == CCResCspriteManager::existingManager()) m_pResource->release();
    m_pResource = nullptr;
    // This release balances the retain taken before the steps began and may delete the text.
    release();
}

bool CCSpriteSpecialFont::GetImageRect(CCResCsprite* package, const char* name, CCRect& rect) {
    if (!package || !name) return false;
    CCAnimation* animation = package->GetAnimationByName(name);
    // A glyph's size is the rect of the first frame of the animation with that name.
    CCAnimationFrame* first = animation ? animation->getAnimFrameByIndex(0) : nullptr;
    CCSpriteFrame* frame = first ? first->getSpriteFrame() : nullptr;
    if (!frame) return false;
    rect = frame->getRect();
    return true;
}

// Per glyph, with W and H the line so far: the new line is W + w + space
// wide and max(H, h) high; earlier glyphs move left by half the growth in
// width and, aligned by their tops or bottoms, by half the growth in height.
void CCSpriteSpecialFont::PrepareToRenderByImage(CCResCsprite* package) {
    for (const std::string& name : m_content) {
        CCRect rect;
        if (!GetImageRect(package, name.c_str(), rect)) {
            CCLog(kLogWarning, "CCSpriteSpecialFont: %s has no image %s; the line ends there", m_strPackage.c_str(),
                  name.c_str());
            break;
        }
        const float w = rect.size.width;
        const float h = rect.size.height;
        const float width = static_cast<float>(m_nWidth);
        const float height = static_cast<float>(m_nHeight);
        const float newWidth = width + w + static_cast<float>(m_nHorzSpace);
        const float newHeight = h > height ? h : height;
        UpdateContentByNewHeigth(newHeight);
        UpdateContentByNewWidth(newWidth);
        AddPosition(rect, newWidth, newHeight);
        // Width and height are stored as integers, so 10.5 becomes 10 and the next glyph starts at
        // 10. For example, with centre alignment and no spacing, a glyph 10 wide is placed at x 0.
        // A second glyph 6 wide moves the first by half of the 6 it added, to x -3, and lands at
        // 10 + 3 - 8 = 5. The line then spans -8 to 8.
        m_nWidth = static_cast<int32_t>(newWidth);
        m_nHeight = static_cast<int32_t>(newHeight);
    }
}

void CCSpriteSpecialFont::UpdateContentByNewHeigth(float height) {
    const float d = (height - static_cast<float>(m_nHeight)) / 2;
    if (m_nVerticalAlign == SFVA_CENTER) return;
    // With top alignment, a line growing from 10 to 20 high moves earlier glyphs up by 5, so their
    // tops stay on the new top edge at 10.
    for (_FontPosition& p : m_positions) p.y += m_nVerticalAlign == SFVA_TOP ? d : -d;
}

void CCSpriteSpecialFont::UpdateContentByNewWidth(float width) {
    const float d = (width - static_cast<float>(m_nWidth)) / 2;
    for (_FontPosition& p : m_positions) p.x -= d;
}

void CCSpriteSpecialFont::AddPosition(const CCRect& rect, float newWidth, float newHeight) {
    _FontPosition p;
    p.rect = rect;
    const float w = rect.size.width;
    const float h = rect.size.height;
    // x is measured from the line's middle. The glyph's left edge sits at the old width, and the
    // whole line is shifted back by half the new width.
    p.x = static_cast<float>(m_nWidth) + w / 2 - newWidth / 2;
    switch (m_nVerticalAlign) {
        case SFVA_TOP:
            p.y = newHeight / 2 - h / 2;
            break;
        case SFVA_CENTER:
            p.y = 0;
            break;
        default:
            p.y = h / 2 - newHeight / 2;
            break;
    }
    m_positions.push_back(p);
}

void CCSpriteSpecialFont::AddToRender(CCNode* parent) {
    CCTexture2D* texture = getTexture();
    // Sprites are made only after a load that succeeded. parent is checked but does not receive
    // them, since each glyph becomes a child of the text itself.
    if (!parent || !m_bLoaded || !texture) return;
    for (const _FontPosition& p : m_positions) {
        CCSprite* glyph = CCSprite::createWithTexture(texture, p.rect);
        // If a sprite cannot be created, that one glyph is left out and the rest are still placed.
        if (!glyph) continue;
        glyph->setPosition(CCPoint(p.x, p.y));
        addChild(glyph);
    }
}

}  // namespace kite
