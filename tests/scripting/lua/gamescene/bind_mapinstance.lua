-- The map instance from scripts: paths as number lists, points truncated
-- toward zero, straight-line ends as new points, area-of-interest listeners
-- that accumulate and see objects and zones apart, and the asynchronous
-- load's handlers with its unused second one given back at once. The maze
-- map is written at test time: 5 x 3 cells of 32 pixels, a wall down the
-- middle column with one gap at the top.
local T = KiteTest

T.writeMap([[
scene name=maze tile=32 width=160 height=96
minimap width=1 height=1 path=m
background name=b values=0,0,0,0,0,0,0
grids all layers=0,0,0,0 flags=0
zone fill=0
zrow .....
zrow ..#..
zrow ..#..
]], "res/map/maze.map")
T.writeMap([[
scene name=walled tile=32 width=96 height=32
minimap width=1 height=1 path=m
background name=b values=0,0,0,0,0,0,0
grids all layers=0,0,0,0 flags=0
zone fill=0
zrow .#.
]], "res/map/walled.map")
T.servePack("/res")

local director = CCDirector:sharedDirector()

local function newMap()
  local scene = CCGameScene:create()
  local map = CCMapInstance:create(scene, director:getScheduler())
  T.eq(tolua.type(map), "CCMapInstance")
  return map, scene
end

-- A journal of handler calls: rec("name") gives a handler that writes
-- "name a,b" for its arguments.
local function journal()
  local lines = {}
  local function rec(name)
    return function(...)
      local args = {...}
      for i = 1, #args do args[i] = tostring(args[i]) end
      lines[#lines + 1] = name .. (#args > 0 and (" " .. table.concat(args, ",")) or "")
    end
  end
  return lines, rec
end

-- Loads a map written above and waits for the end of its resource ensure;
-- gives the journal of the four handlers.
local function load(map, path)
  local lines, rec = journal()
  map:AsyncLoadTerrianFile(path, rec("loaded"), rec("second"), rec("ready"), rec("progress"))
  T.stepUntil(function() return #lines > 0 and lines[#lines]:find("^ready") ~= nil end)
  return lines
end

T.case("FindWay without the zone grid: start then target, truncated toward zero", function()
  local map = newMap()
  map:SetUseZoneInfo(0)
  local cases = {
    {from = {10.7, -3.2}, to = {20.2, 5.9}, want = {10, -3, 20, 5}},
    {from = {-0.5, 0.5}, to = {-7.99, 3}, want = {0, 0, -7, 3}},
    {from = {1e12, -1e12}, to = {0, 0}, want = {2147483647, -2147483648, 0, 0}},
  }
  for _, c in ipairs(cases) do
    local path = map:FindWay(ccp(c.from[1], c.from[2]), ccp(c.to[1], c.to[2]), 0)
    T.same(path, c.want, ("from %s,%s"):format(c.from[1], c.from[2]))
  end
  T.eq(map:GetZoneInfo(ccp(0, 0)), 2, "no grid in use")
end)

T.case("FindWay on the zone grid: start to end around the wall; unreachable is {}", function()
  local map = newMap()
  local lines = load(map, "res/map/maze.map")
  T.eq(lines[1], "loaded")
  T.eq(map:IsBlock(ccp(2, 0)), true)
  T.eq(map:IsBlock(ccp(2.9, 1.9)), true, "cells truncate")
  T.eq(map:IsBlock(ccp(2, 2)), false)
  local path = map:FindWay(ccp(0, 0), ccp(4, 0), 0)
  T.eq(#path >= 4 and #path % 2 == 0, true, "pairs: " .. #path)
  T.same({path[1], path[2]}, {0, 0}, "the start comes first")
  T.same({path[#path - 1], path[#path]}, {4, 0}, "the end comes last")
  for i = 1, #path, 2 do T.eq(map:IsBlock(ccp(path[i], path[i + 1])), false, "point " .. i) end
  T.eq(map:IsStraightLine(ccp(0, 0), ccp(4, 0)), false)
  T.eq(map:IsStraightLine(ccp(0, 2), ccp(4, 2)), true)

  local walled = newMap()
  load(walled, "res/map/walled.map")
  T.same(walled:FindWay(ccp(0, 0), ccp(2, 0), 0), {}, "behind a wall")
  T.same(walled:FindWay(ccp(0, 0), ccp(1, 0), 0), {}, "into the wall")
end)

T.case("FindStraightEnd: a new point; no direction gives a copy of the start", function()
  local map = newMap()
  map:SetUseZoneInfo(0)
  local p, still = ccp(3.5, 4.25), ccp(0, 0)
  local before = T.poolInUse("CCPoint")
  local e = map:FindStraightEnd(p, still, 5)
  T.eq(tolua.type(e), "CCPoint")
  T.eq(e.x, 3.5)
  T.eq(e.y, 4.25)
  T.eq(addr(e) ~= addr(p), true, "a copy, not the argument")
  T.eq(T.poolInUse("CCPoint"), before + 1)
end)

T.case("AOI listeners accumulate and are called in registration order", function()
  local map = newMap()
  local lines, rec = journal()
  local handlers = T.handlerCount()
  map:SetObjectAOICallback(rec("A enter"), rec("A leave"), rec("A zone in"), rec("A zone out"))
  map:SetObjectAOICallback(rec("B enter"), rec("B leave"), rec("B zone in"), rec("B zone out"))
  T.eq(T.handlerCount(), handlers + 8, "the map keeps every id")
  local id = map:CreateObjectInfo(7, 8, ccp(10, 10), ccp(1, 1))
  T.eq(type(id), "number")
  T.eq(map:IsObjectActive(id), false)
  T.stepFrames(1)
  T.same(lines, {"A enter 7,8", "B enter 7,8"})
  T.eq(map:IsObjectActive(id), true)
  for i = #lines, 1, -1 do lines[i] = nil end
  map:SceneObjectLeaveAOI(id)
  T.same(lines, {"A leave 7,8", "B leave 7,8"})
  T.eq(map:IsObjectActive(id), false)
  T.eq(map:DelObjectInfo(id), true)
  T.eq(map:DelObjectInfo(id), false)
  for _, bad in ipairs({-1, 4294967295, 1e20}) do T.eq(map:DelObjectInfo(bad), false, tostring(bad)) end
end)

T.case("a zone's events reach the third and fourth handlers", function()
  local map = newMap()
  local lines, rec = journal()
  map:SetObjectAOICallback(rec("enter"), rec("leave"), rec("zone in"), rec("zone out"))
  -- Far from the main role, so only the calls below report it.
  local zone = map:CreateZoneInfo(3, 4, ccp(9000, 9000), ccp(2, 2))
  map:SceneObjectEnterAOI(zone)
  map:SceneObjectLeaveAOI(zone)
  T.same(lines, {"zone in 3,4", "zone out 3,4"})
end)

T.case("the load calls loaded, then ready; the second handler is given back at once", function()
  local map = newMap()
  local lines, rec = journal()
  local handlers = T.handlerCount()
  map:AsyncLoadTerrianFile("res/map/maze.map", rec("loaded"), rec("second"), rec("ready"), rec("progress"))
  T.eq(T.handlerCount(), handlers + 3, "three ids kept, the second released")
  T.stepUntil(function() return #lines >= 2 end)
  T.stepFrames(2)
  T.eq(lines[1], "loaded")
  T.eq(lines[#lines], "ready true")
  for i = 2, #lines - 1 do T.has(lines[i], "progress ") end
  for _, line in ipairs(lines) do T.eq(line:find("^second") == nil, true, line) end
  T.eq(map:GetSceneWidth(), 160)
  T.eq(map:GetSceneHeight(), 96)
  T.eq(map:GetTileSize(), 32)
end)

T.case("map setters and getters pass their values through", function()
  local map = newMap()
  map:SetTileLogicWidth(48)
  map:SetTileLogicHeight(24)
  T.eq(map:GetLogicTileWidth(), 48)
  T.eq(map:GetLogicTileHeight(), 24)
  map:SetSceneInfo(640, 320, 16)
  T.eq(map:GetSceneWidth(), 640)
  T.eq(map:GetSceneHeight(), 320)
  T.eq(map:GetTileSize(), 16)
  map:SetMiniMapInfo(30, 20, "mini.png")
  T.eq(map:GetMiniMapWidth(), 30)
  T.eq(map:GetMiniMapHeight(), 20)
  T.eq(type(map:GetMiniMapRes()), "string")
  T.eq(type(map:GetMiniMapBaseRes()), "string")
  T.eq(type(map:DelTile("none")), "boolean")
  T.eq(type(map:SetCurShowLevel(1)), "boolean")
  map:SetParticalShowLevel(2)
  map:SetMainRolePos(10, 10)
  map:AddSceneResInfo("/res/a.png")
  map:CancelAsyncLoad()
  map:ClearAllTile()
  map:unscheduleAllSelectors()
  map:setScheduler(director:getScheduler())
end)

T.case("handlers and points are refused as the map's errors say", function()
  local map = newMap()
  local f = function() end
  local handlers = T.handlerCount()
  T.argerr(function() map:SetObjectAOICallback(f, nil, f, f) end, "SetObjectAOICallback", 3, "nil", "value")
  T.argerr(function() map:SetObjectAOICallback(f, f, f, 1) end, "SetObjectAOICallback", 5, "number",
           "[not function]")
  T.argerr(function() map:AsyncLoadTerrianFile("x.map", f, nil, f, f) end, "AsyncLoadTerrianFile", 4, "nil", "value")
  T.eq(T.handlerCount(), handlers, "a refused call keeps no handler")
  T.argerr(function() map:FindWay(nil, ccp(0, 0), 1) end, "FindWay", 2, "nil", "value")
  T.argerr(function() map:FindWay(ccp(0, 0), ccp(0, 0)) end, "FindWay", 4, "[no object]", "number")
  T.argerr(function() map:FindWay(ccp(0, 0), ccp(0, 0), 1, 2) end, "FindWay", 5, "number", "[no object]")
  T.selferr(function() CCMapInstance.FindWay(T.freedBox("CCMapInstance"), ccp(0, 0), ccp(0, 0), 1) end, "FindWay")
  T.argerr(function() map:IsBlock(nil) end, "IsBlock", 2, "nil", "value")
end)
