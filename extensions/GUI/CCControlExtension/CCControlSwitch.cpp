/*
 * Builds the on/off switch and the masked picture it slides. The control turns touches into slide
 * positions and setOn calls, and each setOn tweens the switch sprite's slide position toward one
 * end. The sprite clamps that position, places the on and off images, labels and thumb around it,
 * renders images and labels into a reused offscreen target of the mask's size, and draws that
 * texture through the mask shader. The slide position is the state the two share: a drag sets it
 * directly, the tween sets it through updateTweenAction, and each change lays out and renders
 * again. Every touch method dereferences the sprite, so touches rely on init having made it.
 */
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"

#include <cstddef>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionManager.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/shaders/ccShaders.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {
namespace extension {

// The switch sprite's pool lives with its only user.
KITE_MEM_POOL_DEFINE(CCControlSwitchSprite, 8);

namespace {

// The whole picture's opacity, picked by setEnabled; the on/off state and the slide position are
// left as they are.
const GLubyte kOpacityEnabled = 255;
const GLubyte kOpacityDisabled = 128;
// The thumb while a finger holds the switch, and at rest.
const ccColor3B kThumbHeld = {166, 166, 166};
// FinishTouch restores this untinted colour at the end or cancellation of every touch, undoing the
// grey ccTouchBegan sets.
const ccColor3B kThumbFree = {255, 255, 255};

// Retains `next`, releases what `slot` held; nothing when it holds it.
}  // namespace

// ======================================================== CCControlSwitch

const char* const CCControlSwitch::TypeName = "CCControlSwitch";

CCControlSwitch::CCControlSwitch() { m_pszTypeName = TypeName; }

// Drops the reference taken by `new` in init; the child list keeps its own, so the sprite outlives
// the switch if it is still a child elsewhere.
CCControlSwitch::~CCControlSwitch() {
    if (m_pSwitchSprite) m_pSwitchSprite->release();
    m_pSwitchSprite = nullptr;
}

// Forwards null labels: a switch made here has only images on its strip.
CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    // The new object starts with one reference: success hands it to the autorelease pool, failure
    // releases it so nothing is left behind.
    CCControlSwitch* control = new CCControlSwitch();
    if (control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        control->autorelease();
        return control;
    }
    control->release();
    return nullptr;
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    // The base's refusal returns before any sprite is checked or logged.
    if (!CCControl::init()) return false;
    // Every missing image is named before giving up: the layout and the
    // drawing need all four, so a switch without one is not made.
    bool complete = KITE_ASSERT(maskSprite, "Mask must not be nil.");
    // `&=` on bools, not `&&`, so each KITE_ASSERT still runs after an earlier one fails.
    complete &= KITE_ASSERT(onSprite, "onSprite must not be nil.");
    complete &= KITE_ASSERT(offSprite, "offSprite must not be nil.");
    complete &= KITE_ASSERT(thumbSprite, "thumbSprite must not be nil.");
    if (!complete) return false;

    setTouchEnabled(true);
    // Starts on, matching the switch sprite, whose slide position starts at the on position.
    m_bOn = true;
    ignoreAnchorPointForPosition(false);
    // The mask's size is the switch's size, so the touch area and the centring below both follow
    // the mask.
    CCNode::setContentSize(maskSprite->getContentSize());

    m_pSwitchSprite = new CCControlSwitchSprite();
    m_pSwitchSprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    m_pSwitchSprite->setPosition(CCPoint(getContentSize().width / 2, getContentSize().height / 2));
    addChild(m_pSwitchSprite);
    return true;
}

void CCControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

// Example: on width 80 and thumb width 40 make the off position -80 + 20 = -60, so setOn(false)
// from rest tweens the slide position from 0 to -60 over kSlideSeconds.
void CCControlSwitch::setOn(bool isOn, bool) {
    m_bOn = isOn;
    if (m_pSwitchSprite) {
        const float to = isOn ? m_pSwitchSprite->getOnPosition() : m_pSwitchSprite->getOffPosition();
        m_pSwitchSprite->runAction(
            CCActionTween::create(kSlideSeconds, "sliderXPosition", m_pSwitchSprite->getSliderXPosition(), to));
    }
    // Sent whether or not a switch sprite exists and whether or not the state changed.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

CCPoint CCControlSwitch::locationFromTouch(CCTouch* touch) {
    // A null touch reads as the origin, which on release counts as the off side after a drag.
    if (!touch) return CCPointZero;
    return convertToNodeSpace(touch->getLocationUI());
}

CCObject* CCControlSwitch::clone(CCObject*) {
    KITE_ASSERT(false, "clone is not implemeted in CCControlSwitch");
    return nullptr;
}

// needsLayout reads only the mask's and images' sizes, so a new switch size renders the same
// picture again and does not rescale it.
void CCControlSwitch::setContentSize(const CCSize& size) {
    CCNode::setContentSize(size);
    if (m_pSwitchSprite) m_pSwitchSprite->needsLayout();
}

// A disabled switch refuses new touches in ccTouchBegan, but a touch already taken still moves the
// strip and ends in a setOn.
void CCControlSwitch::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    if (m_pSwitchSprite) m_pSwitchSprite->setOpacity(enabled ? kOpacityEnabled : kOpacityDisabled);
}

bool CCControlSwitch::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    m_bMoved = false;
    // The finger's offset from the strip, kept so a drag moves the strip with the finger instead
    // of jumping: touching at x 70 with the slide at -20 stores 90, and moving to 50 sets the
    // slide to 50 - 90 = -40.
    m_fInitialTouchXPosition = locationFromTouch(touch).x - m_pSwitchSprite->getSliderXPosition();
    if (CCSprite* thumb = m_pSwitchSprite->getThumbSprite()) thumb->setColor(kThumbHeld);
    m_pSwitchSprite->needsLayout();
    return true;
}

void CCControlSwitch::ccTouchMoved(CCTouch* touch, CCEvent*) {
    const float x = locationFromTouch(touch).x - m_fInitialTouchXPosition;
    // Any move, even one of no distance, makes the release decide by side instead of toggling.
    m_bMoved = true;
    m_pSwitchSprite->setSliderXPosition(x);
}

void CCControlSwitch::ccTouchEnded(CCTouch* touch, CCEvent*) { FinishTouch(touch); }

void CCControlSwitch::ccTouchCancelled(CCTouch* touch, CCEvent*) { FinishTouch(touch); }

void CCControlSwitch::FinishTouch(CCTouch* touch) {
    if (CCSprite* thumb = m_pSwitchSprite->getThumbSprite()) thumb->setColor(kThumbFree);
    // The switch sprite's width is the mask's, the same as the switch's: with a width of 100, a
    // release at x 60 turns on and one at x 40 turns off.
    if (m_bMoved)
        setOn(locationFromTouch(touch).x >= m_pSwitchSprite->getContentSize().width / 2, true);
    else
        setOn(!m_bOn, true);
}

// ================================================== CCControlSwitchSprite

const char* const CCControlSwitchSprite::TypeName = "CCControlSwitchSprite";

CCControlSwitchSprite::CCControlSwitchSprite() { m_pszTypeName = TypeName; }

CCControlSwitchSprite::~CCControlSwitchSprite() {
    // Each slot is emptied through the same holder its setter uses, so every image, label, texture
    // and target kept is let go.
    holdKept(this, m_pOnSprite, static_cast<CCSprite*>(nullptr));
    holdKept(this, m_pOffSprite, static_cast<CCSprite*>(nullptr));
    CCHoldObject(m_pThumbSprite, static_cast<CCSprite*>(nullptr));
    holdKept(this, m_pOnLabel, static_cast<CCLabelTTF*>(nullptr));
    holdKept(this, m_pOffLabel, static_cast<CCLabelTTF*>(nullptr));
    CCHoldObject(m_pMaskTexture, static_cast<CCTexture2D*>(nullptr));
    CCHoldObject(m_pRenderTarget, static_cast<CCRenderTexture*>(nullptr));
}

bool CCControlSwitchSprite::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                               CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    // Checked again because this init can be called without the control's asserts; the base sprite
    // is not initialised on failure.
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite) return false;
    if (!CCSprite::initWithTexture(maskSprite->getTexture())) return false;

    m_fOnPosition = 0;
    // Example: on width 80 and thumb width 40 give -60, where the thumb's centre sits at 80 - 60 =
    // 20, so half the thumb stays inside the mask's left edge.
    m_fOffPosition = -onSprite->getContentSize().width + thumbSprite->getContentSize().width / 2;
    m_fSliderXPosition = m_fOnPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);
    // Only the thumb is a child; the on and off images and labels reach the screen through the
    // layout's offscreen render.
    addChild(m_pThumbSprite);

    setMaskTexture(maskSprite->getTexture());

    CCGLProgram* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccExSwitchMask_frag);
    setShaderProgram(program);
    program->release();
    // The attributes are bound before link, the point at which GL fixes their locations.
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    program->link();
    program->updateUniforms();
    // Read after link; draw sets these samplers to texture units 0 and 1.
    m_uTextureLocation = static_cast<unsigned int>(glGetUniformLocation(program->getProgram(), "u_texture"));
    m_uMaskLocation = static_cast<unsigned int>(glGetUniformLocation(program->getProgram(), "u_mask"));

    ignoreAnchorPointForPosition(false);
    // The mask's size becomes the drawn quad's size and, in needsLayout, the offscreen target's.
    if (m_pMaskTexture) setContentSize(m_pMaskTexture->getContentSize());
    needsLayout();
    return true;
}

// The key is ignored: the switch only tweens the slide position.
void CCControlSwitchSprite::updateTweenAction(float value, const char*) { setSliderXPosition(value); }

void CCControlSwitchSprite::setMaskTexture(CCTexture2D* texture) { CCHoldObject(m_pMaskTexture, texture); }
// The layout visits the on and off images and labels, which are no
// children: one that draws the switch (the switch sprite itself, an ancestor
// of it, or a node kept by one) is refused.
void CCControlSwitchSprite::setOnSprite(CCSprite* sprite) {
    if (sprite != m_pOnSprite && !mayKeep(this, sprite, "CCControlSwitchSprite::setOnSprite", "sprite", "switch"))
        return;
    holdKept(this, m_pOnSprite, sprite);
}
void CCControlSwitchSprite::setOffSprite(CCSprite* sprite) {
    if (sprite != m_pOffSprite && !mayKeep(this, sprite, "CCControlSwitchSprite::setOffSprite", "sprite", "switch"))
        return;
    holdKept(this, m_pOffSprite, sprite);
}
void CCControlSwitchSprite::setThumbSprite(CCSprite* sprite) { CCHoldObject(m_pThumbSprite, sprite); }
void CCControlSwitchSprite::setOnLabel(CCLabelTTF* label) {
    if (label != m_pOnLabel && !mayKeep(this, label, "CCControlSwitchSprite::setOnLabel", "label", "switch")) return;
    holdKept(this, m_pOnLabel, label);
}
void CCControlSwitchSprite::setOffLabel(CCLabelTTF* label) {
    if (label != m_pOffLabel && !mayKeep(this, label, "CCControlSwitchSprite::setOffLabel", "label", "switch"))
        return;
    holdKept(this, m_pOffLabel, label);
}

float CCControlSwitchSprite::onSideWidth() { return m_pOnSprite ? m_pOnSprite->getContentSize().width : 0; }
float CCControlSwitchSprite::offSideWidth() { return m_pOffSprite ? m_pOffSprite->getContentSize().width : 0; }

void CCControlSwitchSprite::setSliderXPosition(float x) {
    // NaN fails both tests below and would reach the layout: it rests the
    // strip on the on side instead.
    if (x != x) x = m_fOnPosition;
    // The off position is below the on position, so with off at -60, x -100 rests at -60 and x 10
    // rests at 0.
    if (x <= m_fOffPosition)
        x = m_fOffPosition;
    else if (x >= m_fOnPosition)
        x = m_fOnPosition;
    m_fSliderXPosition = x;
    needsLayout();
}

void CCControlSwitchSprite::needsLayout() {
    // Nothing is laid out until all three images are set; init's own call comes after its setters.
    if (!m_pOnSprite || !m_pOffSprite || !m_pThumbSprite) return;
    const float x = m_fSliderXPosition;
    const CCSize on = m_pOnSprite->getContentSize();
    const CCSize off = m_pOffSprite->getContentSize();
    // The on image's left edge sits at x and the off image starts where it ends: with x -60 and on
    // width 80, the on centre is at -20 and the off image's left edge at 20.
    m_pOnSprite->setPosition(CCPoint(on.width / 2 + x, on.height / 2));
    m_pOffSprite->setPosition(CCPoint(on.width + off.width / 2 + x, off.height / 2));
    if (!m_pMaskTexture) return;

    const CCSize mask = m_pMaskTexture->getContentSize();
    const float thumbWidth = m_pThumbSprite->getContentSize().width;
    // The thumb sits on the seam between the on and off images, so it travels with the strip.
    m_pThumbSprite->setPosition(CCPoint(on.width + x, mask.height / 2));
    // Each label is nudged a sixth of the thumb's width away from the thumb, off its image's
    // centre.
    if (m_pOnLabel)
        m_pOnLabel->setPosition(CCPoint(m_pOnSprite->getPosition().x - thumbWidth / 6, on.height / 2));
    if (m_pOffLabel)
        m_pOffLabel->setPosition(CCPoint(m_pOffSprite->getPosition().x + thumbWidth / 6, off.height / 2));

    // The sizes are truncated to whole pixels; a target is made only the first time or when that
    // truncated size changes.
    const int width = static_cast<int>(mask.width);
    const int height = static_cast<int>(mask.height);
    if (!m_pRenderTarget || m_targetWidth != width || m_targetHeight != height) {
        CCRenderTexture* target = CCRenderTexture::create(width, height);
        if (!target) return;  // logged by the render texture; the old picture stays
        CCHoldObject(m_pRenderTarget, target);
        m_targetWidth = width;
        m_targetHeight = height;
    }

    // Any other kind of running scene renders under whatever camera is already set.
    CCGameScene* gameScene = dynamic_cast<CCGameScene*>(CCDirector::sharedDirector()->getRunningScene());
    if (gameScene) gameScene->beginCustomCamera(kInterfaceCamera);
    // A reused target still holds the last picture.
    m_pRenderTarget->beginWithClear(0, 0, 0, 0);
    kmGLTranslatef(-getContentSize().width / 2, -getContentSize().height / 2, 0);
    m_pOnSprite->visit();
    m_pOffSprite->visit();
    if (m_pOnLabel) m_pOnLabel->visit();
    if (m_pOffLabel) m_pOffLabel->visit();
    m_pRenderTarget->end();
    if (gameScene) gameScene->endCustomCamera(kInterfaceCamera);

    // The sprite now shows the target's texture, flipped on Y to match how the render texture
    // holds its picture.
    setTexture(m_pRenderTarget->getSprite()->getTexture());
    setFlipY(true);
}

void CCControlSwitchSprite::draw() {
    // Nothing is drawn before a layout has given the sprite a texture, or without a mask.
    if (!m_pobTexture || !m_pMaskTexture) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    if (!KITE_ASSERT(getShaderProgram(), "No shader program set for this node")) return;
    CCGLProgram* program = getShaderProgram();
    program->use();
    program->setUniformsForBuiltins();
    // Client-memory attributes need the default vertex array bound (GL ES 3
    // contexts refuse pointers into client memory under any other).
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    program->setUniformsForBuiltins();

    // The unit numbers here match the values given to the two samplers just after each bind.
    ccGLBindTexture2DN(0, m_pobTexture->getName());
    glUniform1i(static_cast<GLint>(m_uTextureLocation), 0);
    ccGLBindTexture2DN(1, m_pMaskTexture->getName());
    glUniform1i(static_cast<GLint>(m_uMaskLocation), 1);

    // The quad's vertices are interleaved, so each attribute steps a whole vertex and starts at
    // its field's offset.
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Unit 0 is made active again so binds made after this draw land on the unit other nodes
    // expect.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace extension
}  // namespace kite
