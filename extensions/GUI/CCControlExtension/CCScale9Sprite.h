// CCScale9Sprite: one image region stretched to any size without distorting
// its border.
//
// The region (the sprite rect, texture pixels) is cut by the cap insets
// into nine pieces, each a CCSprite in one batch node of capacity 9 over the
// image's texture (one draw call), which is this node's child at z -1:
//
//        x    x+ix     x+ix+iw    x+w           pieces   tag  z
//   y    ┌────┬─────────┬────┐                  centre    0   0
//        │ TL │    T    │ TR │  fixed rows      top       1   1
//   y+iy ├────┼─────────┼────┤                  left      2   1
//        │ L  │    C    │ R  │  stretched       right     3   1
//   y+iy ├────┼─────────┼────┤                  bottom    4   1
//   +ih  │ BL │    B    │ BR │  fixed rows      TR, TL    5, 6 2
//   y+h  └────┴─────────┴────┘                  BR, BL    7, 8 2
//
// Texture rows run downwards: the top band (the smaller y) is drawn at the
// top of the node. Cap insets (ix, iy, iw, ih) are relative to the sprite
// rect and name its centre; a zero rect means the default thirds,
// ceil(side / 3 − 0.0001) (an exact third stays exact). A region stored
// rotated in its texture is cut by the rotated table of the source.
//
// Sizes are points: a piece's size is its rect over the resource scale
// (texture pixels per point). The layout runs in visit, only when a size or
// a build changed it and all nine pieces exist: the corners keep their
// size, the edges and the centre stretch by (W − the side caps) / centre
// width; a size below the caps gives negative factors (the middle is drawn
// mirrored). A centre of zero width (height) keeps the factor 1: the caps
// keep their natural size and the far column (row) sits at W − its width.
//
// Before it has an image (create(), or an interface sprite still loading)
// the sprite only stores: size, colour and opacity, gray requests, cap
// insets; each is applied by the build that brings the image. Every build
// applies the stored colour, and the stored opacity once setOpacity has been
// called (until then the pieces are opaque, although getOpacity answers 0).
// Gray switches the batch node's program; a rebuild on the same batch node
// stays gray, a new batch node draws in colour.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCSprite;
class CCSpriteBatchNode;
class CCSpriteFrame;

namespace extension {

class CCScale9Sprite : public CCNode, public CCRGBAProtocol {
public:
    static const char* const TypeName;

    KITE_MEM_POOL_DECLARE();

    // The pieces' slots, in the order setClipRect walks them.
    enum Piece { kTopLeft, kTop, kTopRight, kLeft, kCentre, kRight, kBottomLeft, kBottom, kBottomRight, kPieceCount };

    CCScale9Sprite();
    ~CCScale9Sprite() override;

    // Autoreleased; null (the object deleted) when the initialiser fails: a
    // null name or frame, an unknown frame name, an image that cannot be
    // loaded (each logged).
    static CCScale9Sprite* create();
    static CCScale9Sprite* create(const char* file, const CCRect& rect, const CCRect& capInsets);
    static CCScale9Sprite* create(const char* file, const CCRect& rect);
    static CCScale9Sprite* create(const CCRect& capInsets, const char* file);
    static CCScale9Sprite* create(const char* file);
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* frame, const CCRect& capInsets);
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* frame);
    static CCScale9Sprite* createWithSpriteFrameName(const char* name, const CCRect& capInsets);
    static CCScale9Sprite* createWithSpriteFrameName(const char* name);
    static CCScale9Sprite* node() { return create(); }
    static CCScale9Sprite* spriteWithFile(const char* file, const CCRect& rect, const CCRect& capInsets) {
        return create(file, rect, capInsets);
    }
    static CCScale9Sprite* spriteWithFile(const char* file, const CCRect& rect) { return create(file, rect); }
    static CCScale9Sprite* spriteWithFile(const CCRect& capInsets, const char* file) {
        return create(capInsets, file);
    }
    static CCScale9Sprite* spriteWithFile(const char* file) { return create(file); }
    static CCScale9Sprite* spriteWithSpriteFrame(CCSpriteFrame* frame, const CCRect& capInsets) {
        return createWithSpriteFrame(frame, capInsets);
    }
    static CCScale9Sprite* spriteWithSpriteFrame(CCSpriteFrame* frame) { return createWithSpriteFrame(frame); }
    static CCScale9Sprite* spriteWithSpriteFrameName(const char* name, const CCRect& capInsets) {
        return createWithSpriteFrameName(name, capInsets);
    }
    static CCScale9Sprite* spriteWithSpriteFrameName(const char* name) { return createWithSpriteFrameName(name); }

    // ----- node
    // With a target, the node-level properties only; without one, logged,
    // and an empty sprite: the image, insets and colours are never copied.
    CCObject* clone(CCObject* into) override;
    // Negative (or not-a-number) sizes are refused, logged.
    void setContentSize(const CCSize& size) override;
    // Lays the pieces out first when a size or a build changed them.
    void visit() override;
    void ToGray() override;
    void UnGray() override;

    // ----- sizes
    virtual CCSize getOriginalSize() const { return m_originalSize; }
    virtual CCSize getPreferredSize() { return m_preferredSize; }
    virtual void setPreferredSize(CCSize size);
    // The image's natural size in points, as the last initialiser gave it
    // (zero when it used the whole texture).
    virtual CCSize getRealContentSize() { return m_realContentSize; }

    // ----- cap insets (texture pixels, relative to the sprite rect)
    virtual CCRect getCapInsets() { return m_capInsets; }
    // A rebuild that keeps the content size.
    virtual void setCapInsets(CCRect capInsets);
    virtual float getInsetLeft() { return m_insetLeft; }
    virtual void setInsetLeft(float inset);
    virtual float getInsetTop() { return m_insetTop; }
    virtual void setInsetTop(float inset);
    virtual float getInsetRight() { return m_insetRight; }
    virtual void setInsetRight(float inset);
    virtual float getInsetBottom() { return m_insetBottom; }
    virtual void setInsetBottom(float inset);

    // ----- colour (CCRGBAProtocol): stored, and passed to the pieces
    GLubyte getOpacity() override { return m_opacity; }
    void setOpacity(GLubyte opacity) override;
    const ccColor3B& getColor() override { return m_color; }
    void setColor(const ccColor3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_opacityModifyRGB; }
    using CCRGBAProtocol::isOpacityModifyRGB;

    // ----- initialisation
    // Empty: no batch node, no pieces.
    bool init() override;
    // Builds on `batch` (taken as this node's child). A size set before
    // survives the build. False, logged, for a batch node without texture.
    virtual bool initWithBatchNode(CCSpriteBatchNode* batch, const CCRect& rect, bool rotated,
                                   const CCRect& capInsets);
    virtual bool initWithBatchNode(CCSpriteBatchNode* batch, const CCRect& rect, const CCRect& capInsets);
    // A zero rect is the whole image.
    virtual bool initWithFile(const char* file, const CCRect& rect, const CCRect& capInsets);
    virtual bool initWithFile(const char* file, const CCRect& rect);
    virtual bool initWithFile(const CCRect& capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    // The frame's texture, region, rotation and resource scale.
    virtual bool initWithSpriteFrame(CCSpriteFrame* frame, const CCRect& capInsets);
    virtual bool initWithSpriteFrame(CCSpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const char* name, const CCRect& capInsets);
    virtual bool initWithSpriteFrameName(const char* name);

    // (Re)builds the nine pieces. Without a batch node (none given, none
    // held) it only keeps the insets for the build that brings the image;
    // false then, and for a batch node without texture (logged).
    virtual bool updateWithBatchNode(CCSpriteBatchNode* batch, const CCRect& rect, bool rotated,
                                     const CCRect& capInsets);
    // A new batch node over the frame's texture, its region, default insets;
    // the resource scale stays.
    virtual void setSpriteFrame(CCSpriteFrame* frame);
    // Each existing piece's clip in its batch node (CCSprite::setBatchNodeClip),
    // in this node's coordinates. Not remembered: a later build is unclipped.
    virtual void setClipRect(bool enable, const CCRect& rect);

    // A new sprite over the same texture region with its own batch node
    // (the receiver keeps drawing unchanged); an empty one from an empty
    // receiver.
    CCScale9Sprite* resizableSpriteWithCapInsets(const CCRect& capInsets);

    // Texture pixels per point; the next build uses a new value.
    void setResScale(double scale);
    double getResScale() const { return m_resScale; }

    // ----- what the build made (for controls and tests)
    CCSpriteBatchNode* getBatchNode() const { return m_batch; }
    CCSprite* getPiece(Piece piece) const { return m_pieces[piece]; }
    const CCRect& getSpriteRect() const { return m_spriteRect; }
    bool isSpriteFrameRotated() const { return m_spriteFrameRotated; }
    // The insets the cut used (defaults filled in).
    const CCRect& getInternalCapInsets() const { return m_internalCapInsets; }

    // The default insets of a region of w x h texture pixels: (a, b, a, b)
    // with a = ceil(w / 3 − 0.0001) and b = ceil(h / 3 − 0.0001), the
    // division and subtraction in 32-bit floats; rotated, (b, a, a, b).
    static CCRect DefaultCapInsets(float w, float h, bool rotated);

protected:
    // The layout of the nine pieces in the content size.
    void updatePositions();
    // The four inset values into cap insets: all zero, the defaults.
    void updateCapInset();
    // Insets given while there was nothing to cut, applied by the build that
    // brings the image.
    void applyPendingInsets();

    bool m_positionsDirty = false;

private:
    // Sets the stored colour (and opacity, once set) on the pieces.
    void passColour(bool opacityToo);

    enum class Pending { kNone, kCapInsets, kInsetValues };

    CCSize m_originalSize;
    CCSize m_preferredSize;
    CCRect m_capInsets;
    float m_insetLeft = 0;
    float m_insetTop = 0;
    float m_insetRight = 0;
    float m_insetBottom = 0;
    GLubyte m_opacity = 0;
    bool m_opacitySet = false;
    ccColor3B m_color = {255, 255, 255};
    CCSize m_realContentSize;
    CCRect m_spriteRect;
    bool m_spriteFrameRotated = false;
    CCRect m_internalCapInsets;
    bool m_grayPending = false;
    bool m_ungrayPending = false;
    Pending m_pending = Pending::kNone;
    CCRect m_pendingCapInsets;
    CCSpriteBatchNode* m_batch = nullptr;    // one reference; also the child at z -1
    CCSprite* m_pieces[kPieceCount] = {};    // one reference each
    bool m_opacityModifyRGB = false;
    double m_resScale = 1.0;
};

}  // namespace extension
}  // namespace kite
