// The property set's own rules: what it refuses and says (null, a second
// property of a name, a name it does not hold), what it answers silently,
// that names come back in byte order whatever the order of adding, and that
// it owns its properties (every one goes back to its class's pool when the
// set removes, refuses or outlives it).
//
// Log lines are captured and compared whole, with their level. Pools are
// watched through their chunk counts: a property class's pool holds one
// chunk while one of its objects lives and none after.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/support/StrUtil.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace extension {
extern MemPoolEx g_CCNodePropertySet_mem_pool;
extern MemPoolEx g_ZorderProperty_mem_pool;
extern MemPoolEx g_ScaleXProperty_mem_pool;
extern MemPoolEx g_ScaleYProperty_mem_pool;
extern MemPoolEx g_PositionProperty_mem_pool;
extern MemPoolEx g_SkewXProperty_mem_pool;
extern MemPoolEx g_SkewYProperty_mem_pool;
extern MemPoolEx g_IgnoreAnchorPointProperty_mem_pool;
extern MemPoolEx g_AnchorPointProperty_mem_pool;
extern MemPoolEx g_ContentSizeProperty_mem_pool;
extern MemPoolEx g_VisibleProperty_mem_pool;
extern MemPoolEx g_RotationXProperty_mem_pool;
extern MemPoolEx g_RotationYProperty_mem_pool;
}  // namespace extension

namespace {

using extension::CCNodePropertySet;
using extension::Property;
using extension::PropertySet;
using test::LogCapture;

// A set filled by the test itself.
class BareSet : public PropertySet {
public:
    void Init() override {}
};

// A property that reads a fixed text and records nothing.
class FixedProperty : public Property {
public:
    explicit FixedProperty(const std::string& name) : Property(name, "help of " + name, "d", false) {}
    std::string get(CCNode*) const override { return "fixed"; }
    void set(CCNode*, const std::string&) const override {}
};

// The captured lines as "level: text".
std::vector<std::string> Said(const LogCapture& log) {
    std::vector<std::string> out;
    for (const LogCapture::Line& line : log.Lines()) out.push_back(std::to_string(line.level) + ": " + line.text);
    return out;
}
std::vector<std::string> ErrorLine(const std::string& text) { return {"1: " + text}; }

// Every reading of the node set on a node.
std::vector<std::string> Readings(const PropertySet& set, CCNode* node) {
    std::vector<std::string> out;
    for (const std::string& name : set.getPropertyNameArray()) out.push_back(name + "=" + set.getProperty(node, name));
    return out;
}

TEST(PropertySet, RefusesNullWithItsLine) {
    BareSet set;
    LogCapture log;
    set.addProperty(nullptr);
    EXPECT_EQ(Said(log), ErrorLine("The given Property object pointer is invalid."));
    EXPECT_TRUE(set.getPropertyNameArray().empty());
}

TEST(PropertySet, ASecondPositionIsRefusedAndTheFirstStillAnswers) {
    CCNodePropertySet set;
    set.Init();
    Property* first = set.getPropertyByName("Position");
    ASSERT_NE(first, nullptr);

    LogCapture log;
    set.addProperty(new FixedProperty("Position"));
    EXPECT_EQ(Said(log), ErrorLine("A Property named 'Position' already exists in the PropertySet."));
    EXPECT_EQ(set.getPropertyByName("Position"), first);
    CCNode* node = new CCNode();
    node->setPosition(CCPoint(3, 4));
    EXPECT_EQ(set.getProperty(node, "Position"), "{3.000000, 4.000000}") << "still the node's own position";
    node->release();
}

TEST(PropertySet, ARefusedDuplicateGoesBackToItsPool) {
    BareSet set;
    set.addProperty(new FixedProperty("Position"));
    ASSERT_EQ(extension::g_PositionProperty_mem_pool.GetChunkCount(), 0u);

    LogCapture log;
    set.addProperty(new extension::PositionProperty());
    EXPECT_TRUE(log.Contains("A Property named 'Position' already exists"));
    EXPECT_EQ(extension::g_PositionProperty_mem_pool.GetChunkCount(), 0u) << "the refused property still lives";
    EXPECT_EQ(set.getProperty(nullptr, "Position"), "fixed");
}

TEST(PropertySet, TheHeldPropertyOfferedAgainStaysHeld) {
    BareSet set;
    Property* zorder = new extension::ZorderProperty();
    set.addProperty(zorder);
    LogCapture log;
    set.addProperty(zorder);
    EXPECT_EQ(Said(log), ErrorLine("A Property named 'Zorder' already exists in the PropertySet."));
    ASSERT_EQ(set.getPropertyByName("Zorder"), zorder);
    CCNode* node = new CCNode();
    set.setProperty(node, "Zorder", "4");
    EXPECT_EQ(set.getProperty(node, "Zorder"), "4");
    node->release();
}

// The six queries that report a name they do not hold, and what each gives.
TEST(PropertySet, AnUnknownNameIsReportedByEachQueryAndChangesNothing) {
    CCNodePropertySet set;
    set.Init();
    CCNode* node = new CCNode();
    node->setPosition(CCPoint(1, 2));
    const std::vector<std::string> before = Readings(set, node);
    const std::string line = "There is no Property named 'Postion' available in the set.";

    struct Query {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Query> queries = {
        {"setProperty", [&] { set.setProperty(node, "Postion", "{9, 9}"); }},
        {"isPropertyWriteXml", [&] { EXPECT_FALSE(set.isPropertyWriteXml("Postion")); }},
        {"isPropertyDefault", [&] { EXPECT_FALSE(set.isPropertyDefault(node, "Postion")); }},
        {"getProperty", [&] { EXPECT_EQ(set.getProperty(node, "Postion"), ""); }},
        {"getPropertyDefault", [&] { EXPECT_EQ(set.getPropertyDefault("Postion"), ""); }},
        {"getPropertyHelp", [&] { EXPECT_EQ(&set.getPropertyHelp("Postion"), &StrUtil::BLANK); }},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.what);
        LogCapture log;
        q.run();
        EXPECT_EQ(Said(log), ErrorLine(line));
    }
    LogCapture log;
    Readings(set, node);
    EXPECT_EQ(log.Count(), 0u) << "the known names answer without a line";
    EXPECT_EQ(Readings(set, node), before);
    node->release();
}

TEST(PropertySet, PresenceLookUpAndRemovalAnswerSilently) {
    CCNodePropertySet set;
    set.Init();
    LogCapture log;
    EXPECT_FALSE(set.isPropertyPresent("Postion"));
    EXPECT_EQ(set.getPropertyByName("Postion"), nullptr);
    set.removeProperty("Postion");
    EXPECT_EQ(set.getPropertyNameArray().size(), 12u);

    ASSERT_EQ(extension::g_ZorderProperty_mem_pool.GetChunkCount(), 1u);
    set.removeProperty("Zorder");
    EXPECT_FALSE(set.isPropertyPresent("Zorder"));
    EXPECT_EQ(extension::g_ZorderProperty_mem_pool.GetChunkCount(), 0u) << "a removed property is destroyed";
    EXPECT_EQ(log.Count(), 0u);
}

TEST(PropertySet, NamesComeBackInByteOrderNotInTheOrderOfAdding) {
    struct Case {
        std::vector<std::string> added;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases = {
        {{"ZoomScale", "Position", "AnchorPoint"}, {"AnchorPoint", "Position", "ZoomScale"}},
        // Upper case sorts before lower case, and bytes above 0x7F after both.
        {{"zoom", "\xC3\x84nchor", "Zorder", "anchor"}, {"Zorder", "anchor", "zoom", "\xC3\x84nchor"}},
        {{"Scale", "ScaleX", "Scal"}, {"Scal", "Scale", "ScaleX"}},
    };
    for (const Case& c : cases) {
        BareSet set;
        for (const std::string& name : c.added) set.addProperty(new FixedProperty(name));
        EXPECT_EQ(set.getPropertyNameArray(), c.listed);
    }
}

TEST(PropertySet, ANullNodeReadsEmptyAndTakesNothing) {
    CCNodePropertySet set;
    set.Init();
    for (const std::string& name : set.getPropertyNameArray()) {
        SCOPED_TRACE(name);
        set.setProperty(nullptr, name, "1");
        EXPECT_EQ(set.getProperty(nullptr, name), "");
    }
}

TEST(PropertySetPools, EachNodePropertyTakesItsOwnPoolAndGivesItBack) {
    MemPoolEx* pools[] = {
        &extension::g_CCNodePropertySet_mem_pool,   &extension::g_ZorderProperty_mem_pool,
        &extension::g_ScaleXProperty_mem_pool,      &extension::g_ScaleYProperty_mem_pool,
        &extension::g_PositionProperty_mem_pool,    &extension::g_SkewXProperty_mem_pool,
        &extension::g_SkewYProperty_mem_pool,       &extension::g_IgnoreAnchorPointProperty_mem_pool,
        &extension::g_AnchorPointProperty_mem_pool, &extension::g_ContentSizeProperty_mem_pool,
        &extension::g_VisibleProperty_mem_pool,     &extension::g_RotationXProperty_mem_pool,
        &extension::g_RotationYProperty_mem_pool,
    };
    for (MemPoolEx* pool : pools) ASSERT_EQ(pool->GetChunkCount(), 0u) << pool->GetName();

    CCNodePropertySet* set = new CCNodePropertySet();
    set->Init();
    for (MemPoolEx* pool : pools) EXPECT_EQ(pool->GetChunkCount(), 1u) << pool->GetName() << " while the set lives";
    delete set;
    for (MemPoolEx* pool : pools) EXPECT_EQ(pool->GetChunkCount(), 0u) << pool->GetName() << " after the set";
}

}  // namespace
}  // namespace kite
