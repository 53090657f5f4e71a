// CCScale9Sprite: an image region stretched to any size without distorting
// its border.
//
// For now a least stand-in without the nine slices: it draws its picture
// stretched whole to its content size (an empty one draws nothing). The
// picture is a region of an image file, or (CCScale9SpriteUI) a piece of a
// csprite package. Until a size is set, the sprite takes its picture's.
// The interface-controls issue replaces it in place.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"

namespace kite {

class CCSprite;

namespace extension {

// mempool-roster: stand-in
class CCScale9Sprite : public CCNode {
public:
    ~CCScale9Sprite() override;
    // An empty nine-slice sprite, autoreleased.
    static CCScale9Sprite* create();
    // The region `rect` (pixels) of the image file `file` (a full path or
    // one the file utilities resolve); the cap insets are kept and not used.
    // Null when the image cannot be loaded.
    static CCScale9Sprite* create(const char* file, const CCRect& rect, const CCRect& capInsets);

    void setContentSize(const CCSize& size) override;
    void draw() override;
    const CCRect& getCapInsets() const { return m_capInsets; }
    // The picture drawn, null when none (yet).
    CCNode* getPicture() const { return m_picture; }

protected:
    // Takes `picture` (retained) as what is drawn; its size becomes the
    // sprite's unless one was set.
    void setPicture(CCNode* picture);

private:
    CCNode* m_picture = nullptr;
    CCRect m_capInsets;
    bool m_sizeSet = false;
};

}  // namespace extension
}  // namespace kite
