/*
 * Cuts one texture region into nine sprites held in a private batch node, and stretches them so
 * the corners keep their size while the edges and centre follow the content size. Initialisation
 * picks a texture (file, frame or frame name). updateWithBatchNode cuts the region by the cap
 * insets (thirds when they are zero), makes the nine pieces and sets the content size to the
 * region's size in points. visit lays the pieces out only after the size or the pieces have
 * changed. Insets and gray requests made before any batch exists are stored and applied at the
 * next build. Setting the content size always sets the preferred size too.
 */
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"

#include <cmath>

#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {
namespace extension {

namespace {

// All nine pieces share one atlas: one draw call a sprite.
const unsigned int kPieceCapacity = 9;
// Under the node's own children.
const int kBatchZOrder = -1;

// Tag and z-order of each slot (the pieces' table: the centre under the
// edges, the edges under the corners).
struct PieceKind {
    int tag;
    int z;
};
// Indexed by Piece slot, as updateWithBatchNode reads it: kKinds[slot] gives the tag and z the
// piece takes in the batch.
const PieceKind kKinds[CCScale9Sprite::kPieceCount] = {
    {6, 2},  // top-left
    {1, 1},  // top
    {5, 2},  // top-right
    {2, 1},  // left
    {0, 0},  // centre
    {3, 1},  // right
    {8, 2},  // bottom-left
    {4, 1},  // bottom
    {7, 2},  // bottom-right
};

using P = CCScale9Sprite::Piece;
// Creation (and so atlas) order of the pieces.
const P kPlainOrder[] = {P::kCentre, P::kTop, P::kBottom, P::kLeft, P::kRight,
                         P::kTopLeft, P::kTopRight, P::kBottomLeft, P::kBottomRight};
// Each order names all nine slots exactly once, so every build fills every entry of m_pieces.
const P kRotatedOrder[] = {P::kCentre, P::kBottom, P::kTop, P::kRight, P::kLeft,
                           P::kTopRight, P::kTopLeft, P::kBottomRight, P::kBottomLeft};

// The engine assertion with the condition's text as given.
bool Check(bool ok, const char* condition, const char* message) {
    // Only logs and never stops. Returning the condition lets callers write if (!Check(...))
    // return false.
    if (!ok) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return ok;
}

// Texture pixels to points: a side of 60 at a resource scale of 2.0 gives 30.
float Over(float side, double resScale) { return static_cast<float>(side / resScale); }

// The rect of each piece for the sprite rect (x, y, w, h) and the insets
// (ix, iy, iw, ih). Rotated, the region lies turned a quarter in the
// texture and the insets were given in its own (unturned) terms.
void PieceRects(const CCRect& r, const CCRect& in, bool rotated, CCRect out[CCScale9Sprite::kPieceCount]) {
    // Unrotated example: rect (0, 0, 90, 60) with insets (30, 20, 30, 20) gives centre (30, 20,
    // 30, 20), top (30, 0, 30, 20), bottom (30, 40, 30, 60 − 40 = 20) and right (60, 20, 90 − 60 =
    // 30, 20).
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    const float ix = in.origin.x, iy = in.origin.y, iw = in.size.width, ih = in.size.height;
    out[P::kCentre] = CCRect(x + ix, y + iy, iw, ih);
    if (!rotated) {
        out[P::kTop] = CCRect(x + ix, y, iw, iy);
        out[P::kBottom] = CCRect(x + ix, y + iy + ih, iw, h - (iy + ih));
        out[P::kLeft] = CCRect(x, y + iy, ix, ih);
        out[P::kRight] = CCRect(x + ix + iw, y + iy, w - (ix + iw), ih);
        out[P::kTopLeft] = CCRect(x, y, ix, iy);
        out[P::kTopRight] = CCRect(x + ix + iw, y, w - (ix + iw), iy);
        out[P::kBottomLeft] = CCRect(x, y + iy + ih, ix, h - (iy + ih));
        out[P::kBottomRight] = CCRect(x + ix + iw, y + iy + ih, w - (ix + iw), h - (iy + ih));
        return;
    }
    // Even turned, the sizes still add up to the region. The widths iy, iw and w − iy − iw give w,
    // and the heights ix, ih and h − ih − ix give h.
    out[P::kTop] = CCRect(x + ix + ih, y + iy, iw, h - ih - ix);
    out[P::kBottom] = CCRect(x, y + iy, iw, ix);
    out[P::kLeft] = CCRect(x + ix, y, iy, ih);
    out[P::kRight] = CCRect(x + ix, y + iy + iw, w - iy - iw, ih);
    out[P::kTopLeft] = CCRect(x + ix + ih, y, iy, h - ih - ix);
    out[P::kTopRight] = CCRect(x + ix + ih, y + iy + iw, w - iy - iw, h - ih - ix);
    out[P::kBottomLeft] = CCRect(x, y, iy, ix);
    out[P::kBottomRight] = CCRect(x, y + iy + iw, w - iy - iw, ix);
}

// A zero rect stands for the whole texture when used as the region, and for thirds when used as
// the insets.
bool IsZero(const CCRect& rect) { return rect.equals(CCRectZero); }

}  // namespace

const char* const CCScale9Sprite::TypeName = "CCScale9Sprite";

CCScale9Sprite::CCScale9Sprite() { m_pszTypeName = TypeName; }

// Drops the references a build took: one per piece (from new) and one on the batch node.
CCScale9Sprite::~CCScale9Sprite() {
    for (CCSprite*& piece : m_pieces) {
        if (piece) piece->release();
        piece = nullptr;
    }
    if (m_batch) m_batch->release();
    m_batch = nullptr;
}

// ------------------------------------------------------------ creation

namespace {
// A failed initialiser deletes the sprite (count still 1, never autoreleased) and yields null.
// Success hands it to the autorelease pool.
template <class Init>
CCScale9Sprite* Made(Init init) {
    CCScale9Sprite* sprite = new CCScale9Sprite();
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}
}  // namespace

CCScale9Sprite* CCScale9Sprite::create() {
    return Made([](CCScale9Sprite* s) { return s->init(); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, const CCRect& rect, const CCRect& capInsets) {
    return Made([&](CCScale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, const CCRect& rect) {
    return Made([&](CCScale9Sprite* s) { return s->initWithFile(file, rect); });
}

CCScale9Sprite* CCScale9Sprite::create(const CCRect& capInsets, const char* file) {
    return Made([&](CCScale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file) {
    return Made([&](CCScale9Sprite* s) { return s->initWithFile(file); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* frame, const CCRect& capInsets) {
    return Made([&](CCScale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* frame) {
    return Made([&](CCScale9Sprite* s) { return s->initWithSpriteFrame(frame); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* name, const CCRect& capInsets) {
    return Made([&](CCScale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* name) {
    return Made([&](CCScale9Sprite* s) { return s->initWithSpriteFrameName(name); });
}

// ------------------------------------------------------------ initialisation

bool CCScale9Sprite::init() { return initWithBatchNode(nullptr, CCRectZero, CCRectZero); }

// The two-rect form cuts an unrotated region.
bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batch, const CCRect& rect, const CCRect& capInsets) {
    return initWithBatchNode(batch, rect, false, capInsets);
}

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batch, const CCRect& rect, bool rotated,
                                       const CCRect& capInsets) {
    // Without a batch (as init passes) nothing is built but the call still succeeds: the sprite
    // stays empty until a later build or setSpriteFrame.
    bool built = true;
    if (batch) {
        const CCSize kept = getContentSize();
        built = updateWithBatchNode(batch, rect, rotated, capInsets);
        if (built) {
            // A size set before the image was known survives the build.
            if (!kept.equals(CCSizeZero)) setContentSize(kept);
            // From the rect as given: a zero rect (the whole texture) gives
            // zero here.
            m_realContentSize = CCSize(Over(rect.size.width, m_resScale), Over(rect.size.height, m_resScale));
            applyPendingInsets();
        }
    }
    // The next visit lays out whatever pieces exist.
    m_positionsDirty = true;
    return built;
}

bool CCScale9Sprite::initWithFile(const char* file, const CCRect& rect, const CCRect& capInsets) {
    // Going on without a name or an image would cut a texture that is not
    // there: the sprite is refused instead.
    if (!Check(file != nullptr, "file != NULL", "Invalid file for sprite")) return false;
    CCSpriteBatchNode* batch = CCSpriteBatchNode::create(file, kPieceCapacity);
    if (!batch || !batch->getTexture()) {
        CCLog(kLogError, "CCScale9Sprite: cannot load the image %s", file);
        return false;
    }
    // A zero rect cuts the whole texture; zero insets cut it in thirds.
    return initWithBatchNode(batch, rect, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file, const CCRect& rect) {
    if (!Check(file != nullptr, "file != NULL", "Invalid file for sprite")) return false;
    return initWithFile(file, rect, CCRectZero);
}

// The insets-first form passes a zero rect, so the whole texture is cut.
bool CCScale9Sprite::initWithFile(const CCRect& capInsets, const char* file) {
    return initWithFile(file, CCRectZero, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file) { return initWithFile(file, CCRectZero); }

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* frame, const CCRect& capInsets) {
    if (!Check(frame != nullptr, "spriteFrame != NULL", "Sprite frame must be not nil")) return false;
    CCTexture2D* texture = frame->getTexture();
    if (!texture) {
        CCLog(kLogError, "CCScale9Sprite: the sprite frame has no texture");
        return false;
    }
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, kPieceCapacity);
    // Set before the build, because the build divides the region by m_resScale for the original
    // size and passes the scale to each piece.
    setResScale(frame->getResScale());
    return initWithBatchNode(batch, frame->getRect(), frame->isRotated(), capInsets);
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* frame) {
    if (!Check(frame != nullptr, "spriteFrame != NULL", "Invalid spriteFrame for sprite")) return false;
    return initWithSpriteFrame(frame, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* name, const CCRect& capInsets) {
    if (!Check(name != nullptr, "spriteFrameName != NULL", "Invalid spriteFrameName for sprite")) return false;
    // The lookup's result is not checked here; a null frame is refused by initWithSpriteFrame's
    // own check.
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    return initWithSpriteFrame(frame, capInsets);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* name) { return initWithSpriteFrameName(name, CCRectZero); }

// ------------------------------------------------------------ the build

CCRect CCScale9Sprite::DefaultCapInsets(float w, float h, bool rotated) {
    // In floats as the cut has always been made, so that exact thirds stay
    // exact (90 / 3 − e rounds up to 30, not 31).
    const float e = 0.0001f;
    // For w = 100, 100 / 3 − e is about 33.33, which ceils to 34. A 100 × 60 region thus gets
    // insets (34, 20, 34, 20), leaving a right column of 100 − 68 = 32.
    const float a = static_cast<float>(std::ceil(static_cast<double>(w / 3.0f - e)));
    const float b = static_cast<float>(std::ceil(static_cast<double>(h / 3.0f - e)));
    // Rotated, the two values swap places to match the turned region.
    return rotated ? CCRect(b, a, a, b) : CCRect(a, b, a, b);
}

bool CCScale9Sprite::updateWithBatchNode(CCSpriteBatchNode* batch, const CCRect& rect, bool rotated,
                                         const CCRect& capInsets) {
    if (!batch) {
        // An existing build is kept rather than torn down when no batch is passed.
        if (m_batch) {
            CCLog(kLogError, "CCScale9Sprite: no batch node given to build on; the pieces stay");
            return false;
        }
        // Nothing to cut yet (an interface sprite still loading): the insets
        // wait for the image.
        m_capInsets = m_pendingCapInsets = capInsets;
        m_pending = Pending::kCapInsets;
        return false;
    }
    CCTexture2D* texture = batch->getTexture();
    if (!texture) {
        CCLog(kLogError, "CCScale9Sprite: the batch node has no texture to cut; nothing is built");
        return false;
    }
    // Saved and passed again at the end, so the new pieces take the node's colour (and fade, when
    // one was set).
    const GLubyte opacity = m_opacity;
    const ccColor3B color = m_color;

    // Drops this sprite's own references; the old pieces leave the batch at
    // removeAllChildrenWithCleanup below.
    for (CCSprite*& piece : m_pieces) {
        if (piece) piece->release();
        piece = nullptr;
    }
    // When the same batch is passed again (as setCapInsets does), it is kept and only emptied.
    if (batch != m_batch) {
        batch->retain();
        if (m_batch) {
            m_batch->removeFromParentAndCleanup(true);
            m_batch->release();
        }
        m_batch = batch;
    }
    // A reused batch must hold only the nine new pieces, so its old children go first.
    m_batch->removeAllChildrenWithCleanup(true);

    m_capInsets = capInsets;
    CCRect region = rect;
    if (IsZero(region)) {
        const CCSize whole = texture->getContentSize();
        region = CCRect(0, 0, whole.width, whole.height);
    }
    m_spriteRect = region;
    m_spriteFrameRotated = rotated;
    // The preferred size is reset to the region's size in points along with the original size.
    m_originalSize = CCSize(Over(region.size.width, m_resScale), Over(region.size.height, m_resScale));
    m_preferredSize = m_originalSize;

    // m_capInsets keeps what was given (possibly zero); m_internalCapInsets is what the cut
    // actually uses.
    m_internalCapInsets = IsZero(capInsets)
                              ? DefaultCapInsets(region.size.width, region.size.height, rotated)
                              : capInsets;

    CCRect rects[kPieceCount];
    PieceRects(region, m_internalCapInsets, rotated, rects);
    // Each piece comes from new and is kept in m_pieces with its count of 1. The batch holds it as
    // a child, with the slot's z and tag.
    for (P slot : rotated ? kRotatedOrder : kPlainOrder) {
        CCSprite* piece = new CCSprite();
        piece->initWithTexture(texture, rects[slot], rotated, m_resScale);
        m_pieces[slot] = piece;
        m_batch->addChild(piece, kKinds[slot].z, kKinds[slot].tag);
    }

    // Every build resets the size to the region's. Callers that must keep a size
    // (initWithBatchNode, setCapInsets) save it first and set it again afterwards.
    setContentSize(m_originalSize);
    // Added once. Later builds on the same batch find it already parented here.
    if (m_batch->getParent() != this) addChild(m_batch, kBatchZOrder);

    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    // A gray request from before the batch existed. ToGray and UnGray each clear the other's flag,
    // so at most one of the two blocks runs.
    if (m_grayPending) {
        m_batch->setShaderProgram(shaders->programForKey(kCCShader_PositionGray));
        m_grayPending = false;
        CCNode::ToGray();
    }
    if (m_ungrayPending) {
        m_batch->setShaderProgram(shaders->programForKey(kCCShader_PositionTextureColor));
        m_ungrayPending = false;
        CCNode::UnGray();
    }

    // The colour always; the opacity only once it was set, so that a sprite
    // nobody faded stays opaque (the stored value starts at 0).
    m_opacity = opacity;
    m_color = color;
    // Colour and, when one was set, opacity reach the new pieces through the setters below.
    passColour(m_opacitySet);
    return true;
}

void CCScale9Sprite::passColour(bool opacityToo) {
    if (opacityToo) setOpacity(m_opacity);
    setColor(m_color);
}

// Builds on a new batch of the frame's texture, with thirds as the insets.
void CCScale9Sprite::setSpriteFrame(CCSpriteFrame* frame) {
    if (!Check(frame != nullptr, "spriteFrame != NULL", "Sprite frame must be not nil")) return;
    CCTexture2D* texture = frame->getTexture();
    if (!texture) {
        CCLog(kLogError, "CCScale9Sprite: the sprite frame has no texture");
        return;
    }
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, kPieceCapacity);
    updateWithBatchNode(batch, frame->getRect(), frame->isRotated(), CCRectZero);
    // Zeroed so that a later setInset* call does not mix the new frame with side values meant for
    // the old image.
    m_insetLeft = m_insetTop = m_insetRight = m_insetBottom = 0;
    // The frame brings its own cut: insets waiting for an image are void.
    m_pending = Pending::kNone;
}

// ------------------------------------------------------------ insets

void CCScale9Sprite::setCapInsets(CCRect capInsets) {
    // Stored until initWithBatchNode's applyPendingInsets runs after a build.
    if (!m_batch) {
        m_capInsets = m_pendingCapInsets = capInsets;
        m_pending = Pending::kCapInsets;
        return;
    }
    // The rebuild resets the size to the region's, so the current size is saved and set again.
    const CCSize kept = getContentSize();
    updateWithBatchNode(m_batch, m_spriteRect, m_spriteFrameRotated, capInsets);
    setContentSize(kept);
}

void CCScale9Sprite::setInsetLeft(float inset) {
    m_insetLeft = inset;
    updateCapInset();
}

void CCScale9Sprite::setInsetTop(float inset) {
    m_insetTop = inset;
    updateCapInset();
}

void CCScale9Sprite::setInsetRight(float inset) {
    m_insetRight = inset;
    updateCapInset();
}

void CCScale9Sprite::setInsetBottom(float inset) {
    m_insetBottom = inset;
    updateCapInset();
}

void CCScale9Sprite::updateCapInset() {
    if (!m_batch) {
        m_pending = Pending::kInsetValues;
        return;
    }
    // All four at zero means thirds, through zero insets.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0) {
        setCapInsets(CCRectZero);
        return;
    }
    const float w = m_spriteRect.size.width, h = m_spriteRect.size.height;
    const float l = m_insetLeft, t = m_insetTop, r = m_insetRight, b = m_insetBottom;
    // Example: w = 100, h = 60, left 10, top 5, right 20, bottom 15. Unrotated, this gives (10, 5,
    // 70, 40). Rotated, it gives (15, 10, 70, 40): the bottom and left values lead.
    if (m_spriteFrameRotated)
        setCapInsets(CCRect(b, l, w - r - l, h - t - b));
    else
        setCapInsets(CCRect(l, t, w - l - r, h - t - b));
}

void CCScale9Sprite::applyPendingInsets() {
    // Cleared before acting, so each stored request is applied at most once.
    const Pending pending = m_pending;
    m_pending = Pending::kNone;
    if (pending == Pending::kCapInsets) {
        setCapInsets(m_pendingCapInsets);
    } else if (pending == Pending::kInsetValues) {
        // All-zero values are skipped, which keeps the insets the build just used.
        if (m_insetLeft != 0 || m_insetTop != 0 || m_insetRight != 0 || m_insetBottom != 0) updateCapInset();
    }
}

// ------------------------------------------------------------ sizes and layout

void CCScale9Sprite::setContentSize(const CCSize& size) {
    // Written with a negation so that NaN sides are refused along with negative ones.
    if (!(size.width >= 0) || !(size.height >= 0)) {
        CCLog(kLogWarning, "CCScale9Sprite: the size (%g, %g) is refused; it stays (%g, %g)",
              static_cast<double>(size.width), static_cast<double>(size.height),
              static_cast<double>(getContentSize().width), static_cast<double>(getContentSize().height));
        return;
    }
    CCNode::setContentSize(size);
    m_positionsDirty = true;
    // The preferred size always follows the content size.
    m_preferredSize = size;
}

// The content size's setter keeps the preferred size equal to it.
void CCScale9Sprite::setPreferredSize(CCSize size) { setContentSize(size); }

void CCScale9Sprite::setResScale(double scale) {
    // Later builds use this scale to convert pixel sizes to points.
    m_resScale = scale;
    needUpdate();
}

// Layout is deferred to the draw, so several size changes in one frame cost one layout.
void CCScale9Sprite::visit() {
    if (m_positionsDirty) {
        updatePositions();
        m_positionsDirty = false;
    }
    CCNode::visit();
}

//   y ▲
//     │ TL │ T (×h) │ TR │   bottom height + middle height
//     │ L  │ C      │ R  │   bottom height
//     │ BL │ B (×h) │ BR │   0
//     └────┴────────┴────┴─► x
//     0    left     left + middle width
void CCScale9Sprite::updatePositions() {
    // Before the first build there is nothing to place.
    for (CCSprite* piece : m_pieces)
        if (!piece) return;
    const CCSize size = getContentSize();
    const CCSize tl = m_pieces[kTopLeft]->getContentSize();
    const CCSize tr = m_pieces[kTopRight]->getContentSize();
    const CCSize bl = m_pieces[kBottomLeft]->getContentSize();
    const CCSize c = m_pieces[kCentre]->getContentSize();

    // Example: a size of 200 × 100 with corners of 30 × 20 and a centre of 40 × 20. The stretch
    // width is 140, giving a horizontal factor of 3.5. The stretch height is 60, giving a vertical
    // factor of 3. The right column then sits at x = 30 + 140 = 170 and the top row at y = 20 + 60
    // = 80.
    const float stretchWidth = size.width - tl.width - tr.width;
    const float stretchHeight = size.height - tl.height - bl.height;
    // A centre without width (height) has nothing to stretch: the caps keep
    // their size and the far side moves to the edge. Negative factors are
    // kept: they mirror the middle.
    const float horizontal = c.width != 0 ? stretchWidth / c.width : 1.0f;
    const float vertical = c.height != 0 ? stretchHeight / c.height : 1.0f;
    const float middleWidth = c.width != 0 ? c.width * horizontal : stretchWidth;
    const float middleHeight = c.height != 0 ? c.height * vertical : stretchHeight;
    const float leftWidth = bl.width;
    const float bottomHeight = bl.height;

    // Zero anchors make each position the piece's bottom-left corner.
    for (CCSprite* piece : m_pieces) piece->setAnchorPoint(CCPointZero);
    m_pieces[kCentre]->setScaleX(horizontal);
    m_pieces[kCentre]->setScaleY(vertical);
    m_pieces[kBottomLeft]->setPosition(CCPoint(0, 0));
    m_pieces[kBottomRight]->setPosition(CCPoint(leftWidth + middleWidth, 0));
    m_pieces[kTopLeft]->setPosition(CCPoint(0, bottomHeight + middleHeight));
    m_pieces[kTopRight]->setPosition(CCPoint(leftWidth + middleWidth, bottomHeight + middleHeight));
    m_pieces[kLeft]->setPosition(CCPoint(0, bottomHeight));
    m_pieces[kLeft]->setScaleY(vertical);
    m_pieces[kRight]->setPosition(CCPoint(leftWidth + middleWidth, bottomHeight));
    m_pieces[kRight]->setScaleY(vertical);
    m_pieces[kBottom]->setPosition(CCPoint(leftWidth, 0));
    m_pieces[kBottom]->setScaleX(horizontal);
    m_pieces[kTop]->setPosition(CCPoint(leftWidth, bottomHeight + middleHeight));
    m_pieces[kTop]->setScaleX(horizontal);
    m_pieces[kCentre]->setPosition(CCPoint(leftWidth, bottomHeight));
}

// ------------------------------------------------------------ colour

namespace {
// Each child of the batch node that takes colour: the pieces.
template <class F>
void EachColoured(CCSpriteBatchNode* batch, F f) {
    // Nothing to colour before a build.
    if (!batch || !batch->getChildren()) return;
    for (CCObject* object : *batch->getChildren())
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(object)) f(rgba);
}
}  // namespace

void CCScale9Sprite::setOpacity(GLubyte opacity) {
    m_opacity = opacity;
    // The build reads this flag to decide whether to pass the opacity to new pieces.
    m_opacitySet = true;
    EachColoured(m_batch, [opacity](CCRGBAProtocol* piece) { piece->setOpacity(opacity); });
}

void CCScale9Sprite::setColor(const ccColor3B& color) {
    m_color = color;
    EachColoured(m_batch, [&color](CCRGBAProtocol* piece) { piece->setColor(color); });
}

void CCScale9Sprite::setOpacityModifyRGB(bool value) {
    m_opacityModifyRGB = value;
    EachColoured(m_batch, [value](CCRGBAProtocol* piece) { piece->setOpacityModifyRGB(value); });
}

// ------------------------------------------------------------ gray, clip, clone

void CCScale9Sprite::ToGray() {
    // No batch yet: the request waits for the next build, replacing any pending UnGray.
    if (!m_batch) {
        m_grayPending = true;
        m_ungrayPending = false;
        return;
    }
    m_batch->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionGray));
    CCNode::ToGray();
}

void CCScale9Sprite::UnGray() {
    // Likewise waits, and cancels any pending ToGray.
    if (!m_batch) {
        m_grayPending = false;
        m_ungrayPending = true;
        return;
    }
    m_batch->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    CCNode::UnGray();
}

void CCScale9Sprite::setClipRect(bool enable, const CCRect& rect) {
    for (CCSprite* piece : m_pieces)
        if (piece) piece->setBatchNodeClip(enable, rect);
}

CCObject* CCScale9Sprite::clone(CCObject* into) {
    // With a target, only the node part is copied. Without one, the call logs and returns a new
    // empty sprite.
    if (into) return CCNode::clone(into);
    Check(false, "false", "clone is not implemeted in CCScale9Sprite");
    return create();
}

CCScale9Sprite* CCScale9Sprite::resizableSpriteWithCapInsets(const CCRect& capInsets) {
    CCScale9Sprite* sprite = new CCScale9Sprite();
    // Starts empty, so the result is still usable when the receiver has no texture.
    sprite->init();
    CCTexture2D* texture = m_batch ? m_batch->getTexture() : nullptr;
    if (texture) {
        // A batch node of its own: the receiver's is its child and holds its
        // pieces, and building on it would take both from the receiver.
        sprite->setResScale(m_resScale);
        sprite->initWithBatchNode(CCSpriteBatchNode::createWithTexture(texture, kPieceCapacity), m_spriteRect,
                                  m_spriteFrameRotated, capInsets);
    } else {
        // Without a texture, the insets wait for the result's first build.
        sprite->setCapInsets(capInsets);
    }
    sprite->autorelease();
    return sprite;
}

}  // namespace extension
}  // namespace kite
