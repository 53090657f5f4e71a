// Scene transitions: a scene the director runs for a while in place of the
// running one, drawing the outgoing and the incoming scene itself and
// animating them with actions until it hands the incoming scene over.
#pragma once

#include "kite/cocoa/ccTypes.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"

namespace kite {

class CCActionInterval;

// Flip orientation; left/right and up/down share the values 0 and 1. Of an
// int's width, so any number a script passes is a value (one other than
// these turns as 0 does) rather than undefined.
typedef enum : int {
    kCCTransitionOrientationLeftOver = 0,
    kCCTransitionOrientationRightOver = 1,
    kCCTransitionOrientationUpOver = 0,
    kCCTransitionOrientationDownOver = 1,
} tOrientation;

// The ease a transition wraps its movements in.
class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() {}
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;
};

class CCTransitionScene : public CCScene {
public:
    CCTransitionScene();
    ~CCTransitionScene() override;

    static CCTransitionScene* create(float t, CCScene* scene);
    static CCTransitionScene* transitionWithDuration(float t, CCScene* scene) { return create(t, scene); }
    // A bare transition without scenes; it forwards nothing and leaves touch
    // dispatch alone (the director's own tests run one).
    static CCTransitionScene* create();

    bool isTransition() const override { return true; }

    void draw() override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    // Refuses (false, nothing retained) a null incoming scene, one equal to
    // the outgoing scene, and a scene that draws the transition. Both scenes
    // are kept (CCNode::holdKept): a node that draws one of them cannot be
    // added under it.
    virtual bool initWithDuration(float t, CCScene* scene);
    virtual void sceneOrder();

    // Both scenes back to their plain state; the hand-over follows one tick later.
    void finish();
    void hideOutShowIn();
    void setNewScene(float dt);

    CCScene* getInScene() const { return m_pInScene; }
    CCScene* getOutScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isInSceneOnTop() const { return m_bIsInSceneOnTop; }

    // How many transitions hold touch dispatch off right now.
    static int DispatchHolds();

protected:
    // The creators' common body: a `T` from its initWithDuration(args...),
    // autoreleased; null (the object released) when the init refuses.
    template <class T, class... Args>
    static T* Made(Args... args) {
        T* transition = new T();
        if (transition->initWithDuration(args...)) {
            transition->autorelease();
            return transition;
        }
        transition->release();
        return nullptr;
    }

    // Lets touch dispatch go again unless another transition still holds it.
    void releaseDispatch();

    CCScene* m_pInScene;
    CCScene* m_pOutScene;
    float m_fDuration;
    bool m_bIsInSceneOnTop;
    bool m_bIsSendCleanupToScene;
    bool m_bHoldsDispatch;
};

class CCTransitionSceneOriented : public CCTransitionScene {
public:
    static CCTransitionSceneOriented* create(float t, CCScene* scene, tOrientation orientation);
    static CCTransitionSceneOriented* transitionWithDuration(float t, CCScene* scene, tOrientation orientation) {
        return create(t, scene, orientation);
    }
    using CCTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, CCScene* scene, tOrientation orientation);
    tOrientation getOrientation() const { return m_eOrientation; }
    // Both scenes without the depth test: see the definition.
    void draw() override;

protected:
    tOrientation m_eOrientation = kCCTransitionOrientationLeftOver;
};

#define KITE_TRANSITION_CREATE(T)                                            \
    static T* create(float t, CCScene* scene);                               \
    static T* transitionWithDuration(float t, CCScene* scene) { return create(t, scene); }

class CCTransitionRotoZoom : public CCTransitionScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionRotoZoom)
    void onEnter() override;
};

class CCTransitionJumpZoom : public CCTransitionScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionJumpZoom)
    void onEnter() override;
};

class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionMoveInL)
    void onEnter() override;
    virtual void initScenes();
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionMoveInR : public CCTransitionMoveInL {
public:
    KITE_TRANSITION_CREATE(CCTransitionMoveInR)
    void initScenes() override;
};

class CCTransitionMoveInT : public CCTransitionMoveInL {
public:
    KITE_TRANSITION_CREATE(CCTransitionMoveInT)
    void initScenes() override;
};

class CCTransitionMoveInB : public CCTransitionMoveInL {
public:
    KITE_TRANSITION_CREATE(CCTransitionMoveInB)
    void initScenes() override;
};

class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionSlideInL)
    void onEnter() override;
    void sceneOrder() override;
    virtual void initScenes();
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionSlideInR : public CCTransitionSlideInL {
public:
    KITE_TRANSITION_CREATE(CCTransitionSlideInR)
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

class CCTransitionSlideInT : public CCTransitionSlideInL {
public:
    KITE_TRANSITION_CREATE(CCTransitionSlideInT)
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

class CCTransitionSlideInB : public CCTransitionSlideInL {
public:
    KITE_TRANSITION_CREATE(CCTransitionSlideInB)
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionShrinkGrow)
    void onEnter() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

// ------------------------------------------------------------ flips
// The out-scene turns away on an orbit camera in the first half and is
// hidden; the in-scene is shown at the half and turns in. An orientation
// equal to the class's positive value gives the +90 degree turns.
#define KITE_TRANSITION_FLIP(T, DEFAULT)                                                        \
    class T : public CCTransitionSceneOriented {                                                \
    public:                                                                                     \
        static T* create(float t, CCScene* scene, tOrientation o);                              \
        static T* create(float t, CCScene* scene) { return create(t, scene, DEFAULT); }         \
        static T* transitionWithDuration(float t, CCScene* scene, tOrientation o) {             \
            return create(t, scene, o);                                                         \
        }                                                                                       \
        void onEnter() override;                                                                \
    };

KITE_TRANSITION_FLIP(CCTransitionFlipX, kCCTransitionOrientationRightOver)
KITE_TRANSITION_FLIP(CCTransitionFlipY, kCCTransitionOrientationUpOver)
KITE_TRANSITION_FLIP(CCTransitionFlipAngular, kCCTransitionOrientationRightOver)
KITE_TRANSITION_FLIP(CCTransitionZoomFlipX, kCCTransitionOrientationRightOver)
KITE_TRANSITION_FLIP(CCTransitionZoomFlipY, kCCTransitionOrientationUpOver)
KITE_TRANSITION_FLIP(CCTransitionZoomFlipAngular, kCCTransitionOrientationRightOver)

#undef KITE_TRANSITION_FLIP

// ------------------------------------------------------------ fades

// Child tag of the layer the fades put over both scenes, at z 2.
enum { kSceneFade = 0xFADEFADE };

// Covers the out-scene with a colour, then uncovers the in-scene.
class CCTransitionFade : public CCTransitionScene {
public:
    static CCTransitionFade* create(float t, CCScene* scene, const ccColor3B& color);
    static CCTransitionFade* create(float t, CCScene* scene);
    static CCTransitionFade* transitionWithDuration(float t, CCScene* scene, const ccColor3B& color) {
        return create(t, scene, color);
    }
    // The colour is kept with alpha 0: the layer fades in from nothing.
    virtual bool initWithDuration(float t, CCScene* scene, const ccColor3B& color);
    bool initWithDuration(float t, CCScene* scene) override;
    void onEnter() override;
    void onExit() override;

    const ccColor4B& getFadeColor() const { return m_tColor; }

protected:
    ccColor4B m_tColor = {0, 0, 0, 0};
};

// Snapshots of both scenes, the out-scene's fading away over the in-scene's.
// Ends at once when either snapshot cannot be made.
class CCTransitionCrossFade : public CCTransitionScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionCrossFade)
    void onEnter() override;
    void onExit() override;
    // Only the layer of snapshots is seen.
    void draw() override;
};

// ------------------------------------------------------------ grids

// The tile grid of the tile transitions: 12 rows, and as many columns as
// keep the tiles about square (truncated).
ccGridSize TransitionTileGrid(const CCSize& winSize);

// The out-scene's tiles switch off in random order (rand).
class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionTurnOffTiles)
    void onEnter() override;
    void sceneOrder() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

// The grid lies on the transition itself: the columns split the out-scene
// away, then bring the in-scene back together.
class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionSplitCols)
    void onEnter() override;
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionSplitRows : public CCTransitionSplitCols {
public:
    KITE_TRANSITION_CREATE(CCTransitionSplitRows)
    CCActionInterval* action() override;
};

// The out-scene's tiles fade away from one corner or edge.
class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
public:
    KITE_TRANSITION_CREATE(CCTransitionFadeTR)
    void onEnter() override;
    void sceneOrder() override;
    virtual CCActionInterval* actionWithSize(const ccGridSize& size);
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    KITE_TRANSITION_CREATE(CCTransitionFadeBL)
    CCActionInterval* actionWithSize(const ccGridSize& size) override;
};

class CCTransitionFadeUp : public CCTransitionFadeTR {
public:
    KITE_TRANSITION_CREATE(CCTransitionFadeUp)
    CCActionInterval* actionWithSize(const ccGridSize& size) override;
};

class CCTransitionFadeDown : public CCTransitionFadeTR {
public:
    KITE_TRANSITION_CREATE(CCTransitionFadeDown)
    CCActionInterval* actionWithSize(const ccGridSize& size) override;
};

#undef KITE_TRANSITION_CREATE

}  // namespace kite
