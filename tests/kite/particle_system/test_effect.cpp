// The effect node: moving techniques, timing and looping, texture names,
// templates and the copies made from them (at once from the cache or after
// the script arrives through the resource service), the play-end handler
// with handlers that destroy or rebuild the effect, and where techniques go
// among the scene's render groups and who draws them.
#include <gtest/gtest.h>

#include <functional>

#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/particle_system/CCParticleRenderer.h"
#include "kite/script_support/CCScriptSupport.h"
#include "tests/kite/particle_system/fx_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

// Builds a script of three techniques named a, b and c in that order, so a fresh template's
// tech_name_list reads "A|B|C|".
std::string Named(const char* a, const char* b, const char* c) {
    return "<ParticleSystem>" + Technique(std::string("<name>") + a + "</name>") +
           Technique(std::string("<name>") + b + "</name>") + Technique(std::string("<name>") + c + "</name>") +
           "</ParticleSystem>";
}

// Counts the recorded script calls that run the play-end listener through CallFunctionInStackTop;
// the loop below uses it to find the ending frame and to check the handler ran only once.
size_t PlayEnds(const RecordingScriptEngine& engine) {
    size_t n = 0;
    for (const ScriptCall& call : engine.Calls())
        if (call.slot == "CallFunctionInStackTop" && call.name == "ParticalPlayEndListener") ++n;
    return n;
}

// The technique at index from is placed just before the technique at index to; the call returns
// false and leaves the order alone when it would change nothing or an index is out of range.
TEST_F(FxTest, InsertTechniqueMovesBeforeTheTechniqueAtTheTarget) {
    struct Case {
        unsigned from, to;
        bool moved;
        const char* order;
    };
    // Traces: 0->2 puts A before C, giving B|A|C|; 2->1 puts C before B, giving A|C|B|; 0->1
    // leaves A already before B; 1->1 is the same slot; 3 is past the three techniques, so 0->3
    // and 3->0 are refused.
    const Case cases[] = {
        {0, 2, true, "B|A|C|"}, {2, 0, true, "C|A|B|"}, {0, 1, false, "A|B|C|"}, {1, 0, true, "B|A|C|"},
        {2, 1, true, "A|C|B|"}, {1, 1, false, "A|B|C|"}, {0, 3, false, "A|B|C|"}, {3, 0, false, "A|B|C|"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh "abc" template in its original order, and a name already taken
        // gives no template, so the cache is emptied first.
        manager->DestoryAllTemplateSystem();
        CCMyParticleSystem* effect = Template("abc", Named("A", "B", "C"));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->InsertTechnique(c.from, c.to), c.moved) << c.from << "->" << c.to;
        EXPECT_EQ(Attribute(effect, "tech_name_list"), c.order) << c.from << "->" << c.to;
    }
    // After the loop "abc" is still cached from the last case, so a second template of that name
    // is refused.
    EXPECT_EQ(Template("abc", Named("A", "B", "C")), nullptr) << "a taken name gives no template";
    // The last case, 3->0, left the order A|B|C|, so the lowercase "b" is found at index 1.
    EXPECT_EQ(manager->GetTemplate("abc")->GetIndexTechnique("b"), 1) << "found without regard to case";
}

// While looping, the time-out is cycle time times loop count: 1.5 * 2 = 3.0.
TEST_F(FxTest, TimingFollowsTheCycleAndScalesNeverReachZero) {
    CCMyParticleSystem* effect = CCMyParticleSystem::CopyData(Template("t", "<ParticleSystem/>"), nullptr);
    effect->SetCycleTotalTime(1.5f);
    effect->SetLoopTime(2);
    EXPECT_FLOAT_EQ(effect->GetTimeOut(), 3.0f);
    effect->SetCycle(false);
    EXPECT_FLOAT_EQ(effect->GetTimeOut(), 1.5f);
    effect->SetCycleTotalTime(4);
    EXPECT_FLOAT_EQ(effect->GetTimeOut(), 4.0f) << "not looping: the time-out follows the cycle";

    struct Case {
        float given, stored;
    };
    // Zero and negative values are both stored as 0.0001, while a positive value such as 0.5 is
    // kept as given.
    for (const Case& c : {Case{0, 0.0001f}, Case{-3, 0.0001f}, Case{0.5f, 0.5f}}) {
        effect->SetScaleTime(c.given);
        effect->SetScaleSpeed(c.given);
        EXPECT_FLOAT_EQ(effect->GetScaleTime(), c.stored) << c.given;
        EXPECT_FLOAT_EQ(effect->GetScaleSpeed(), c.stored) << c.given;
    }
}

// The technique without a renderer adds nothing to texture_list, so the five techniques list four
// names.
TEST_F(FxTest, TextureNamesListAndChangeTheirExtension) {
    const std::string xml =
        "<ParticleSystem>"
        "<Technique><render type=\"TestRenderer\"><texture_name>fx/fire.png</texture_name></render></Technique>"
        "<Technique><name>bare</name></Technique>"
        "<Technique><render type=\"TestRenderer\"><texture_name>fire</texture_name></render></Technique>"
        "<Technique><render type=\"TestRenderer\"><texture_name>.png</texture_name></render></Technique>"
        "<Technique><render type=\"TestRenderer\"><texture_name>a.b.png</texture_name></render></Technique>"
        "</ParticleSystem>";
    // The root set here is joined to a copy's texture name with a slash to form full_tex_name, as
    // in "tex/fx/fire.pvr" below.
    manager->SetTextureRootPath("tex");
    CCMyParticleSystem* tmpl = Template("textures", xml);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(Attribute(tmpl, "texture_list"), "fx/fire.png|fire|.png|a.b.png|") << "a technique without renderer is skipped";
    // Starts empty, so the check on the next lines shows that the template gives no full path.
    char full[64] = "";
    tmpl->GetTechnique(0)->GetRender()->GetAttribute("full_tex_name", full, sizeof full);
    EXPECT_STREQ(full, "") << "a template only keeps the name";
    EXPECT_FALSE(tmpl->GetTechnique(0)->GetRender()->SetAttribute("full_tex_name", "x")) << "read only";

    // Only a copy gets a full texture path and can change its extension; the template above keeps
    // only the name.
    CCMyParticleSystem* effect = CCMyParticleSystem::CopyData(tmpl, nullptr);
    // Only names with text before their last dot change: "fire" has no dot and ".png" has nothing
    // before it, so both stay, while "a.b.png" changes only its last part and becomes "a.b.pvr".
    effect->ChangeTexExtension("pvr");
    EXPECT_EQ(Attribute(effect, "texture_list"), "fx/fire.pvr|fire|.png|a.b.pvr|");
    effect->GetTechnique(0)->GetRender()->GetAttribute("full_tex_name", full, sizeof full);
    EXPECT_STREQ(full, "tex/fx/fire.pvr");

    // A failed read must leave the buffer alone, so full still holds the path written on the line
    // above.
    EXPECT_FALSE(effect->GetAttribute("bound", full, sizeof full)) << "not readable";
    EXPECT_STREQ(full, "tex/fx/fire.pvr") << "the buffer is left alone";
    // Four bytes hold three characters and the terminator, so the read succeeds but gives only
    // "fx/".
    char small[4];
    EXPECT_TRUE(effect->GetAttribute("texture_list", small, sizeof small));
    EXPECT_STREQ(small, "fx/") << "cut to the buffer and terminated";
}

// The template itself does not loop and has scale 2 3, yet a copy made by Create loops and has
// scale 1 on every axis; only the timing, the scale time and speed, and the bound come through.
TEST_F(FxTest, ACachedCreateRunsAtOnceAsALoopingUnscaledCopy) {
    CCMyParticleSystem* tmpl = Template(
        "cached",
        "<ParticleSystem is_cycle=\"false\"><ps_scale>2 3</ps_scale><cycle_total_time>1.5</cycle_total_time>"
        "<scale_time>2</scale_time><scale_speed>0.5</scale_speed><bound>-1 -2 3 4</bound>" +
            Technique("") + "</ParticleSystem>");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(Attribute(tmpl, "ps_scale"), "2.0000 3.0000 1.0000") << "missing components are 1";
    EXPECT_FALSE(tmpl->IsCycle());
    // Time is advanced first, so the refreshed create time below can be told apart from the
    // template's earlier one.
    clock.AdvanceMillis(5000);
    Tick();
    CCMyParticleSystem* effect = CCMyParticleSystem::Create("cached", scene);
    EXPECT_EQ(tmpl->GetLastCreateTime(), director->getEngTimeI()) << "the template's time is refreshed";
    ASSERT_TRUE(effect->IsLoadFinish());
    // A created effect is first placed in render group 11 of the scene.
    EXPECT_EQ(effect->getParent(), scene->getRenderGroup(11));
    EXPECT_TRUE(effect->IsCycle());
    EXPECT_EQ(Attribute(effect, "ps_scale"), "1.0000 1.0000 1.0000");
    EXPECT_FLOAT_EQ(effect->GetTimeOut(), 1.5f);
    EXPECT_FLOAT_EQ(effect->GetCycleTotalTime(), 1.5f);
    EXPECT_FLOAT_EQ(effect->GetScaleTime(), 2.0f);
    EXPECT_FLOAT_EQ(effect->GetScaleSpeed(), 0.5f);
    // The bound "-1 -2 3 4" gives a width of 4.
    EXPECT_FLOAT_EQ(effect->GetCustomBox().size.width, 4.0f);
    Tick();
    // One tick of 0.016 s at scale time 2 gives 0.032 s, which shows the cached copy was running
    // before the first tick.
    EXPECT_NEAR(effect->GetSinceStartTime(), 0.032f, 1e-5) << "scheduled at once, time scaled";
    EXPECT_EQ(effect->GetTotalActiveNum(), 1u);
}

// A file whose base name is already a cached template is not read at all.
TEST_F(FxTest, ParticleWithFileOfACachedBaseNameGivesNothing) {
    CCMyParticleSystem* tmpl = Template("once3s", "<ParticleSystem/>");
    // The path's base name "once3s" matches the template made above, so nullptr comes back.
    EXPECT_EQ(CCMyParticleSystem::ParticleWithFile(KITE_FX_PLAIN "/once3s.xml", scene), nullptr);
    EXPECT_EQ(manager->GetTemplate("once3s"), tmpl);
    EXPECT_EQ(tmpl->GetNumTechniques(), 0u) << "left alone";

    CCMyParticleSystem* read = CCMyParticleSystem::ParticleWithFile(KITE_FX_PLAIN "/layered.xml", scene);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTemplateName(), "layered") << "named after the file's base name";
    EXPECT_EQ(read->GetNumTechniques(), 2u);
}

// Nothing is cached under "layered", so the script comes through the resource service and the
// effect stays unloaded until then.
TEST_F(FxTest, AScriptLoadedThroughTheServiceKeepsACustomCycleAndEndsOnce) {
    TestRenderer::Recording() = true;
    CCMyParticleSystem* effect = CCMyParticleSystem::Create("layered", scene);
    EXPECT_FALSE(effect->IsLoadFinish());
    EXPECT_EQ(effect->getParent(), scene->getRenderGroup(11)) << "in group 11 while it loads";
    // Set while the load is still pending; once the script arrives, this choice wins over the
    // script's own.
    effect->SetCycleCustom(false);
    effect->SetPlayEndListener(7);
    ASSERT_TRUE(WaitLoaded(effect));
    EXPECT_FALSE(effect->IsCycle()) << "the choice made before the load wins over the script's";
    EXPECT_FLOAT_EQ(effect->GetTimeOut(), 1.5f);
    ASSERT_NE(manager->GetTemplate("layered"), nullptr);
    EXPECT_EQ(manager->GetTemplate("layered")->GetLastCreateTime(), director->getEngTimeI());

    effect->SetEnabled(true);  // replay from 0
    auto* renderer = static_cast<TestRenderer*>(effect->GetTechnique(0)->GetRender());
    // Earlier calls are dropped, so calls[0] below is the first call made for the play end.
    engine->ClearCalls();
    int endFrame = 0;
    // Trace: each frame adds 0.032 s, and 46 * 0.032 = 1.472 is still short of 1.5 while 47 *
    // 0.032 = 1.504 reaches it.
    for (int frame = 1; frame <= 80; ++frame) {
        const size_t updates = renderer->m_frames.size();
        Tick();
        if (PlayEnds(*engine) && !endFrame) {
            endFrame = frame;
            EXPECT_EQ(renderer->m_frames.size(), updates + 1) << "the techniques run in the ending frame";
        }
    }
    // 0.016 s a frame at time scale 2: 1.5 s is first reached in frame 47.
    EXPECT_EQ(endFrame, 47);
    EXPECT_EQ(PlayEnds(*engine), 1u);
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
    // The handler runs as a wrapped sequence: the stack top is saved, handler 7 is pushed, it is
    // called with no arguments, and the top is restored.
    const std::vector<ScriptCall> calls = engine->Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].slot, "SaveStackTop");
    EXPECT_EQ(calls[1].slot, "pushFunction");
    EXPECT_EQ(calls[1].args.at(0), ScriptArg::Int(7));
    EXPECT_EQ(calls[2].format, "");
    EXPECT_EQ(calls[3].slot, "RestoreStackTop");
    EXPECT_FALSE(effect->IsEnabled());
    EXPECT_FLOAT_EQ(effect->GetSinceStartTime(), 0.0f) << "nothing moves after the end";
    TestRenderer::Recording() = false;
}

// Two effects of one missing script: both stay empty, the log names the
// script once, and neither has a load left to abort when it goes.
TEST_F(FxTest, AFailedLoadLeavesAnEmptyEffectAndOneLogLine) {
    // Captures from before both creates, so a second log line for the same script would be
    // counted.
    LogCapture log;
    CCMyParticleSystem* effect = CCMyParticleSystem::Create("missing", scene);
    CCMyParticleSystem* twin = CCMyParticleSystem::Create("missing", scene);
    // Kept alive so both can still be checked after the failed loads, and released only after
    // removal.
    effect->retain();
    twin->retain();
    EXPECT_FALSE(WaitLoaded(effect));
    EXPECT_FALSE(WaitLoaded(twin));
    EXPECT_EQ(effect->GetNumTechniques(), 0u);
    EXPECT_FALSE(effect->IsLoading());
    EXPECT_FALSE(twin->IsLoading());
    size_t lines = 0;
    for (const auto& line : log.Lines())
        if (line.text.find("particle script fx/missing.xml") != std::string::npos) {
            ++lines;
            EXPECT_EQ(line.level, kLogWarning);
        }
    EXPECT_EQ(lines, 1u);
    Tick();
    EXPECT_EQ(effect->GetSinceStartTime(), 0.0f) << "never updates";
    effect->removeFromParentAndCleanup(true);
    twin->removeFromParentAndCleanup(true);
    effect->release();
    twin->release();
    Tick();
    // A load that has already failed must not be aborted again when its effect goes away.
    EXPECT_FALSE(log.Contains("AbortAsyncLoad")) << "an ended load was aborted";
}

TEST_F(FxTest, AnEffectDestroyedWhileLoadingAbortsItsRequest) {
    // "once3s" is not cached in this test, so the effect is still loading when it is removed at
    // once.
    CCMyParticleSystem* effect = CCMyParticleSystem::Create("once3s", scene);
    effect->removeFromParentAndCleanup(true);
    // The load ends on a worker: ticks until it has, for 10 s at least.
    for (int i = 0; i < 5000 && ParticleSystemLoader::LiveCount() > 0; ++i) {
        usleep(2000);
        Tick();
    }
    // The load still finishes on its worker, but it must not reach the destroyed effect; a count
    // left above zero means a loader is still alive.
    EXPECT_EQ(ParticleSystemLoader::LiveCount(), 0) << "the loader never reaches the destroyed effect";
}

TEST_F(FxTest, APlayEndHandlerIsGivenBackOnce) {
    Template("handled", "<ParticleSystem/>");
    CCMyParticleSystem* effect = CCMyParticleSystem::Create("handled", scene);
    // Setting 4 gives 3 back, and clearing gives 4 back, so each handler is returned only once in
    // all.
    effect->SetPlayEndListener(3);
    effect->SetPlayEndListener(4);
    effect->ClearPlayEndListener();
    effect->removeFromParentAndCleanup(true);
    Tick();  // the frame's pool lets it go
    std::vector<int64_t> removed;
    // Each handler given back shows up as the first argument of a removeScriptHandler call.
    for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) removed.push_back(call.args.at(0).i);
    EXPECT_EQ(removed, (std::vector<int64_t>{3, 4})) << "the destructor does not give 4 back a second time";
}

// Runs a function of the test in place of the Lua handler.
class CallbackEngine : public RecordingScriptEngine {
public:
    // Counts each handler call and runs the test's function in its place, so a handler can act on
    // the effect that called it.
    int CallFunctionInStackTop(const char*, const char*, ...) override {
        ++calls;
        if (onCall) onCall();
        return 0;
    }
    std::function<void()> onCall;
    int calls = 0;
};

// Each effect plays its 0.05 s once because SetCycleCustom(false) is set on it, and the handler
// runs at the end.
TEST_F(FxTest, APlayEndHandlerMayDestroyOrRebuildItsEffect) {
    Template("short", "<ParticleSystem is_cycle=\"false\"><cycle_total_time>0.05</cycle_total_time>" +
                          Technique("") + Technique("") + "</ParticleSystem>");
    CallbackEngine* callback = new CallbackEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(callback);

    CCMyParticleSystem* doomed = CCMyParticleSystem::Create("short", scene);
    doomed->SetCycleCustom(false);
    doomed->SetPlayEndListener(1);
    // The effect is destroyed inside its own end handler; six ticks must give exactly one call and
    // leave group 11 empty.
    callback->onCall = [&] { doomed->removeFromParentAndCleanup(true); };
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_EQ(callback->calls, 1);
    EXPECT_EQ(scene->getRenderGroup(11)->getChildrenCount(), 0u) << "gone, and nothing touched it afterwards";

    CCMyParticleSystem* rebuilt = CCMyParticleSystem::Create("short", scene);
    rebuilt->SetCycleCustom(false);
    rebuilt->SetPlayEndListener(1);
    // Removes every technique, builds one again from the template and restarts the effect, all
    // from inside its own handler.
    callback->onCall = [&] {
        rebuilt->DestroyAllTechniques();
        rebuilt->CreateTechnique(manager->GetTemplate("short")->GetTechnique(0));
        rebuilt->SetEnabled(true);
    };
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_EQ(callback->calls, 2);
    EXPECT_EQ(rebuilt->GetNumTechniques(), 1u);
    EXPECT_TRUE(rebuilt->IsEnabled()) << "restarted by its own handler";
    // The lambdas hold references to local variables, so the function is cleared while the engine
    // stays installed.
    callback->onCall = nullptr;
}

TEST_F(FxTest, TechniquesGoToTheirRenderGroups) {
    std::string xml = "<ParticleSystem>";
    // Offsets -1 to 3 are added to the effect's group id, giving one technique per offset in that
    // order.
    for (int offset : {-1, 0, 1, 2, 3}) xml += Technique("<diff_group_id>" + std::to_string(offset) + "</diff_group_id>");
    Template("groups", xml + "</ParticleSystem>");
    CCMyParticleSystem* effect = CCMyParticleSystem::Create("groups", scene);
    auto container = [&](int group) -> CCNode* {
        CCRenderGroup* g = scene->getRenderGroup(group);
        return g ? g->getChildByTag(CCMyParticleSystem::kGroupContainerTag) : nullptr;
    };
    // Technique 1 has offset 0, so it lands in group 60, the effect's default.
    EXPECT_EQ(effect->GetTechnique(1)->getParent(), scene->getRenderGroup(60)) << "the default group 60";

    // Inside 89..121 a technique goes into a container tagged kGroupContainerTag in its group, not
    // into the group itself; offsets -1, 0 and 1 share group 100, while 2 and 3 give 102 and 103.
    effect->SetRenderGroupID(100);
    ASSERT_NE(container(100), nullptr);
    EXPECT_FALSE(container(100)->isUseDynamicZOrder());
    for (unsigned i : {0u, 1u, 2u}) EXPECT_EQ(effect->GetTechnique(i)->getParent(), container(100)) << i;
    EXPECT_EQ(effect->GetTechnique(3)->getParent(), container(102));
    EXPECT_EQ(effect->GetTechnique(4)->getParent(), container(103));
    EXPECT_FALSE(effect->isUseDynamicZOrder());

    effect->SetRenderGroupID(60);
    // 60 + 3 = 63.
    EXPECT_EQ(effect->GetTechnique(4)->GetRenderGropuID(), 63);
    EXPECT_EQ(effect->GetTechnique(4)->getParent(), scene->getRenderGroup(63)) << "outside 89..121: directly";
    EXPECT_EQ(container(100)->getChildrenCount(), 0u) << "taken out of the old groups";

    // Setting a group id turns dynamic z-order off each time, even when the id stays the same.
    effect->setUseDynamicZOrder(true);
    effect->SetRenderGroupID(88);
    EXPECT_FALSE(effect->isUseDynamicZOrder());
    // 88 is outside 89..121, so offset 0 places the technique straight in group 88.
    EXPECT_EQ(effect->GetTechnique(1)->getParent(), scene->getRenderGroup(88));
    effect->setUseDynamicZOrder(true);
    effect->SetRenderGroupID(88);
    EXPECT_FALSE(effect->isUseDynamicZOrder()) << "even when the id does not change";

    // Offsets -1 and 1 share the group but sort just behind or in front.
    effect->setPosition(5, 7, 0);
    // The sort key is y minus the offset: with y = 7, offset -1 gives 8, 0 gives 7 and 1 gives 6,
    // while x stays 5.
    effect->update(0.016f);
    float x = 0, y[3] = {0, 0, 0};
    for (unsigned i : {0u, 1u, 2u}) effect->GetTechnique(i)->getPosForZOrder(&x, &y[i]);
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_FLOAT_EQ(y[0], 8.0f);
    EXPECT_FLOAT_EQ(y[1], 7.0f);
    EXPECT_FLOAT_EQ(y[2], 6.0f);

    effect->SetRenderGroupID(254);
    // 254 + 3 = 257 is kept in 8 bits, so it wraps to 1.
    EXPECT_EQ(effect->GetTechnique(4)->GetRenderGropuID(), 1) << "8 bits";
}

TEST_F(FxTest, AnInstanceWithoutSceneDrawsOnlyFromItsOwnVisit) {
    CCMyParticleSystem* effect = CCMyParticleSystem::CopyData(Template("alone", "<ParticleSystem>" + Technique("") + "</ParticleSystem>"), nullptr);
    effect->retain();
    CCParticleTechnique* technique = effect->GetTechnique(0);
    EXPECT_EQ(technique->getParent(), nullptr);
    // The technique has no parent, so it is updated by hand here to give one active particle that
    // the visits can draw.
    effect->UpdateAllTechnique(0.016f);
    ASSERT_EQ(technique->GetActiveNum(), 1u);
    auto* renderer = static_cast<TestRenderer*>(technique->GetRender());

    struct Case {
        int group;
        bool force, visible;
        unsigned fromEffect, fromGroup;
    };
    // Trace: group 60 draws only from the technique's own visit unless draws are forced from the
    // effect; groups 100, 88 and 122 draw from the effect; 123 draws from the technique; a hidden
    // effect draws from neither.
    const Case cases[] = {
        {60, false, true, 0, 1}, {60, true, true, 1, 0}, {100, false, true, 1, 0},
        {88, false, true, 1, 0}, {122, false, true, 1, 0}, {123, false, true, 0, 1}, {100, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        effect->SetRenderGroupID(c.group);
        effect->SetForceDrawFromPs(c.force);
        effect->setVisible(c.visible);
        // Reset before each visit, so each count shows only the draws of that one visit.
        renderer->m_nDraws = 0;
        effect->visit();
        EXPECT_EQ(renderer->m_nDraws, c.fromEffect) << "group " << c.group << " force " << c.force;
        renderer->m_nDraws = 0;
        technique->visit();
        EXPECT_EQ(renderer->m_nDraws, c.fromGroup) << "group " << c.group << " force " << c.force;
    }
    effect->release();
}

TEST_F(FxTest, AddToCustomNodeRefusesNullWithTheAssertionAndALine) {
    CCMyParticleSystem* effect = CCMyParticleSystem::Create("nodeless", scene);
    LogCapture log;
    // A null node logs the failed assertion and a line naming the template, and the effect stays
    // where it was.
    effect->AddToCustomCCNode(nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(node) AddToCustomCCNode CCnode is null"));
    EXPECT_TRUE(log.Contains("AddToCustomCCNode CCnode is null  nodeless"));
    EXPECT_EQ(effect->getParent(), scene->getRenderGroup(11)) << "stays where it was";

    // A node already in the scene's group 60 is accepted and becomes the effect's parent.
    CCNode* holder = CCNode::create();
    scene->addToRenderGroup(holder, 60, 0, 0);
    effect->AddToCustomCCNode(holder);
    EXPECT_EQ(effect->getParent(), holder);
}

}  // namespace
}  // namespace test
}  // namespace kite
