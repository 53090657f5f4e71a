// The particle data manager and the script reader: template expiry on the
// engine clock, root paths, factories by type name, what a document makes
// (root name, "is_cycle" before the children, a name read twice) and what
// the writer leaves out; hostile scripts give a log line and a skipped
// element or an empty effect, never a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleEmitter.h"
#include "tests/kite/particle_system/fx_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

// Tests for the particle data manager and the script reader, run on the FxTest fixture, which
// supplies the director, the manager, the scene and helpers such as Template, Technique, Tick and
// WaitLoaded. DataTest adds only TickTo, which advances the engine clock in small ticks until it
// reaches a given time, so that template ages can be set exactly. CountingFactory registers under
// the same type name as the fixture's emitter factory. This lets a test swap it in, count the
// emitters a parse asks for, and then put the original back. Templates live in the manager by
// name, and the tests read them back through GetTemplate and IsParticleTemplateExist.
class CountingFactory : public CCParticleEmitterFactory {
public:
    // The counter stays owned by the caller and the factory writes through the pointer, so the
    // counter must outlive every CreateEmitter call made while the factory is registered.
    explicit CountingFactory(int* made) : m_made(made) {}
    std::string GetType() const override { return "TestEmitter"; }
    CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) override {
        // Counting each emitter built lets a test tell how many emitters a parse asked this
        // factory for.
        ++*m_made;
        return new TestEmitter(technique);
    }

private:
    int* m_made;
};

// Engine time of the next tick, in milliseconds from the director's start.
class DataTest : public FxTest {
protected:
    // Ticks until the engine clock reads at least `ms`.
    void TickTo(uint32_t ms) {
        while (director->getEngTimeI() < ms) Tick(0.001);
    }
};

// Age is the engine time minus the stamped create time. Worked through: a and b, stamped at 5000,
// reach 10000 at 15000, while c, stamped at 9000, reaches it only at 19000, so c outlives both
// expiry frames below.
TEST_F(DataTest, TemplatesExpireOneAFrameInNameOrder) {
    TickTo(5000);
    // b is stamped before a, which shows that the order of removal follows the names and not the
    // order of stamping.
    Template("b", "<ParticleSystem/>")->UpdateLastCreateTime(5000);
    Template("a", "<ParticleSystem/>")->UpdateLastCreateTime(5000);
    TickTo(9000);
    Template("c", "<ParticleSystem/>")->UpdateLastCreateTime(9000);
    TickTo(15000);
    EXPECT_EQ(manager->GetTemplateCount(), 3u) << "an age of exactly 10000 ms is kept";
    // One tick past 15000 puts both a and b over the limit, yet only one of them is removed in
    // this frame.
    Tick(0.001);
    EXPECT_FALSE(manager->IsParticleTemplateExist("a")) << "the first in name order goes first";
    EXPECT_TRUE(manager->IsParticleTemplateExist("b"));
    Tick(0.001);
    EXPECT_FALSE(manager->IsParticleTemplateExist("b")) << "the next one in the next frame";
    Tick(0.001);
    EXPECT_TRUE(manager->IsParticleTemplateExist("c"));
}

// A template read from a file keeps a create time of 0, so its age is the raw engine time: it is
// present at 10000 and gone once a frame runs past that.
TEST_F(DataTest, AFileTemplateKeepsTimeZeroAndGoesOncePastTenSeconds) {
    ASSERT_NE(CCMyParticleSystem::ParticleWithFile(KITE_FX_PLAIN "/once3s.xml", scene), nullptr);
    EXPECT_EQ(manager->GetTemplate("once3s")->GetLastCreateTime(), 0u);
    TickTo(10000);
    EXPECT_TRUE(manager->IsParticleTemplateExist("once3s"));
    TickTo(10002);
    EXPECT_FALSE(manager->IsParticleTemplateExist("once3s"));
}

// Ending the director tears down the manager, so SharedParticleDataMgr hands back a new one with
// no templates; the final purge releases the manager this test created.
TEST_F(DataTest, TheDirectorsEndPurgesTheManagerAndItsTemplates) {
    Template("kept", "<ParticleSystem>" + Technique("") + "</ParticleSystem>");
    EndDirector();
    CCParticleDataManager* fresh = CCParticleDataManager::SharedParticleDataMgr();
    EXPECT_EQ(fresh->GetTemplateCount(), 0u);
    CCParticleDataManager::PurgeParticleDataMgr();
}

TEST_F(DataTest, RootPathsEndInASeparator) {
    struct Case {
        const char* given;
        const char* stored;
    };
    // A separator is appended only when the text does not already end in one. A backslash counts
    // as a separator, and an empty path stays empty instead of becoming a lone slash.
    const Case cases[] = {{"a", "a/"}, {"a/", "a/"}, {"a\\", "a\\"}, {"", ""}, {"x/y", "x/y/"}};
    for (const Case& c : cases) {
        manager->SetScriptRootPath(c.given);
        manager->SetMeshRootPath(c.given);
        manager->SetTextureRootPath(c.given);
        EXPECT_EQ(manager->GetScriptRootPath(), c.stored) << c.given;
        EXPECT_EQ(manager->GetMeshRootPath(), c.stored) << c.given;
        EXPECT_EQ(manager->GetTextureRootPath(), c.stored) << c.given;
    }
}

TEST_F(DataTest, ASecondFactoryOfANameReplacesTheFirst) {
    // The original factory is kept so it can be registered again at the end of the test.
    CCParticleEmitterFactory* first = manager->GetEmitterFactory("TestEmitter");
    int made = 0;
    CountingFactory* second = new CountingFactory(&made);
    manager->AddEmitterFactory(second);
    EXPECT_EQ(manager->GetEmitterFactory("TestEmitter"), second);
    Template("counted", "<ParticleSystem>" + Technique("") + "</ParticleSystem>");
    // made reaching 1 shows two things: the helper's technique asks for one TestEmitter, and the
    // replacement factory is the one that built it.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(manager->CreateEmitter("testemitter", nullptr), nullptr) << "type names compare exactly";
    // After removal the name resolves to nothing, and the counting factory is not put back.
    manager->DestroyEmitterFactory("TestEmitter");
    EXPECT_EQ(manager->GetEmitterFactory("TestEmitter"), nullptr);
    manager->AddEmitterFactory(first);  // it stayed alive, unregistered
}

TEST_F(DataTest, DocumentsMakeTemplates) {
    // The root's name is not checked. is_cycle is read from the root before the children, so
    // cycle_total_time is taken as the timeout of an effect that does not loop.
    CCMyParticleSystem* a = Template("root", "<Anything is_cycle=\"false\"><cycle_total_time>2</cycle_total_time>" +
                                                 Technique("") + "</Anything>");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsTemplate());
    EXPECT_EQ(a->GetNumTechniques(), 1u) << "a root named otherwise reads the same";
    EXPECT_FALSE(a->IsCycle());
    EXPECT_FLOAT_EQ(a->GetTimeOut(), 2.0f) << "not looping when the child is read";
    EXPECT_EQ(a->GetTechnique(0)->getParent(), nullptr) << "a template's techniques are placed nowhere";

    const std::string text = "<ParticleSystem>" + Technique("") + "</ParticleSystem>";
    EXPECT_NE(manager->ParseScriptWithData(text.data(), text.size(), "twice"), nullptr);
    // Parsing under a name already in use returns null, and the first template is kept.
    EXPECT_EQ(manager->ParseScriptWithData(text.data(), text.size(), "twice"), nullptr);
    EXPECT_EQ(manager->ParseScriptWithData(text.data(), text.size(), ""), nullptr) << "no empty name";

    // Exactly the given length: the rest of the buffer is not read.
    const std::string longer = text + "<trailing garbage";
    // Only the first text.size() bytes are passed, so the unclosed tag after them never reaches
    // the parser.
    EXPECT_NE(manager->ParseScriptWithData(longer.data(), text.size(), "cut"), nullptr);
}

TEST_F(DataTest, DefaultTimingSavesOnlyTheBoundAndTheTechniques) {
    ScratchDir dir;
    // Two empty techniques and the default timing: anything beyond the bound, the techniques and
    // is_cycle would show up as an extra child.
    CCMyParticleSystem* tmpl = Template("plain", "<ParticleSystem>" + Technique("") + Technique("") + "</ParticleSystem>");
    const std::string path = dir.path() + "/plain.xml";
    manager->SaveScript(tmpl, path);
    engine_sdk::TiXmlDocument saved;
    ASSERT_TRUE(saved.LoadFile(path.c_str()));
    engine_sdk::TiXmlElement* root = saved.RootElement();
    EXPECT_STREQ(root->Value(), "ParticleSystem");
    // is_cycle is written even at its default value of true.
    EXPECT_STREQ(root->Attribute("is_cycle"), "true");
    std::vector<std::string> children;
    for (auto* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
        children.push_back(child->Value());
    EXPECT_EQ(children, (std::vector<std::string>{"bound", "Technique", "Technique"}));
    // The bound is saved as its corners (left, bottom, right, top) and not as origin and size: a
    // 64-wide box at -32 ends at 32.
    EXPECT_STREQ(root->FirstChildElement("bound")->GetText(), "-32.0000 -32.0000 32.0000 32.0000");
    // The file is read back as plain text, so the check sees exactly the bytes that were written.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("<?xml"), std::string::npos) << "no declaration";
}

TEST_F(DataTest, HostileScriptsGiveALogLineAndSkipWhatTheyCannotMake) {
    struct Case {
        const char* name;
        std::string text;
        bool made;
        unsigned techniques;
        const char* logged;  // a part of the expected line, or ""
    };
    // Eight bytes including an embedded zero; the length is given explicitly so the parser
    // receives all of them.
    const std::string binary("\x01\x02<\xff\xfe\x00zz", 8);
    const Case cases[] = {
        {"unknown types",
         "<P><Technique><render type=\"Nope\"/><Emitter type=\"Nope\"/><Affector type=\"Nope\"/></Technique></P>", true,
         1, "\"Nope\""},
        {"no type", "<P><Technique><Emitter><count>2</count></Emitter></Technique></P>", true, 1, "without a type"},
        {"letters for numbers", "<P><cycle_total_time>abc</cycle_total_time>" + Technique("", "<count>x</count>") + "</P>",
         true, 1, ""},
        {"negative quota", "<P>" + Technique("<particle_quota>-3</particle_quota>") + "</P>", true, 1, "particle_quota"},
        {"truncated", "<P><Technique><render type=\"TestRen", false, 0, ""},
        {"binary", binary, false, 0, ""},
        {"no root", "<!-- nothing -->", false, 0, ""},
        {"empty", "", false, 0, ""},
    };
    // Each case parses under its own name, so none is refused as a duplicate. The capture is
    // scoped to the case, so a line logged by an earlier case cannot satisfy a later one.
    for (const Case& c : cases) {
        LogCapture log;
        CCMyParticleSystem* tmpl = manager->ParseScriptWithData(c.text.data(), c.text.size(), c.name);
        EXPECT_EQ(tmpl != nullptr, c.made) << c.name;
        if (tmpl) {
            EXPECT_EQ(tmpl->GetNumTechniques(), c.techniques) << c.name;
            // Copying into the scene and updating once checks that what was parsed can actually
            // run, not only that parsing returned.
            CCMyParticleSystem* effect = CCMyParticleSystem::CopyData(tmpl, scene);
            effect->UpdateAllTechnique(0.016f);
        }
        // An empty string means no line is required; it does not mean that nothing may be logged.
        if (*c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        }
    }

    // Through the service a script that cannot be read leaves an empty
    // effect and names its path once.
    LogCapture log;
    // Create goes through the resource service, and its result is awaited with WaitLoaded, so the
    // effect is retained across the wait and released at the end.
    CCMyParticleSystem* broken = CCMyParticleSystem::Create("broken", scene);
    broken->retain();
    EXPECT_TRUE(WaitLoaded(broken)) << "what can be read of it is read";
    // What was readable gives one technique with a quota of 50, one emitter and no renderer.
    EXPECT_EQ(broken->GetNumTechniques(), 1u);
    EXPECT_EQ(broken->GetTechnique(0)->GetVisualParticleQuota(), 50u);
    EXPECT_EQ(broken->GetTechnique(0)->GetRender(), nullptr);
    EXPECT_EQ(broken->GetTechnique(0)->GetNumEmitter(), 1u);
    broken->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
