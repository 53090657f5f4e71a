// The progress transitions: one scene is drawn once into a render texture,
// shown through a progress timer over both scenes, and swept away (or grown)
// radially or as a bar while the other scene runs live underneath.
//
// Limits: the snapshot is taken once, on entering, so animations of the
// captured scene do not show during the wipe. When the render texture cannot
// be made (a window larger than GL's largest texture), or a class makes no
// timer node, the transition ends at once without a wipe.
#pragma once

#include "kite/layers_scenes_transitions_nodes/CCTransition.h"

namespace kite {

class CCProgressTimer;
class CCRenderTexture;

// Child tag of the progress-timer node in the transition, at z 2.
enum { kCCSceneRadial = 0xC001 };

class CCTransitionProgress : public CCTransitionScene {
public:
    CCTransitionProgress();

    static CCTransitionProgress* create(float t, CCScene* scene);
    static CCTransitionProgress* transitionWithDuration(float t, CCScene* scene) { return create(t, scene); }

    void onEnter() override;
    void onExit() override;
    void sceneOrder() override;

    // The node that shows the texture; the plain class has none (null).
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
    // Which scene is captured and the sweep's percentages.
    virtual void setupTransition();

    float getFrom() const { return m_fFrom; }
    float getTo() const { return m_fTo; }
    CCScene* getSceneToBeModified() const { return m_pSceneToBeModified; }

protected:
    float m_fTo;
    float m_fFrom;
    CCScene* m_pSceneToBeModified;
};

#define KITE_PROGRESS_TRANSITION(T)                                                             \
    class T : public CCTransitionProgress {                                                     \
    public:                                                                                     \
        static T* create(float t, CCScene* scene);                                              \
        static T* transitionWithDuration(float t, CCScene* scene) { return create(t, scene); } \
        CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;

KITE_PROGRESS_TRANSITION(CCTransitionProgressRadialCCW)
};
KITE_PROGRESS_TRANSITION(CCTransitionProgressRadialCW)
};
KITE_PROGRESS_TRANSITION(CCTransitionProgressHorizontal)
};
KITE_PROGRESS_TRANSITION(CCTransitionProgressVertical)
};
// Grows the in-scene's snapshot from the centre over the live out-scene.
KITE_PROGRESS_TRANSITION(CCTransitionProgressInOut)
    void sceneOrder() override;
    void setupTransition() override;
};
KITE_PROGRESS_TRANSITION(CCTransitionProgressOutIn)
};

#undef KITE_PROGRESS_TRANSITION

}  // namespace kite
