// The interfaces drawing classes share, so that code can tint, fade, re-blend
// or relabel a node without knowing its class (scripts, actions and controls
// test nodes for them at run time):
//
//   CCRGBAProtocol     colour and opacity, and whether opacity is multiplied
//                      into the colour (premultiplied-alpha textures);
//   CCBlendProtocol    the blend function;
//   CCTextureProtocol  the texture, with its blend function;
//   CCLabelProtocol    a label's text.
#pragma once

#include <GLES2/gl2.h>

#include "kite/cocoa/ccTypes.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

class CCRGBAProtocol {
public:
    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor() = 0;
    virtual GLubyte getOpacity() = 0;
    virtual void setOpacity(GLubyte opacity) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual ~CCRGBAProtocol() {}

    // Cascading of colour and opacity to children; the defaults cascade and
    // take no notice of changes.
    virtual bool isOpacityModifyRGB() const { return true; }
    virtual bool isCascadeColorEnabled() const { return true; }
    virtual void setCascadeColorEnabled(bool enabled) { (void)enabled; }
    virtual void updateDisplayedColor(const ccColor3B& parentColor) { (void)parentColor; }
    virtual bool isCascadeOpacityEnabled() const { return true; }
    virtual void setCascadeOpacityEnabled(bool enabled) { (void)enabled; }
    virtual void updateDisplayedOpacity(GLubyte parentOpacity) { (void)parentOpacity; }
};

class CCBlendProtocol {
public:
    virtual ~CCBlendProtocol() {}
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc() = 0;
};

class CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTextureBase* getTexture() = 0;
    virtual void setTexture(CCTextureBase* texture) = 0;
};

class CCLabelProtocol {
public:
    virtual ~CCLabelProtocol() {}
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;
};

}  // namespace kite
