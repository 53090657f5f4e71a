// Game scenes under a real director with a 960 x 640 view (orthographic,
// the world's origin at the centre of the screen): helpers to run a scene,
// draw frames and place probe nodes that note their draws.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "tests/kite/base_nodes/node_fixture.h"

namespace kite {
namespace test {

inline kmMat4 TopOf(kmGLEnum mode) {
    kmMat4 m;
    kmGLGetMatrix(mode, &m);
    return m;
}

inline bool SameMatrix(const kmMat4& a, const kmMat4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.mat[i] != b.mat[i]) return false;
    return true;
}

// A probe of a given world rectangle (anchor at its lower left corner).
inline Probe* BoxProbe(const std::string& name, float x, float y, float w, float h) {
    Probe* probe = Probe::make(name);
    probe->setPosition(x, y);
    probe->setContentSize(CCSize(w, h));
    return probe;
}

class GameSceneTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        AttachView();
    }

    // A new game scene made the running one (entered, not yet drawn).
    CCGameScene* RunNew() {
        CCGameScene* scene = CCGameScene::create();
        director->runWithScene(scene);
        return scene;
    }
    // The names drawn by one frame of the director.
    Names Frame() {
        Drawn().clear();
        Tick();
        return Drawn();
    }
    // Eye and centre over the world point (x, y).
    static void LookAt(CCCamera* camera, float x, float y) {
        camera->setEyeXYZ(x, y, CCDirector::sharedDirector()->getZEye());
        camera->setCenterXYZ(x, y, 0);
    }
};

}  // namespace test
}  // namespace kite
