/*
 * Wipe transitions. onEnter renders one scene, chosen by setupTransition, into a window-sized
 * render texture. A subclass wraps that texture's sprite in a progress timer, whose percentage
 * runs from m_fFrom to m_fTo before finish is called. By default the out-scene is captured and
 * then hidden, so its shrinking snapshot uncovers the live in-scene. InOut instead captures the
 * in-scene and grows it from 0. The timer sits at z 2 under kCCSceneRadial and is removed in
 * onExit.
 */
#include "kite/layers_scenes_transitions_nodes/CCTransitionProgress.h"

#include "kite/CCDirector.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/actions/CCActionProgressTimer.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

namespace {

// The timer over the whole window, showing the texture's sprite upside down
// (render textures hold their rows bottom-up).
CCProgressTimer* TimerOver(CCRenderTexture* texture, CCProgressTimerType type) {
    // Gives null when the timer cannot be made; Placed passes that null on.
    CCProgressTimer* node = CCProgressTimer::create(texture->getSprite());
    if (!node) return nullptr;
    node->getSprite()->setFlipY(true);
    node->setType(type);
    return node;
}

// Sets the start percentage and centres the timer on the window around its own centre. A null node
// comes back unchanged, so callers need no second check.
CCProgressTimer* Placed(CCProgressTimer* node, float percentage) {
    if (!node) return nullptr;
    const CCSize& s = CCDirector::sharedDirector()->getWinSize();
    node->setPercentage(percentage);
    node->setPosition(ccp(s.width / 2, s.height / 2));
    node->setAnchorPoint(ccp(0.5f, 0.5f));
    return node;
}

}  // namespace

CCTransitionProgress::CCTransitionProgress() : m_fTo(0), m_fFrom(0), m_pSceneToBeModified(nullptr) {}

CCTransitionProgress* CCTransitionProgress::create(float t, CCScene* scene) {
    return Made<CCTransitionProgress>(t, scene);
}

void CCTransitionProgress::onEnter() {
    CCTransitionScene::onEnter();
    // Runs before the null check and before the capture, because the capture reads the scene and
    // range that setupTransition chooses.
    setupTransition();
    if (!m_pInScene || !m_pOutScene) return;

    const CCSize& s = CCDirector::sharedDirector()->getWinSize();
    // The window size is truncated to whole pixels; 480.5 x 320 gives a 480x320 texture.
    CCRenderTexture* texture = CCRenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height));
    if (!texture) {
        // Nothing to wipe with: hand the in-scene over without a wipe rather
        // than hold touches off for good.
        CCLog(kLogError, "CCTransitionProgress: no render texture of %dx%d, ending the transition at once",
              static_cast<int>(s.width), static_cast<int>(s.height));
        finish();
        return;
    }
    texture->getSprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    texture->setPosition(ccp(s.width / 2, s.height / 2));
    texture->setAnchorPoint(ccp(0.5f, 0.5f));

    // Cleared to black with alpha 1 first, so any pixel the scene leaves undrawn is opaque in the
    // snapshot.
    texture->clear(0, 0, 0, 1);
    texture->begin();
    if (m_pSceneToBeModified) m_pSceneToBeModified->visit();
    texture->end();

    // Only a captured out-scene is hidden; from here on its snapshot stands in for it.
    if (m_pSceneToBeModified == m_pOutScene) hideOutShowIn();

    CCProgressTimer* node = progressTimerNodeWithRenderTexture(texture);
    // Covers a failed timer as well as the base class's builder, which gives none: the transition
    // ends at once, as it does with no texture.
    if (!node) {
        finish();
        return;
    }
    // For example, with the default range the percentage falls from 100 to 0 over m_fDuration, and
    // finish runs after that.
    node->runAction(CCSequence::create(CCProgressFromTo::create(m_fDuration, m_fFrom, m_fTo),
                                       CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                       NULL));
    // Z 2 keeps the timer above both scenes. onExit finds it again by the tag.
    addChild(node, 2, kCCSceneRadial);
}

void CCTransitionProgress::onExit() {
    // Taken off by its tag, with false passed for cleanup, before the base exit runs.
    removeChildByTag(kCCSceneRadial, false);
    CCTransitionScene::onExit();
}

void CCTransitionProgress::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionProgress::setupTransition() {
    // Default range: the out-scene's snapshot shrinks from 100 to 0.
    m_pSceneToBeModified = m_pOutScene;
    m_fFrom = 100;
    m_fTo = 0;
}

CCProgressTimer* CCTransitionProgress::progressTimerNodeWithRenderTexture(CCRenderTexture*) {
    // The base has no wipe of its own; a null here makes onEnter end the transition at once.
    KITE_ASSERT(false, "override me - abstract class");
    return nullptr;
}

// Each creator goes through Made and returns null when initWithDuration refuses.
#define KITE_PROGRESS_CREATE(T) \
    T* T::create(float t, CCScene* scene) { return Made<T>(t, scene); }

KITE_PROGRESS_CREATE(CCTransitionProgressRadialCCW)
KITE_PROGRESS_CREATE(CCTransitionProgressRadialCW)
KITE_PROGRESS_CREATE(CCTransitionProgressHorizontal)
KITE_PROGRESS_CREATE(CCTransitionProgressVertical)
KITE_PROGRESS_CREATE(CCTransitionProgressInOut)
KITE_PROGRESS_CREATE(CCTransitionProgressOutIn)

#undef KITE_PROGRESS_CREATE

CCProgressTimer* CCTransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* node = TimerOver(texture, kCCProgressTimerTypeRadial);
    // The two radial wipes differ only in this flag: false here, true in the CW wipe.
    if (node) node->setReverseDirection(false);
    return Placed(node, 100);
}

CCProgressTimer* CCTransitionProgressRadialCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* node = TimerOver(texture, kCCProgressTimerTypeRadial);
    if (node) node->setReverseDirection(true);
    return Placed(node, 100);
}

CCProgressTimer* CCTransitionProgressHorizontal::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* node = TimerOver(texture, kCCProgressTimerTypeBar);
    if (node) {
        // The bar is anchored at the right edge and changes in width only.
        node->setMidpoint(ccp(1, 0));
        node->setBarChangeRate(ccp(1, 0));
    }
    return Placed(node, 100);
}

CCProgressTimer* CCTransitionProgressVertical::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* node = TimerOver(texture, kCCProgressTimerTypeBar);
    if (node) {
        // The bar is anchored at the bottom and changes in height only.
        node->setMidpoint(ccp(0, 0));
        node->setBarChangeRate(ccp(0, 1));
    }
    return Placed(node, 100);
}

CCProgressTimer* CCTransitionProgressInOut::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* node = TimerOver(texture, kCCProgressTimerTypeBar);
    if (node) {
        // Grows from the centre in both width and height.
        node->setMidpoint(ccp(0.5f, 0.5f));
        node->setBarChangeRate(ccp(1, 1));
    }
    // Starts at 0 to match the range 0 to 100 that setupTransition sets.
    return Placed(node, 0);
}

void CCTransitionProgressInOut::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionProgressInOut::setupTransition() {
    // The in-scene is captured, so onEnter's check leaves the out-scene visible, and the snapshot
    // grows over it.
    m_pSceneToBeModified = m_pInScene;
    m_fFrom = 0;
    m_fTo = 100;
}

CCProgressTimer* CCTransitionProgressOutIn::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* node = TimerOver(texture, kCCProgressTimerTypeBar);
    if (node) {
        node->setMidpoint(ccp(0.5f, 0.5f));
        node->setBarChangeRate(ccp(1, 1));
    }
    // Keeps the base range of 100 to 0, so the out-scene's snapshot shrinks towards the centre.
    return Placed(node, 100);
}

}  // namespace kite
