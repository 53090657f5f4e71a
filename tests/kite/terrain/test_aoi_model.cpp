// The map's area of interest against a brute-force model. Seeded runs create
// and delete objects, zones and tiles, move the camera and the main role and
// run frames; some report handlers delete other objects or themselves, some
// create objects and zones, and a few clear the whole map while the delivery
// is under way (the set hands freed handles out again at once, so a handler's
// new object may take the id of one still queued for deletion). After
// every frame the active objects, the entered zones and the drawn tiles must
// be exactly those whose boxes overlap the camera box (the visible rectangle
// grown by 128) or the main-role box, each serial's reports must alternate
// enter and leave, and no report may name a serial after its deletion. An
// object a handler made waits for the next delivery (it is checked from the
// frame after), and a clear ends the model's callback, which the run then
// registers again.
//
// Box edges never coincide: objects, zones and tiles sit on quarter points
// with half sizes of whole numbers plus a half, the camera and the main role
// on whole numbers, so touching boxes (where the set's tie rule would
// decide) do not occur and the model needs no tie rule of its own.
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/kite/terrain/map_instance_fixture.h"

namespace kite {
namespace test {
namespace {

struct Rect {
    float x0, y0, x1, y1;
};

bool Overlap(const Rect& a, const Rect& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

// Counts reports per serial (the first script value) and checks their order.
class ModelCallback final : public ITerrianObjectAOICallBack {
public:
    struct State {
        std::map<int, bool> in;       // serial -> reported inside
        std::set<int> gone;           // serials whose deletion has finished
        std::set<int> deleting;       // serials asked to go: a leave at most
        std::vector<std::string> errors;
        std::function<void(int serial, bool enter)> onReport;
    };
    explicit ModelCallback(State& state) : m_state(state) {}
    void ObjectEnterAOI(int serial, int) override { Note(serial, true); }
    void ObjectLeaveAOI(int serial, int) override { Note(serial, false); }
    void MainRoleEnterZone(int serial, int) override { Note(serial, true); }
    void MainRoleLeaveZone(int serial, int) override { Note(serial, false); }
    void Free() override { delete this; }

private:
    void Note(int serial, bool enter) {
        if (m_state.gone.count(serial)) m_state.errors.push_back("report after deletion: " + std::to_string(serial));
        if (enter && m_state.deleting.count(serial))
            m_state.errors.push_back("enter after the delete call: " + std::to_string(serial));
        bool& in = m_state.in[serial];
        if (in == enter)
            m_state.errors.push_back(std::string(enter ? "second enter: " : "leave without enter: ") +
                                     std::to_string(serial));
        in = enter;
        if (m_state.onReport) m_state.onReport(serial, enter);
    }
    State& m_state;
};

class AoiModel : public MapInstanceTest {};

TEST_F(AoiModel, Random) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

        map->ClearAllTile();
        ModelCallback::State state;
        map->SetObjectAOICallback(new ModelCallback(state));

        struct Thing {
            unsigned id;
            bool zone;
            Rect box;
        };
        std::map<int, Thing> things;          // by serial
        std::map<std::string, Rect> tiles;    // by name
        std::set<int> doomedInFrame;          // deleted by handlers this frame
        std::set<int> madeInFrame;            // made by handlers this frame
        bool clearedInFrame = false;          // a handler cleared the map
        int serial = 0;
        // Each round starts from the same view and main role.
        Show(0, 0, 1024, 512);
        Rect camera{0, 0, 1024, 512};
        map->SetMainRolePos(0, 0);
        Rect role{-16, -16, 16, 16};
        int roleX = 0, roleY = 0;

        auto randomBox = [&]() {
            const float cx = static_cast<float>(pick(-200, 3000)) + 0.25f;
            const float cy = static_cast<float>(pick(-200, 2000)) + 0.25f;
            const float hx = static_cast<float>(pick(0, 60)) + 0.5f;
            const float hy = static_cast<float>(pick(0, 60)) + 0.5f;
            return Rect{cx - hx, cy - hy, cx + hx, cy + hy};
        };
        auto make = [&](bool zone) {
            const Rect box = randomBox();
            const kmVec2 centre{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
            const kmVec2 half{(box.x1 - box.x0) / 2, (box.y1 - box.y0) / 2};
            const int s = ++serial;
            const unsigned id =
                zone ? map->CreateZoneInfo(s, 0, centre, half) : map->CreateObjectInfo(s, 0, centre, half);
            EXPECT_NE(id, 0xFFFFFFFFu);
            things[s] = Thing{id, zone, box};
            return s;
        };
        // Some handlers delete another live object or zone, some themselves;
        // some make one; a few clear the map.
        state.onReport = [&](int who, bool enter) {
            if (who % 29 == 3 && !clearedInFrame) {
                clearedInFrame = true;
                for (const auto& entry : things) {
                    doomedInFrame.insert(entry.first);
                    state.deleting.insert(entry.first);
                }
                map->ClearAllTile();
                return;
            }
            if (who % 5 == 2 || (!enter && who % 7 == 1)) madeInFrame.insert(make(who % 3 == 0));
            if (!enter || who % 4 != 0 || things.empty()) return;
            auto it = things.begin();
            std::advance(it, pick(0, static_cast<int>(things.size()) - 1));
            if (doomedInFrame.count(it->first)) return;
            doomedInFrame.insert(it->first);
            state.deleting.insert(it->first);
            EXPECT_TRUE(map->DelObjectInfo(it->second.id));
        };

        for (int step = 0; step < 300; ++step) {
            const int op = pick(0, 9);
            // Any delivery may run handlers that delete, make or clear: a
            // frame, and the one a deletion makes (it also brings creations
            // and moves since the last frame).
            doomedInFrame.clear();
            madeInFrame.clear();
            clearedInFrame = false;
            bool check = false;
            if (op <= 1) {
                make(op == 1);
            } else if (op == 2) {
                const std::string name = "t" + std::to_string(++serial);
                const Rect box = randomBox();
                ASSERT_NE(map->CreateTile(TERRIAN_NONE, name, ""), nullptr);
                map->SetTileBox(name, Box(box.x0, box.y0, box.x1, box.y1));
                tiles[name] = box;
            } else if (op == 3 && !things.empty()) {
                auto it = things.begin();
                std::advance(it, pick(0, static_cast<int>(things.size()) - 1));
                const int s = it->first;
                const bool wasActive = map->IsObjectActive(it->second.id);
                doomedInFrame.insert(s);  // no handler picks it meanwhile
                state.deleting.insert(s);
                EXPECT_TRUE(map->DelObjectInfo(it->second.id));
                // The leave of an active one runs inside the call.
                EXPECT_FALSE(state.in[s]) << wasActive;
                things.erase(it);
                state.gone.insert(s);
            } else if (op == 4 && !tiles.empty()) {
                auto it = tiles.begin();
                std::advance(it, pick(0, static_cast<int>(tiles.size()) - 1));
                map->DelTile(it->first);
                EXPECT_EQ(map->FindTile(it->first), nullptr);
                tiles.erase(it);
            } else if (op == 5) {
                const float x = static_cast<float>(pick(-500, 2500));
                const float y = static_cast<float>(pick(-500, 1500));
                Show(x, y, 1024, 512);
                camera = Rect{x, y, x + 1024, y + 512};
            } else if (op == 6) {
                roleX = pick(-100, 3000);
                roleY = pick(-100, 2000);
                map->SetMainRolePos(roleX, roleY);
                role = Rect{static_cast<float>(roleX - 16), static_cast<float>(roleY - 16),
                            static_cast<float>(roleX + 16), static_cast<float>(roleY + 16)};
            } else {
                Frame();
                check = true;
            }
            for (int s : doomedInFrame) {
                things.erase(s);
                state.gone.insert(s);
            }
            if (clearedInFrame) {
                // The clear took the tiles and ended the callback.
                tiles.clear();
                map->SetObjectAOICallback(new ModelCallback(state));
            }
            if (check) {
                const Rect grown{camera.x0 - 128, camera.y0 - 128, camera.x1 + 128, camera.y1 + 128};
                for (const auto& entry : things) {
                    const Thing& t = entry.second;
                    // Made in a report: its pair forms at a later delivery.
                    if (madeInFrame.count(entry.first)) continue;
                    const bool expected = t.zone ? Overlap(t.box, role) : Overlap(t.box, grown);
                    ASSERT_EQ(map->IsObjectActive(t.id), expected)
                        << (t.zone ? "zone " : "object ") << entry.first << " at step " << step;
                    ASSERT_EQ(state.in[entry.first], expected) << "reports of " << entry.first;
                }
                for (const auto& entry : tiles)
                    ASSERT_EQ(map->FindTile(entry.first)->rendered, Overlap(entry.second, grown))
                        << "tile " << entry.first << " at step " << step;
                ASSERT_EQ(map->GetObjectCount(), things.size());
            }
            ASSERT_TRUE(state.errors.empty()) << state.errors.front();
        }
        // The clear at the start of the next round (or the fixture's end)
        // reports into `state`: end the callback now.
        map->ClearAllTile();
        EXPECT_TRUE(state.errors.empty());
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
