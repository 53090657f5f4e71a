// The opening film's stand-in (see its header).
#include "kite/layers_scenes_transitions_nodes/CCFilmLayer.h"

#include "kite/support/StandInRecord.h"
#include "kite/platform/CCApplicationProtocol.h"

namespace kite {

namespace {
// Frames the film lasts before it ends by itself; tests can change it.
int s_filmFrames = 30;
}  // namespace

void CCFilmLayer::SetFilmFramesForTest(int frames) { s_filmFrames = frames; }

CCFilmLayer::CCFilmLayer() {
    init();
    doubles::Note("CCFilmLayer()");
}

CCFilmLayer::~CCFilmLayer() { doubles::Note("~CCFilmLayer"); }

void CCFilmLayer::Update() {
    if (m_ended) return;
    // With the default of 30 the thirtieth Update ends the film; m_ended keeps later Updates from
    // reporting the end again.
    if (++m_frames >= s_filmFrames) {
        m_ended = true;
        NotifyFilmEnd();
    }
}

void CCFilmLayer::touchUpInsideActionJump(CCObject*, int) {
    m_ended = true;
    NotifyFilmEnd();
}

void CCFilmLayer::NotifyFilmEnd() {
    // Without an application nothing is told.
    if (CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication()) app->FilmPlayEnd();
}

}  // namespace kite
