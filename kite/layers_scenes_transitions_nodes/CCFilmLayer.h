// CCFilmLayer: the opening film shown over the loading screen at launch.
//
// For now a least stand-in: it shows nothing and ends after a set number of
// Update() calls (SetFilmFramesForTest, 30 by default), telling the shared
// application through FilmPlayEnd; the skip handler ends it at once, as the
// skip button would. The film issue replaces it in place. Main thread only.
#pragma once

#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {

class CCFilmLayer : public CCLayer {
public:
    CCFilmLayer();
    ~CCFilmLayer() override;

    // The per-frame driver, called by the application's frame update.
    void Update();
    // The skip button's handler; tells the application on every call.
    void touchUpInsideActionJump(CCObject* sender, int event);
    void NotifyFilmEnd();

    static void SetFilmFramesForTest(int frames);

private:
    int m_frames = 0;
    bool m_ended = false;
};

}  // namespace kite
