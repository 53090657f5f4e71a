// IMapInstance: the view of a world map that the map-file loader and the
// script bindings need, with the small interfaces a map reports through.
//
// A map is a set of named tiles, objects and zones over a zone grid; the one
// implementation is CCMapInstance (CCMapInstance.h). The interface adds no
// data: every operation below is pure virtual, in a fixed order, so loader
// and bindings see one stable table.
//
// Coordinates: tiles, objects, zones and the main role are in world units;
// zone queries and path finding take cells (world units divided by the logic
// tile size, truncated toward zero).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kite/cocoa/CCObject.h"
#include "kite/kazmath/aabb.h"
#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/vec2.h"
#include "kite/terrain/AStarFindPath.h"

namespace kite {
class CCGameScene;
}

struct TerrianSegInfo;

// The kind of a tile: what drawing it makes.
enum TerrianType {
    TERRIAN_NONE = 0,
    TERRIAN_ANIMATION = 1,  // the first animation of a csprite
    TERRIAN_UNUSED = 2,
    TERRIAN_CSPRITE = 3,    // the first texture of a csprite
    TERRIAN_WATER = 4,
    TERRIAN_PARTICLE = 5,
};

// The kind of a scene object: objects meet the camera box, zones the
// main-role box.
enum SAPObjType {
    SAP_OBJECT = 1,
    SAP_ZONE = 2,
};

// What the loader tells of one map-file load. The map ends each callback
// with Free.
class ITerrianLoadCallBack {
public:
    virtual void LoadTerrianFinish() = 0;
    virtual void LoadTerrianProgress(unsigned int done, unsigned int total, double fraction) = 0;
    virtual void Free() = 0;

protected:
    virtual ~ITerrianLoadCallBack() = default;
};

// Area-of-interest reports. The two ints are the record's script values, in
// the order they were given. The map owns a registered callback and ends it
// with Free.
class ITerrianObjectAOICallBack {
public:
    virtual void ObjectEnterAOI(int first, int second) = 0;
    virtual void ObjectLeaveAOI(int first, int second) = 0;
    virtual void MainRoleEnterZone(int first, int second) = 0;
    virtual void MainRoleLeaveZone(int first, int second) = 0;
    virtual void Free() = 0;

protected:
    virtual ~ITerrianObjectAOICallBack() = default;
};

class IMapInstance : public kite::CCObject {
public:
    virtual void Init(kite::CCGameScene* scene) = 0;
    virtual bool SetMainRolePos(int x, int y) = 0;
    virtual void SetTileLogicWidth(int width) = 0;
    virtual void SetTileLogicHeight(int height) = 0;
    virtual void SetUseZoneInfo(int use) = 0;
    virtual int GetLogicTileWidth() = 0;
    virtual int GetLogicTileHeight() = 0;
    virtual TerrianSegInfo* CreateTile(TerrianType type, const std::string& name, const std::string& resPath) = 0;
    virtual bool SetTileBox(const std::string& name, const kite::kmAABB& box) = 0;
    virtual bool SetTileScale(const std::string& name, const kite::kmVec2& scale) = 0;
    virtual bool SetTileOrient(const std::string& name, const kite::kmQuaternion& orient) = 0;
    virtual bool SetTilePosition(const std::string& name, const kite::kmVec2& position) = 0;
    virtual bool SetTileOutLayer(const std::string& name, unsigned int group) = 0;
    virtual bool SetTileShowLevel(const std::string& name, int level) = 0;
    virtual void SetEditorMode(bool editor) = 0;
    virtual bool SetCurShowLevel(int level) = 0;
    virtual bool SetTilePickInfo(const std::string& name, unsigned int value, unsigned int type) = 0;
    virtual int GetPickObject(float x, float y, int flag) = 0;
    virtual bool DelTile(const std::string& name) = 0;
    virtual void ClearAllTile() = 0;
    virtual void AsyncLoadTerrianFile(const char* path, ITerrianLoadCallBack* callback) = 0;
    virtual void CancelAsyncLoad() = 0;
    virtual uint8_t GetZoneInfo(const kite::kmVec2& cell) = 0;
    virtual unsigned int CreateObjectInfo(int first, int second, const kite::kmVec2& position,
                                          const kite::kmVec2& halfSize, SAPObjType type) = 0;
    virtual bool DelObjectInfo(unsigned int id) = 0;
    virtual bool IsObjectActive(unsigned int id) = 0;
    virtual void SetObjectAOICallback(ITerrianObjectAOICallBack* callback) = 0;
    virtual bool FindWay(const AStar::Point& start, const AStar::Point& end, std::vector<AStar::Point>& path,
                         float distance) = 0;
    virtual int GetSceneHeight() = 0;
    virtual int GetSceneWidth() = 0;
    virtual int GetTileSize() = 0;
    virtual int GetMiniMapWidth() = 0;
    virtual int GetMiniMapHeight() = 0;
    virtual std::string GetMiniMapRes() = 0;
    virtual std::string GetMiniMapBaseRes() = 0;
    virtual void SetBackGroundInfo(const char* name, int a, int b, float c, int d, int e, int f, int g) = 0;
    virtual void SetAlphaSpriteValue(float value) = 0;
};
