// A map instance that writes what it is handed into a journal, one line a
// call, then does what the map does. It shows the order in which a map file
// reaches its map ("CreateTile 3 ter_sprite_1 res/t.csprite",
// "SetTileBox ter_partical_1 0,16-8,48", ...).
//
// Only the outermost calls are written: what the map calls on itself while
// handling one is its own business, not the caller's order. The shared water
// manager's scene height is watched as well: when it has changed since the
// last line, "UpdateSenceInfo height=H" goes in first, so the manager's place
// in the order shows. CreateTile can be made to fail for chosen names.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "kite/terrain/CCMapInstance.h"
#include "kite/terrain/SGlobalTerrainData.h"
#include "kite/water/CCWaterEffectManager.h"

namespace kite {
namespace test {

class RecordingMapInstance : public CCMapInstance {
public:
    explicit RecordingMapInstance(std::vector<std::string>& journal) : m_journal(journal) {
        m_waterHeight = CCWaterEffectManager::SharedWaterEffectMgr()->GetSceneHeight();
    }

    // Names whose CreateTile answers null without making the tile.
    std::set<std::string> failCreate;

    using CCMapInstance::CreateZoneInfo;

    void SetSceneInfo(int width, int height, int tileSize) override {
        Scope s(this, "SetSceneInfo " + Ints({width, height, tileSize}));
        CCMapInstance::SetSceneInfo(width, height, tileSize);
    }
    void SetMiniMapInfo(int width, int height, const char* path) override {
        Scope s(this, "SetMiniMapInfo " + Ints({width, height}) + " " + (path ? path : "(null)"));
        CCMapInstance::SetMiniMapInfo(width, height, path);
    }
    void SetBackGroundInfo(const char* name, int a, int b, float c, int d, int e, int f, int g) override {
        Scope s(this, std::string("SetBackGroundInfo ") + (name ? name : "(null)") + " " + Ints({a, b}) + "," +
                          Num(c) + "," + Ints({d, e, f, g}));
        CCMapInstance::SetBackGroundInfo(name, a, b, c, d, e, f, g);
    }
    bool AddGridResInfo(const SGlobalTerrainData& data, const SGridInfo& grid) override {
        Scope s(this, "AddGridResInfo " + Ints({grid.x, grid.y}) + " of " + Ints({data.columns, data.rows}));
        return CCMapInstance::AddGridResInfo(data, grid);
    }
    bool LoadTerrainData(const SGlobalTerrainData& data, const SGridInfo* grids, int count) override {
        Scope s(this, "LoadTerrainData " + std::to_string(count));
        return CCMapInstance::LoadTerrainData(data, grids, count);
    }
    TerrianSegInfo* CreateTile(TerrianType type, const std::string& name, const std::string& resPath) override {
        Scope s(this, "CreateTile " + std::to_string(type) + " " + name + " " + resPath);
        if (failCreate.count(name)) return nullptr;
        return CCMapInstance::CreateTile(type, name, resPath);
    }
    bool SetTileOutLayer(const std::string& name, unsigned int group) override {
        Scope s(this, "SetTileOutLayer " + name + " " + std::to_string(group));
        return CCMapInstance::SetTileOutLayer(name, group);
    }
    bool SetTileBox(const std::string& name, const kmAABB& box) override {
        Scope s(this, "SetTileBox " + name + " " + BoxText(box));
        return CCMapInstance::SetTileBox(name, box);
    }
    bool SetTilePosition(const std::string& name, const kmVec2& position) override {
        Scope s(this, "SetTilePosition " + name + " " + Num(position.x) + "," + Num(position.y));
        return CCMapInstance::SetTilePosition(name, position);
    }
    bool SetTileScale(const std::string& name, const kmVec2& scale) override {
        Scope s(this, "SetTileScale " + name + " " + Num(scale.x) + "," + Num(scale.y));
        return CCMapInstance::SetTileScale(name, scale);
    }
    bool SetTileOrient(const std::string& name, const kmQuaternion& orient) override {
        Scope s(this, "SetTileOrient " + name + " " + Degrees(orient));
        return CCMapInstance::SetTileOrient(name, orient);
    }
    bool SetTileShowLevel(const std::string& name, int level) override {
        Scope s(this, "SetTileShowLevel " + name + " " + std::to_string(level));
        return CCMapInstance::SetTileShowLevel(name, level);
    }
    // The record as the loader wrote it, when it asks for the update.
    void UpdateObject(TerrianSegInfo* tile) override {
        Scope s(this, "UpdateObject " + (tile ? tile->name + " " + BoxText(tile->box) + " at " +
                                                    Num(tile->position.x) + "," + Num(tile->position.y) +
                                                    " scale " + Num(tile->scale.x) + "," + Num(tile->scale.y) +
                                                    " turn " + Degrees(tile->orient) + " layer " +
                                                    std::to_string(tile->outLayer)
                                              : std::string("(null)")));
        CCMapInstance::UpdateObject(tile);
    }
    bool CreateWaterEffect(const std::string& name, float value) override {
        Scope s(this, "CreateWaterEffect " + name + " " + Num(value));
        return CCMapInstance::CreateWaterEffect(name, value);
    }
    bool SetWaterSpeedRadio(const std::string& name, float ratio) override {
        Scope s(this, "SetWaterSpeedRadio " + name + " " + Num(ratio));
        return CCMapInstance::SetWaterSpeedRadio(name, ratio);
    }
    int GetLogicTileWidth() override {
        Scope s(this, "GetLogicTileWidth");
        return CCMapInstance::GetLogicTileWidth();
    }
    int GetLogicTileHeight() override {
        Scope s(this, "GetLogicTileHeight");
        return CCMapInstance::GetLogicTileHeight();
    }
    bool CreateZoneInfo(const void* bytes, size_t available, int width, int height) override {
        Scope s(this, "CreateZoneInfo " + std::to_string(available) + " bytes " + Ints({width, height}));
        return CCMapInstance::CreateZoneInfo(bytes, available, width, height);
    }
    void SetTerrianLoadFinish() override {
        Scope s(this, "SetTerrianLoadFinish");
        CCMapInstance::SetTerrianLoadFinish();
    }
    void ResEnsureFinish(bool success) override {
        Scope s(this, std::string("ResEnsureFinish ") + (success ? "true" : "false"));
        CCMapInstance::ResEnsureFinish(success);
    }

    // Numbers as %g writes them, so -0 and 0.5 read as they are.
    static std::string Num(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

private:
    // Writes its line when the call is the outermost one.
    class Scope {
    public:
        Scope(RecordingMapInstance* map, const std::string& line) : m_map(map) {
            if (m_map->m_depth++ == 0) m_map->Write(line);
        }
        ~Scope() { --m_map->m_depth; }

    private:
        RecordingMapInstance* m_map;
    };

    void Write(const std::string& line) {
        const int height = CCWaterEffectManager::SharedWaterEffectMgr()->GetSceneHeight();
        if (height != m_waterHeight) {
            m_waterHeight = height;
            m_journal.push_back("UpdateSenceInfo height=" + std::to_string(height));
        }
        m_journal.push_back(line);
    }
    static std::string Ints(std::initializer_list<long long> values) {
        std::string out;
        for (long long v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
        return out;
    }
    static std::string BoxText(const kmAABB& box) {
        return Num(box.min.x) + "," + Num(box.min.y) + "-" + Num(box.max.x) + "," + Num(box.max.y);
    }
    // The turn about the screen normal in whole degrees (signed by the axis).
    static std::string Degrees(const kmQuaternion& q) {
        kmVec3 axis;
        float radians = 0;
        kmQuaternionToAxisAngle(&q, &axis, &radians);
        const double degrees = (axis.z < 0 ? -1.0 : 1.0) * radians * 180.0 / 3.14159265358979;
        return Num(static_cast<double>(static_cast<long long>(degrees + (degrees < 0 ? -0.5 : 0.5))));
    }

    std::vector<std::string>& m_journal;
    int m_depth = 0;
    int m_waterHeight = 0;
};

}  // namespace test
}  // namespace kite
