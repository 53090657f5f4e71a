-- The world scene: the map of the meadow with its pond, the hero walking
-- where the player touches (round the rock wall by the map's path search),
-- the camera following him, a torch burning over his head, the things along
-- the meadow's east edge that come into view as he nears them, and the zone
-- of the old gate that greets whoever walks into it. The interface (ui.lua)
-- sits in the scene's interface group.
local UI = require("ui")

local World = {}
World.__index = World

local MAP = "res/world/world.map"
local CELL = 32            -- the map's zone cells, in world pixels
local SPEED = 240          -- the hero's pace, world pixels a second
local HOME = {x = 96, y = 96}
-- Things the map shows once the hero comes near (its area-of-interest
-- reports say when): where each stands (its foot) and the half size of its
-- box. They stand along the east edge, which the map's view of the hero's
-- surroundings reaches only once he has left home.
local THINGS = {
  {kind = "tree", id = 1, x = 740, y = 160, w = 16, h = 24},
  {kind = "chest", id = 2, x = 744, y = 232, w = 16, h = 16},
  {kind = "tree", id = 3, x = 740, y = 300, w = 16, h = 24},
}
local GATE = {id = 9, x = 672, y = 448, half = 64}
-- The pond: the water cells the map file names are slices of 256 pixels,
-- each drawn as four quarters through the mask atlas.
local WATER = {folder = "res/water", mask = "res/world/mask.csprite", cell = 256}

function World.new(game)
  local self = setmetatable({name = "world", game = game, walked = 0, path = {}}, World)
  local director = CCDirector:sharedDirector()
  -- The interface draws over the ground whatever depth the ground's
  -- slices are laid at.
  director:setDepthTest(false)
  self.node = CCGameScene:create()
  self.node:retain()
  -- The water the map file brings is drawn only at the better quality
  -- levels; the sample pins the best one so that the frames do not depend
  -- on how fast the machine that runs it draws.
  ResetSCLevel()
  StopSCLevel()
  CCWaterEffectManager:SharedWaterEffectMgr():InitWaterPath(WATER.folder, WATER.mask, WATER.cell, WATER.cell)
  self.map = CCMapInstance:create(self.node, director:getScheduler())
  self.map:retain()
  self.map:AsyncLoadTerrianFile(MAP, function() self:loaded() end, function() end,
                                function() game.say("map ready") end, function() end)
  -- After the load has started: starting a load clears the map, and the
  -- report handlers it had go with it.
  self.map:SetObjectAOICallback(function(a, b) self:appear(a, b) end, function(a, b) self:vanish(a, b) end,
                                function(a, b) self:enterZone(a, b) end, function() end)

  -- The rock wall the zone grid blocks, drawn over the ground.
  local wall = CCLayerColor:create(ccc4(110, 110, 110, 255), 2 * CELL, 14 * CELL)
  wall:setPosition(11 * CELL, 0)
  self.node:addToRenderGroup(wall, GRQ_TERRAIN_UP)

  self.hero = CCSprite:create("res/world/hero.csprite")
  self.hero:setAnchorPoint(ccp(0.5, 0))
  self:pose("stand")
  self.node:addToRenderGroup(self.hero, GRQ_BUILD_AND_PLAYER)
  -- The torch: a small fire held over the hero's head; its flames trail
  -- behind him as he walks.
  self.torch = CCParticleFire:create()
  self.torch:setTotalParticles(60)
  self.torch:setScale(0.4)
  self.node:addToRenderGroup(self.torch, GRQ_AIR)
  self:place(HOME.x, HOME.y)

  self.things = {}
  self.ui = UI.new(game, self)
  self.node:addToRenderGroup(self.ui.layer, GRQ_UI)
  return self
end

-- The hero's animation: his stride while he walks, his stance otherwise.
-- A scene that leaves the stage stops its nodes' actions, so the pose is
-- put back whenever it finds none running.
function World:pose(name)
  if self.posed == name and self.hero:numberOfRunningActions() > 0 then return end
  self.posed = name
  self.hero:stopAllActions()
  self.hero:runAction(CCResSpriteAnimate:create("res/world/hero.csprite", name))
end

function World:loaded()
  self.ready = true
  self.game.say("map loaded")
  for _, thing in ipairs(THINGS) do
    self.map:CreateObjectInfo(thing.id, 0, ccp(thing.x, thing.y + thing.h), ccp(thing.w, thing.h))
  end
  self.map:CreateZoneInfo(GATE.id, 0, ccp(GATE.x, GATE.y), ccp(GATE.half, GATE.half))
end

function World:place(x, y)
  self.x, self.y = x, y
  self.hero:setPosition(x, y)
  self.torch:setPosition(x, y + 40)
  self.map:SetMainRolePos(math.floor(x), math.floor(y))
  local camera = self.node:getCamera()
  camera:setEyeXYZ(x, y, CCCamera:getZEye())
  camera:setCenterXYZ(x, y, 0)
end

-- A touch on the ground: the way there, corner to corner, as the map's
-- search finds it on its zone cells.
function World:walkTo(x, y)
  if not self.ready then return end
  local from = ccp(math.floor(self.x / CELL), math.floor(self.y / CELL))
  local to = ccp(math.floor(x / CELL), math.floor(y / CELL))
  local cells = self.map:FindWay(from, to, 0)
  if #cells < 4 then
    self.game.say(string.format("no way to %d,%d", x, y))
    return
  end
  -- The search gives the start first; the hero is there already.
  self.path = {}
  for i = 3, #cells - 1, 2 do
    self.path[#self.path + 1] = {x = cells[i] * CELL + CELL / 2, y = cells[i + 1] * CELL + CELL / 2}
  end
  self.walked = self.walked + 1
  self.game.say(string.format("walk %d to %d,%d in %d legs", self.walked, to.x, to.y, #self.path))
end

function World:update(dt)
  -- The camera is the scene's own: a scene shown again starts from its
  -- default, so it is put over the hero every frame.
  if not self.path[1] then self:place(self.x, self.y) end
  local target = self.path[1]
  self:pose(target and "walk" or "stand")
  if target then
    local dx, dy = target.x - self.x, target.y - self.y
    local left = math.sqrt(dx * dx + dy * dy)
    local step = SPEED * dt
    if left <= step then
      table.remove(self.path, 1)
      self:place(target.x, target.y)
      if not self.path[1] then self.game.say(string.format("arrived %d,%d", target.x, target.y)) end
    else
      self:place(self.x + dx / left * step, self.y + dy / left * step)
      self.hero:setFlipX(dx < 0)
    end
  end
  self.ui:update(dt)
end

function World:appear(id)
  for _, thing in ipairs(THINGS) do
    if thing.id == id and not self.things[id] then
      local node
      if thing.kind == "tree" then
        node = CCSprite:create("res/world/tree.csprite")
        node:runAction(CCResSpriteAnimate:create("res/world/tree.csprite", "tree"))
      else
        -- A brown chest with a golden lock.
        node = CCLayerColor:create(ccc4(150, 90, 30, 255), 2 * thing.w, 2 * thing.h)
        node:ignoreAnchorPointForPosition(false)
        local lock = CCLayerColor:create(ccc4(240, 200, 60, 255), 8, 8)
        lock:setPosition(thing.w - 4, thing.h - 4)
        node:addChild(lock)
      end
      node:setAnchorPoint(ccp(0.5, 0))
      node:setPosition(thing.x, thing.y)
      self.node:addToRenderGroup(node, GRQ_BUILD_AND_PLAYER)
      self.things[id] = node
      self.game.say(string.format("appears %s %d", thing.kind, id))
    end
  end
end

function World:vanish(id)
  local node = self.things[id]
  if node then
    node:removeFromParentAndCleanup(true)
    self.things[id] = nil
    self.game.say(string.format("gone %d", id))
  end
end

function World:enterZone(id)
  if id == GATE.id then
    self.game.say("zone gate")
    self.ui:announce("<font color='#FFE080'>The old gate</font> - the road to town starts here")
  end
end

-- Where a touch at a point of the view (the view's centre is 0,0) lands on
-- the map: the camera looks straight down at the hero.
function World:groundAt(x, y)
  return self.x + x, self.y + y
end

-- The game is over: the scene and the map go with it.
function World:close()
  self.ui:close()
  self.map:unscheduleAllSelectors()
  self.map:release()
  self.node:release()
end

return World
