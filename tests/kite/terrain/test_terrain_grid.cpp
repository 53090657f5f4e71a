// The terrain grid without pictures: the names of a slice's pictures and the
// brush list, the slice index of a coordinate and the ranges a camera box
// gives, the queries, and which nodes exist after each frame. The records
// here have neither image nor layers, so a node is made and unloaded but
// loads nothing; the frames are the director's own (visit through the
// scene).
//
// Which nodes exist is read through boxIntersects over the whole grid, and
// every node seen is retained by the test, so a node the terrain lets go
// stays a distinct object: "made" and "unloaded" are then exact.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/kite/terrain/terrain_fixture.h"

namespace kite {
namespace {

using test::Box;

TEST(TerrainNames, SliceAndBlendImages) {
    struct Case {
        const char* prefix;
        int column, row;
        unsigned int flags;
        const char* slice;
        const char* blend;
    };
    const Case cases[] = {
        {"city01", 12, 3, 2, "city010312.jpg", ".city010312_a.png"},
        {"city01", 7, 12, 1, "city011207.csprite", ".city011207_a.png"},
        {"city01", 7, 12, 3, "city011207.jpg", ".city011207_a.png"},
        {"city01", 7, 12, 0, "city011207.csprite", ".city011207_a.png"},
        {"m", 100, 5, 2, "m05100.jpg", ".m05100_a.png"},
        {"m", 1, 1234, 0, "m123401.csprite", ".m123401_a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slice);
        SGlobalTerrainData data;
        data.name = c.prefix;
        EXPECT_EQ(data.generateSliceName(c.column, c.row, c.flags), c.slice);
        EXPECT_EQ(data.generateAlphamap(c.column, c.row), c.blend);
    }
    // A prefix longer than any fixed buffer is kept whole.
    SGlobalTerrainData data;
    data.name = std::string(300, 'p');
    EXPECT_EQ(data.generateSliceName(1, 2, 2), std::string(300, 'p') + "0201.jpg");
    EXPECT_EQ(data.generateAlphamap(1, 2), "." + std::string(300, 'p') + "0201_a.png");
}

TEST(TerrainNames, BrushIdsAreOneBased) {
    SGlobalTerrainData data;
    data.brushes = {"grass.png", "sand.png", "", "rock.png"};
    const std::pair<int, const char*> lookups[] = {
        {0, nullptr}, {-1, nullptr}, {1, "grass.png"}, {3, ""}, {4, "rock.png"}, {5, nullptr}, {65535, nullptr}};
    for (const auto& lookup : lookups) {
        SCOPED_TRACE(lookup.first);
        const std::string* name = data.getTexbrushName(lookup.first);
        if (!lookup.second) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(*name, lookup.second);
        }
    }
    EXPECT_EQ(data.getOrCreateTexResId("sand.png"), 2);
    EXPECT_EQ(data.getOrCreateTexResId("rock.png"), 4);
    EXPECT_EQ(data.brushes.size(), 4u) << "known names leave the list alone";
    EXPECT_EQ(data.getOrCreateTexResId("snow.png"), 5);
    EXPECT_EQ(data.getOrCreateTexResId("snow.png"), 5);
    EXPECT_EQ(data.brushes, (std::vector<std::string>{"grass.png", "sand.png", "", "rock.png", "snow.png"}));
}

// A terrain of `columns` x `rows` slices of `size`, a record (no image, no
// layers) wherever `has` says.
class TerrainGridTest : public test::TerrainStage {
protected:
    void TearDown() override {
        for (CCTerrainNode* node : seen) node->release();
        seen.clear();
        test::TerrainStage::TearDown();
    }

    CCTerrain* Grid(int columns, int rows, int size, float originX = 0, float originY = 0,
                    const std::function<bool(int, int)>& has = nullptr) {
        data.columns = columns;
        data.rows = rows;
        data.sliceSize = size;
        data.originX = originX;
        data.originY = originY;
        data.name = "grid";
        records.clear();
        for (int y = 1; y <= rows; ++y)
            for (int x = 1; x <= columns; ++x)
                if (!has || has(x - 1, y - 1)) records.push_back(Record(x, y));
        CCTerrain* terrain = CCTerrain::create();
        terrain->setup(&data);
        terrain->loadgrid(records.data(), static_cast<int>(records.size()));
        scene->addChild(terrain);
        return terrain;
    }
    static SGridInfo Record(int x, int y) {
        SGridInfo record;
        record.x = static_cast<uint16_t>(x);
        record.y = static_cast<uint16_t>(y);
        return record;
    }
    void Look(CCTerrain* terrain, const kmAABB& box) {
        terrain->setCameraBox(&box);
        Tick();
    }
    // The nodes that exist, as (column, row) from their records; each one
    // retained so that it stays itself.
    std::set<std::pair<int, int>> Loaded(CCTerrain* terrain, std::set<CCTerrainNode*>* nodes = nullptr) {
        std::vector<CCTerrainNode*> all;
        terrain->boxIntersects(Box(-1e9f, -1e9f, 1e9f, 1e9f), all);
        std::set<std::pair<int, int>> slices;
        for (CCTerrainNode* node : all) {
            if (seen.insert(node).second) node->retain();
            slices.insert({node->getGridInfo()->x - 1, node->getGridInfo()->y - 1});
            if (nodes) nodes->insert(node);
        }
        EXPECT_EQ(slices.size(), all.size()) << "a slice listed twice";
        return slices;
    }

    SGlobalTerrainData data;
    std::vector<SGridInfo> records;
    std::set<CCTerrainNode*> seen;
};

// With a load extent of 0 the loaded range is the visible one.
TEST_F(TerrainGridTest, CameraBoxesGiveClampedRanges) {
    struct Case {
        const char* what;
        float originX;
        float x0, x1;
        float extent;
        int column0, column1;
        int row1;  // the box is y 10 to 20: row 0, and row 1 once the extent reaches 237
    };
    const Case cases[] = {
        {"up to 256.5: column 0 only", 0, 0, 256.5f, 0, 0, 0, 0},
        {"up to 257: column 1 too", 0, 0, 257, 0, 0, 1, 0},
        {"a box inside column 1", 0, 300, 500, 0, 1, 1, 0},
        {"a box left of the grid: column 0", 0, -900, -500, 0, 0, 0, 0},
        {"a box right of the grid: the last column", 0, 5000, 6000, 0, 3, 3, 0},
        {"a box wider than the grid: every column", 0, -5000, 5000, 0, 0, 3, 0},
        {"huge coordinates do not overflow", 0, -3e38f, 3e38f, 0, 0, 3, 0},
        {"the origin moves the columns", -100, 0, 156, 0, 0, 0, 0},
        {"the origin moves the columns, past 157", -100, 0, 157, 0, 0, 1, 0},
        {"the extent widens both sides", 0, 300, 600, 128, 0, 2, 0},
        {"an extent wider than the grid", 0, 300, 300, 100000, 0, 3, 1},
        {"an extent of 237 reaches row 1", 0, 300, 300, 237, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildrenWithCleanup(true);
        CCTerrain* terrain = Grid(4, 2, 256, c.originX, 0);
        terrain->setLoadExtent(c.extent);
        Look(terrain, Box(c.x0, 10, c.x1, 20));
        const CCTerrain::Range& range = terrain->getLoadedRange();
        EXPECT_EQ(range.x0, c.column0);
        EXPECT_EQ(range.x1, c.column1);
        EXPECT_EQ(range.y0, 0);
        EXPECT_EQ(range.y1, c.row1);
        std::set<std::pair<int, int>> expected;
        for (int y = range.y0; y <= range.y1; ++y)
            for (int x = c.column0; x <= c.column1; ++x) expected.insert({x, y});
        EXPECT_EQ(Loaded(terrain), expected);
    }
}

TEST_F(TerrainGridTest, QueriesAndNodesMadeOnRequest) {
    // Slice (2, 1) has no record.
    CCTerrain* terrain = Grid(4, 2, 256, 0, 0, [](int x, int y) { return !(x == 2 && y == 1); });
    EXPECT_EQ(terrain->getOrCreateNode(-1, 0), nullptr);
    EXPECT_EQ(terrain->getOrCreateNode(4, 0), nullptr);
    EXPECT_EQ(terrain->getOrCreateNode(0, 2), nullptr);
    EXPECT_EQ(terrain->getOrCreateNode(2, 1), nullptr) << "no record, no node";
    EXPECT_TRUE(Loaded(terrain).empty()) << "nothing made by the refusals";

    CCTerrainNode* node = terrain->getOrCreateNode(3, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getGridInfo()->x, 4);
    EXPECT_EQ(node->getGridInfo()->y, 2);
    EXPECT_EQ(terrain->getOrCreateNode(3, 1), node) << "made once";
    EXPECT_EQ(terrain->pointIntersects(1000, 300), node);
    EXPECT_EQ(terrain->pointIntersects(700, 300), nullptr) << "a slice without node";
    EXPECT_EQ(terrain->pointIntersects(1100, 300), nullptr) << "right of the grid";
    EXPECT_EQ(terrain->pointIntersects(-5, 300), nullptr) << "left of the grid";

    // Every node, bottom row first.
    Look(terrain, Box(0, 0, 1024, 512));
    std::vector<CCTerrainNode*> all, expected;
    terrain->boxIntersects(Box(-100, -100, 5000, 5000), all);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            if (CCTerrainNode* n = terrain->pointIntersects(x * 256.0f + 128, y * 256.0f + 128)) expected.push_back(n);
    EXPECT_EQ(expected.size(), 7u);
    EXPECT_EQ(all, expected);

    const kmAABB outside[] = {Box(-900, 0, -500, 512), Box(1100, 0, 1500, 512), Box(0, -600, 1024, -10),
                              Box(0, 600, 1024, 700)};
    for (const kmAABB& box : outside) {
        all.assign(3, nullptr);
        terrain->boxIntersects(box, all);
        EXPECT_TRUE(all.empty()) << box.min.x << "," << box.min.y;
    }
    terrain->boxIntersects(Box(300, 300, 500, 500), all);
    EXPECT_EQ(all, std::vector<CCTerrainNode*>{terrain->pointIntersects(400, 400)});
}

TEST_F(TerrainGridTest, APanByOneSliceMakesOneColumnAndUnloadsOne) {
    CCTerrain* terrain = Grid(10, 3, 256);
    terrain->setLoadExtent(128);
    Look(terrain, Box(512, 0, 768, 768));
    std::set<CCTerrainNode*> before, after;
    const auto first = Loaded(terrain, &before);
    EXPECT_EQ(first.size(), 9u) << "columns 1 to 3";
    Look(terrain, Box(768, 0, 1024, 768));
    const auto second = Loaded(terrain, &after);
    std::vector<CCTerrainNode*> made, unloaded;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(made));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(unloaded));
    ASSERT_EQ(made.size(), 3u);
    ASSERT_EQ(unloaded.size(), 3u);
    for (CCTerrainNode* node : made) EXPECT_EQ(node->getGridInfo()->x, 5) << "column 4 entered";
    for (CCTerrainNode* node : unloaded) {
        EXPECT_EQ(node->getGridInfo()->x, 2) << "column 1 left";
        EXPECT_EQ(node->retainCount(), 1u) << "only the test holds it";
    }
    // The same box again touches nothing.
    Look(terrain, Box(768, 0, 1024, 768));
    std::set<CCTerrainNode*> again;
    Loaded(terrain, &again);
    EXPECT_EQ(again, after);
}

// The model: the slice index written another way (k covers k*s < w <=
// (k+1)*s for the whole part w of v - o), in 64 bits.
int ModelIndex(double v, double origin, int size) {
    const double w = std::trunc(v - origin);
    if (w <= 0) return -1;
    return static_cast<int>(std::ceil(w / size)) - 1;
}

// Seeded camera boxes (pans, jumps, boxes left of and wider than a 20 x 20
// grid with holes, extents of 128 and 0): after each frame the nodes are
// exactly the slices with records in the clamped load range, made exactly
// for the slices that entered it and let go for those that left.
class TerrainModel : public TerrainGridTest {};

TEST_F(TerrainModel, Random) {
    constexpr int kSide = 20, kSize = 100;
    constexpr float kOriginX = -37, kOriginY = 55;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::vector<bool> holes(kSide * kSide);
        for (size_t i = 0; i < holes.size(); ++i) holes[i] = random() % 4 == 0;
        scene->removeAllChildrenWithCleanup(true);
        CCTerrain* terrain =
            Grid(kSide, kSide, kSize, kOriginX, kOriginY, [&](int x, int y) { return !holes[y * kSide + x]; });
        std::uniform_real_distribution<float> anywhere(-1500, 3500), step(-150, 150), side(0, 700), wide(2500, 6000);
        float x = 500, y = 500, w = 300, h = 200;
        std::set<CCTerrainNode*> previous;
        std::set<std::pair<int, int>> previousSlices;
        for (int frame = 0; frame < 150; ++frame) {
            switch (random() % 6) {
                case 0: x = anywhere(random), y = anywhere(random), w = side(random), h = side(random); break;
                case 1: x = -3000 - side(random), w = side(random); break;  // left of the grid
                case 2: x = -2000, y = -2000, w = wide(random), h = wide(random); break;  // wider than it
                default: x += step(random), y += step(random); break;  // a pan
            }
            const float extent = (frame / 50) == 1 ? 0.0f : 128.0f;
            terrain->setLoadExtent(extent);
            Look(terrain, Box(x, y, x + w, y + h));

            const auto clampIndex = [](int i) { return std::max(0, std::min(i, kSide - 1)); };
            const int x0 = clampIndex(ModelIndex(x - extent, kOriginX, kSize));
            const int x1 = clampIndex(ModelIndex(x + w + extent, kOriginX, kSize));
            const int y0 = clampIndex(ModelIndex(y - extent, kOriginY, kSize));
            const int y1 = clampIndex(ModelIndex(y + h + extent, kOriginY, kSize));
            std::set<std::pair<int, int>> expected;
            for (int r = y0; r <= y1; ++r)
                for (int c = x0; c <= x1; ++c)
                    if (!holes[r * kSide + c]) expected.insert({c, r});

            std::set<CCTerrainNode*> nodes;
            const auto slices = Loaded(terrain, &nodes);
            ASSERT_EQ(slices, expected) << "frame " << frame << " box " << x << "," << y << " " << w << "x" << h;
            // Made: new objects, exactly for the slices that entered; every
            // slice that stayed kept its node.
            std::set<std::pair<int, int>> made, stayed;
            for (CCTerrainNode* node : nodes) {
                const std::pair<int, int> at{node->getGridInfo()->x - 1, node->getGridInfo()->y - 1};
                (previous.count(node) ? stayed : made).insert(at);
            }
            std::set<std::pair<int, int>> entered, kept;
            for (const auto& at : expected) (previousSlices.count(at) ? kept : entered).insert(at);
            ASSERT_EQ(made, entered) << "frame " << frame;
            ASSERT_EQ(stayed, kept) << "frame " << frame;
            for (CCTerrainNode* node : previous) {
                if (!nodes.count(node)) {
                    ASSERT_EQ(node->retainCount(), 1u) << "an unloaded node is let go";
                }
            }
            previous = nodes;
            previousSlices = slices;
        }
    }
}

// Records outside the grid, grids refused, and grids replaced while nodes
// are loaded: a log line, nothing out of bounds, nothing left pointing into
// freed records.
TEST_F(TerrainGridTest, BadGridsAndRecordsAreSkippedWithALogLine) {
    CCTerrain* terrain = Grid(4, 2, 256);
    std::vector<SGridInfo> bad = {Record(0, 1), Record(1, 0), Record(5, 1), Record(1, 3), Record(65535, 65535),
                                  Record(2, 2)};
    log.Clear();
    EXPECT_TRUE(terrain->loadgrid(bad.data(), static_cast<int>(bad.size())));
    EXPECT_TRUE(log.Contains("CCTerrain: skipped 5 of 6 grid records outside the 4 x 2 grid"));
    for (const test::LogCapture::Line& line : log.Lines()) {
        if (line.text.find("skipped") != std::string::npos) {
            EXPECT_EQ(line.level, kLogMaintance);
        }
    }
    Look(terrain, Box(-1000, -1000, 5000, 5000));
    EXPECT_EQ(Loaded(terrain), (std::set<std::pair<int, int>>{{1, 1}}));

    // A second setup and loadgrid while nodes are loaded: the old nodes are
    // unloaded and let go first.
    Look(terrain, Box(0, 0, 1024, 512));
    terrain->loadgrid(records.data(), static_cast<int>(records.size()));
    std::set<CCTerrainNode*> old;
    Look(terrain, Box(0, 0, 1024, 512));
    Loaded(terrain, &old);
    ASSERT_EQ(old.size(), 8u);
    SGlobalTerrainData smaller = data;
    smaller.columns = 2;
    smaller.rows = 1;
    terrain->setup(&smaller);
    for (CCTerrainNode* node : old) EXPECT_EQ(node->retainCount(), 1u) << "let go by setup";
    std::vector<SGridInfo> two = {Record(1, 1), Record(2, 1)};
    terrain->loadgrid(two.data(), 2);
    records.clear();  // the first grid's records are gone now
    Look(terrain, Box(0, 0, 1024, 512));
    EXPECT_EQ(Loaded(terrain), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));

    struct Refused {
        const char* what;
        int columns, rows, size;
    };
    const Refused refused[] = {{"negative columns", -1, 2, 256},
                               {"a slice size of 0", 4, 2, 0},
                               {"more slices than a map may hold", 2000, 2000, 256}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        SGlobalTerrainData wrong = data;
        wrong.columns = r.columns;
        wrong.rows = r.rows;
        wrong.sliceSize = r.size;
        log.Clear();
        terrain->setup(&wrong);
        EXPECT_TRUE(log.Contains("CCTerrain: refused a grid of"));
        terrain->loadgrid(two.data(), 2);
        EXPECT_TRUE(log.Contains("CCTerrain: skipped 2 of 2 grid records"));
        Look(terrain, Box(-1000, -1000, 5000, 5000));
        EXPECT_TRUE(Loaded(terrain).empty());
        EXPECT_EQ(terrain->pointIntersects(10, 10), nullptr);
    }
    EXPECT_TRUE(terrain->loadgrid(nullptr, 3)) << "no records: an empty grid";
}

// Before any loadgrid a visit does nothing, not even the base visit of the
// terrain's children; loadgrid then removes them.
struct VisitProbe : CCNode {
    int visits = 0;
    void visit() override {
        ++visits;
        CCNode::visit();
    }
};

TEST_F(TerrainGridTest, NothingBeforeTheGrid) {
    CCTerrain* terrain = CCTerrain::create();
    data.columns = 2;
    data.rows = 2;
    data.sliceSize = 256;
    terrain->setup(&data);
    VisitProbe* probe = new VisitProbe();
    terrain->addChild(probe);
    probe->release();
    scene->addChild(terrain);
    const kmAABB box = Box(0, 0, 512, 512);
    terrain->setCameraBox(&box);
    Tick();
    EXPECT_EQ(probe->visits, 0);
    EXPECT_EQ(terrain->getLoadedRange(), (CCTerrain::Range{-1, -1, -2, -2}));

    probe->retain();
    std::vector<SGridInfo> none;
    terrain->loadgrid(none.data(), 0);
    EXPECT_EQ(probe->getParent(), nullptr) << "loadgrid removes the children";
    terrain->addChild(probe);
    probe->release();
    Tick();
    EXPECT_EQ(probe->visits, 1);
    EXPECT_EQ(terrain->getLoadedRange(), (CCTerrain::Range{0, 0, 1, 1}));
}

}  // namespace
}  // namespace kite
