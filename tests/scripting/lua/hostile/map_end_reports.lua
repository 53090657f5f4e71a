local T = KiteTest
-- A map let go while its main role stands in a zone, as a game ends its
-- world map (unscheduleAllSelectors, then release): its last clear reports
-- the zone left from inside the map's destruction. A zone-leave handler that
-- starts the next map's load there, or hands the map a scheduler, is refused
-- with a log line: the load's file would arrive for a freed map, and the
-- scheduler would run a frame on one (the sanitizers watch both).
--
-- The next map is served as a loose file. A second map then asks for the
-- same file: by the time its load has finished, a load left behind by the
-- first map has had its file too (the same request, or an earlier one).

T.writeMap([[
scene name=next tile=32 width=96 height=64
minimap width=1 height=1 path=m
background name=b values=0,0,0,0,0,0,0
grids all layers=0,0,0,0 flags=0
zone fill=0
zrow ...
zrow .#.
]], "res/map/next.map")
T.servePack("/res")

local director = CCDirector:sharedDirector()

-- A map on the director's scheduler whose main role stands in a zone, the
-- zone's leave report going to `onLeave` (given the map).
local function mapInAZone(onLeave)
  local map = CCMapInstance:create(CCGameScene:create(), director:getScheduler())
  map:retain()
  local inside = false
  local none = function() end
  map:SetObjectAOICallback(none, none, function() inside = true end, function() onLeave(map) end)
  map:SetMainRolePos(16, 16)
  map:CreateZoneInfo(1, 2, ccp(16, 16), ccp(8, 8))
  T.stepUntil(function() return inside end)
  return map
end

-- Loads the next map on a map of its own until its finish handler has run.
local function loadNextElsewhere()
  local map = CCMapInstance:create(CCGameScene:create(), director:getScheduler())
  map:retain()
  local loaded = false
  local none = function() end
  map:AsyncLoadTerrianFile("res/map/next.map", function() loaded = true end, none, none, none)
  T.stepUntil(function() return loaded end)
  T.eq(map:GetSceneWidth(), 96)
  map:unscheduleAllSelectors()
  map:release()
end

T.case("a zone-leave handler that loads the next map while the map ends is refused", function()
  local handlers = T.handlerCount()
  local asked = 0
  local heard = {}
  local map = mapInAZone(function(m)
    asked = asked + 1
    m:AsyncLoadTerrianFile("res/map/next.map", function() heard[#heard + 1] = "loaded" end,
                           function() heard[#heard + 1] = "spare" end,
                           function() heard[#heard + 1] = "ready" end,
                           function() heard[#heard + 1] = "progress" end)
  end)
  local said = T.said(function()
    map:unscheduleAllSelectors()
    map:release()
  end)
  T.eq(asked, 1, "the zone was reported left once")
  T.has(said, "the map is being destroyed; res/map/next.map not loaded")
  T.eq(T.handlerCount(), handlers, "the refused load kept none of its handlers")
  loadNextElsewhere()
  T.stepFrames(2)
  T.same(heard, {}, "nothing of the refused load is ever called")
end)

T.case("a zone-leave handler that hands the ending map a scheduler is refused", function()
  local map = mapInAZone(function(m) m:setScheduler(director:getScheduler()) end)
  local said = T.said(function()
    map:unscheduleAllSelectors()
    map:release()
  end)
  T.has(said, "setScheduler: the map is being destroyed; not scheduled")
  -- The scheduler's frames would call the map if it had been scheduled.
  T.stepFrames(3)
end)

T.case("an ending map's handler may still read it and add to it; what it adds goes with it", function()
  local handlers = T.handlerCount()
  local seen
  local map = mapInAZone(function(m)
    seen = m:GetLogicTileWidth()
    m:CreateObjectInfo(7, 8, ccp(16, 16), ccp(4, 4))
    m:SetObjectAOICallback(function() end, function() end, function() end, function() end)
  end)
  map:unscheduleAllSelectors()
  map:release()
  T.eq(seen, 32)
  T.eq(T.handlerCount(), handlers, "the report handlers, those set while it ended too, went with it")
  T.stepFrames(2)
end)
