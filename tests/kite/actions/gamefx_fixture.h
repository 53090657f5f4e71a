// Sprite actions under a running director, on the csprite fixture's manager
// (the real resource service over loose files below a scratch root, the real
// texture decoder with its hold seam, a stepped engine clock) with the
// package anim.csprite under "/res" (tests/data/csprite/anim.csspec:
// animations "rep", "once" and "hold", ten frames of 100 ms, frame i at the
// 4 x 8 rectangle x = 4 i of one texture), the director's action manager and
// a recording script engine.
//
// Each frame drains the autorelease pool: what a test holds across frames
// it keeps (Keep), and nodes it puts on stage (OnStage) leave it at the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kite/actions/CCActionManager.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "tests/kite/sprite_nodes/csprite_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {

inline const char* const kAnimPackage = "/res/anim.csprite";

class GameFxTest : public CspriteTest {
protected:
    void SetUp() override {
        CspriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dir.Write("game/res/anim.csprite", FileBytes(KITE_ANIM_CSPRITE));
        actions = director->getActionManager();
        if (recordScripts) {
            m_recorder.reset(new ScopedRecordingEngine(1));
            script = m_recorder->get();
        }
    }
    void TearDown() override {
        for (CCNode* node : m_onStage) node->onExit();
        m_onStage.clear();
        for (CCObject* object : m_kept) object->release();
        m_kept.clear();
        if (director) CCPoolManager::sharedPoolManager()->pop();
        CspriteTest::TearDown();
        m_recorder.reset();
        script = nullptr;
    }

    template <class T>
    T* Keep(T* object) {
        if (object) {
            object->retain();
            m_kept.push_back(object);
        }
        return object;
    }
    // A sprite in the running scene, so that its actions run at once.
    CCSprite* OnStage(CCSprite* sprite) {
        Keep(sprite);
        sprite->onEnter();
        m_onStage.push_back(sprite);
        return sprite;
    }
    CCResSpriteAnimate* Animate(const char* animation, bool customFrames = false) {
        return Keep(CCResSpriteAnimate::create(kAnimPackage, animation, customFrames));
    }
    // One frame: the resource side, then the actions.
    void Tick(float dt = 1.0f / 60) {
        Frame();
        actions->update(dt);
    }
    // Resource frames (no action steps) until the action's load has ended.
    bool Delivered(CCResSpriteAnimate* action) {
        return Pump([&] { return !action->isLoading(); });
    }
    // The frame a sprite shows: its rectangle's x over 4; -1 with nothing.
    static int Shown(CCSprite* sprite) {
        return sprite->getTexture() ? int(sprite->getTextureRect().origin.x) / 4 : -1;
    }
    // The animation names of the end events sent so far.
    std::vector<std::string> EndEvents() const {
        std::vector<std::string> names;
        for (const ScriptCall& call : script->CallsTo("executeCCResCspriteAnimateEndEvent"))
            names.push_back(call.args.at(1).s);
        return names;
    }

    // Cleared by a suite that installs a script engine of its own.
    bool recordScripts = true;
    RecordingScriptEngine* script = nullptr;
    CCActionManager* actions = nullptr;

private:
    std::unique_ptr<ScopedRecordingEngine> m_recorder;
    std::vector<CCObject*> m_kept;
    std::vector<CCNode*> m_onStage;
};

}  // namespace test
}  // namespace kite
