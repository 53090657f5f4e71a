-- The world scene: the map of the meadow with its pond, the hero walking
-- where the player touches (round the rock wall by the map's path search),
-- the camera following him but held to the map, a torch burning over his
-- head, the things along the meadow's east edge whose names show as the
-- map reports them near, and the zone of the old gate that greets whoever
-- walks into it. The ground, the trees, the rocks, the chest, the gate and
-- the pond are the map file's own (res/world/world.mapspec); the interface
-- (ui.lua) sits in the scene's interface group.
local UI = require("ui")

local World = {}
World.__index = World

local MAP = "res/world/world.map"
local HERO = "res/world/hero.csprite"
local CELL = 32            -- the map's zone cells, in world pixels
local SPEED = 300          -- the hero's pace, world pixels a second
local HOME = {x = 400, y = 320}
-- The torch over the hero's head: its height over his feet, its flames'
-- count and life (seconds), and how hard the air leans them back as he
-- walks (a share of his pace, per second).
local TORCH = {height = 56, count = 40, life = 0.6, wind = 0.5}
-- Things the map reports once the view comes near them (its area-of-interest
-- reports say when), by the map's tree, chest and tree along the east edge:
-- where each stands (its foot), the half size of its box and the name shown
-- over it. The view reaches them only once the hero has set out.
local THINGS = {
  {kind = "tree", id = 1, x = 1456, y = 464, w = 24, h = 36, name = "Old oak"},
  {kind = "chest", id = 2, x = 1464, y = 392, w = 16, h = 14, name = "Chest"},
  {kind = "tree", id = 3, x = 1456, y = 300, w = 24, h = 36, name = "Young oak"},
}
-- The old gate's zone: its opening, where the path runs through.
local GATE = {id = 9, x = 1168, y = 640, half = 48}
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

  -- The hero stands on his feet, in the map's tiles' group but over them
  -- (the map adds its tiles as they come into view, at order 0).
  self.hero = CCSprite:create(HERO)
  self.hero:setAnchorPoint(ccp(0.5, 0))
  self.facing = "down"
  self:pose("stand")
  self.node:addToRenderGroup(self.hero, GRQ_BUILD_AND_PLAYER, 1)
  self.torch = World.torch()
  self.node:addToRenderGroup(self.torch, GRQ_AIR)
  self:place(HOME.x, HOME.y)

  self.things = {}     -- the names shown, by thing id
  self.named = {}      -- the boxes they cover on the map, by thing id
  self.ui = UI.new(game, self)
  self.node:addToRenderGroup(self.ui.layer, GRQ_UI)
  return self
end

-- The torch: a small fire held over the hero's head, made at the size it
-- is shown. Its flames are carried with it (a flame left where it was born
-- would trail far behind a walker, as long as it lives), and while he walks
-- the air they pass through leans them back (World:lean). The preset is a
-- camp fire: its particles rise for 3 seconds from a patch of 80 x 40
-- pixels; a flame here lives a little over half a second. The rate goes
-- with the count and the life: the preset's own comes from its count of
-- 250 and its life of 3 seconds, and a rate far above count / life emits
-- the whole count at once and then nothing until those die.
function World.torch()
  local torch = CCParticleFire:create()
  torch:setTotalParticles(TORCH.count)
  torch:setPositionType(kCCPositionTypeGrouped)
  torch:setLife(TORCH.life)
  torch:setLifeVar(TORCH.life / 4)
  torch:setEmissionRate(TORCH.count / (TORCH.life * 1.25))
  torch:setPosVar(ccp(5, 2))
  torch:setSpeed(50)
  torch:setSpeedVar(10)
  torch:setAngleVar(12)
  torch:setStartSize(20)
  torch:setStartSizeVar(4)
  torch:setEndSize(6)
  torch:setEndSizeVar(2)
  return torch
end

-- The flames lean back from the way the hero walks (dx, dy a unit step, or
-- nothing while he stands): a wind against his pace pushes them.
function World:lean(dx, dy)
  local push = TORCH.wind * SPEED
  self.torch:setGravity(ccp(-(dx or 0) * push, -(dy or 0) * push))
end

-- The hero's animation: his walk ("walk_") or his stance ("stand_") facing
-- the way he goes (down, left, right or up). A scene that leaves the stage
-- stops its nodes' actions, so the pose is put back whenever it finds none
-- running.
function World:pose(action)
  local name = action .. "_" .. self.facing
  if self.posed == name and self.hero:numberOfRunningActions() > 0 then return end
  self.posed = name
  self.hero:stopAllActions()
  self.hero:runAction(CCResSpriteAnimate:create(HERO, name))
end

-- The way a step (dx, dy) faces: along its larger part, y up.
local function facing(dx, dy)
  if math.abs(dx) > math.abs(dy) then return dx < 0 and "left" or "right" end
  return dy < 0 and "down" or "up"
end

function World:loaded()
  self.ready = true
  self.game.say("map loaded")
  for _, thing in ipairs(THINGS) do
    self.map:CreateObjectInfo(thing.id, 0, ccp(thing.x, thing.y + thing.h), ccp(thing.w, thing.h))
  end
  self.map:CreateZoneInfo(GATE.id, 0, ccp(GATE.x, GATE.y), ccp(GATE.half, GATE.half))
end

-- The camera's centre over (x, y), held so the view stays on the map: a
-- view that would reach past an edge stops at it (a map narrower than the
-- view, or one not loaded yet, is not held on that axis).
local function held(v, view, size)
  if size < view then return v end
  return math.max(view / 2, math.min(size - view / 2, v))
end

function World:place(x, y)
  self.x, self.y = x, y
  self.hero:setPosition(x, y)
  self.torch:setPosition(x, y + TORCH.height)
  self.map:SetMainRolePos(math.floor(x), math.floor(y))
  local view = CCDirector:sharedDirector():getWinSize()
  self.eyeX = held(x, view.width, self.map:GetSceneWidth())
  self.eyeY = held(y, view.height, self.map:GetSceneHeight())
  local camera = self.node:getCamera()
  camera:setEyeXYZ(self.eyeX, self.eyeY, CCCamera:getZEye())
  camera:setCenterXYZ(self.eyeX, self.eyeY, 0)
end

-- The hero's box on the view, his torch's flames with him: left, bottom,
-- right and top in view pixels from the view's lower-left corner.
function World:heroOnView()
  local view = CCDirector:sharedDirector():getWinSize()
  local x = self.x - (self.eyeX or self.x) + view.width / 2
  local y = self.y - (self.eyeY or self.y) + view.height / 2
  return x - 16, y, x + 16, y + TORCH.height + 24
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
  if target then
    local dx, dy = target.x - self.x, target.y - self.y
    local left = math.sqrt(dx * dx + dy * dy)
    local step = SPEED * dt
    if left > 0 then
      self.facing = facing(dx, dy)
      self:lean(dx / left, dy / left)
    end
    if left <= step then
      table.remove(self.path, 1)
      self:place(target.x, target.y)
      if not self.path[1] then self.game.say(string.format("arrived %d,%d", target.x, target.y)) end
    else
      self:place(self.x + dx / left * step, self.y + dy / left * step)
    end
  end
  if not self.path[1] then self:lean() end
  self:pose(self.path[1] and "walk" or "stand")
  self.ui:update(dt)
end

-- The box a thing covers on the map: left, bottom, right, top.
local function box(thing)
  return {thing.x - thing.w, thing.y, thing.x + thing.w, thing.y + 2 * thing.h}
end

local function overlap(a, b)
  return a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]
end

-- Where a thing's name goes: over it, else under its foot, else beside it
-- (left, then right), the first place that covers none of the named things
-- nor a name already shown, on the map. Things stand close together by
-- the east edge, and a name over the young oak would hide the chest.
local GAP = 6
function World:nameBox(thing, size)
  local b = box(thing)
  local middle = (b[2] + b[4]) / 2
  local places = {
    {thing.x - size.width / 2, b[4] + GAP},
    {thing.x - size.width / 2, b[2] - GAP - size.height},
    {b[1] - GAP - size.width, middle - size.height / 2},
    {b[3] + GAP, middle - size.height / 2},
  }
  local width, height = self.map:GetSceneWidth(), self.map:GetSceneHeight()
  for _, at in ipairs(places) do
    local here = {at[1], at[2], at[1] + size.width, at[2] + size.height}
    local free = here[1] >= 0 and here[2] >= 0 and here[3] <= width and here[4] <= height
    for _, other in ipairs(THINGS) do
      if free and overlap(here, box(other)) then free = false end
    end
    for _, shown in pairs(self.named) do
      if free and overlap(here, shown) then free = false end
    end
    if free then return here end
  end
  return {places[1][1], places[1][2], places[1][1] + size.width, places[1][2] + size.height}
end

-- A thing the map reports near: its name by it, shown while the
-- interface's "Names" box is ticked.
function World:appear(id)
  for _, thing in ipairs(THINGS) do
    if thing.id == id and not self.things[id] then
      local label = CCLabelTTF:create(thing.name, "Arial", 16)
      label:enableStroke(ccc3(30, 24, 30), 2)
      label:setAnchorPoint(ccp(0, 0))
      local at = self:nameBox(thing, label:getContentSize())
      label:setPosition(at[1], at[2])
      self.named[id] = at
      label:setVisible(self.ui:namesShown())
      self.node:addToRenderGroup(label, GRQ_AIR)
      self.things[id] = label
      self.game.say(string.format("appears %s %d", thing.kind, id))
    end
  end
end

function World:vanish(id)
  local label = self.things[id]
  if label then
    label:removeFromParentAndCleanup(true)
    self.things[id] = nil
    self.named[id] = nil
    self.game.say(string.format("gone %d", id))
  end
end

function World:showNames(shown)
  for _, label in pairs(self.things) do label:setVisible(shown) end
end

function World:enterZone(id)
  if id == GATE.id then
    self.game.say("zone gate")
    self.ui:announce("<font color='#FFE080'>The old gate</font> - the road to town starts here")
  end
end

-- Where a touch at a point of the view (the view's centre is 0,0) lands on
-- the map: the camera looks straight down at its centre.
function World:groundAt(x, y)
  return (self.eyeX or self.x) + x, (self.eyeY or self.y) + y
end

-- The game is over: the scene and the map go with it.
function World:close()
  self.ui:close()
  self.map:unscheduleAllSelectors()
  self.map:release()
  self.node:release()
end

return World
