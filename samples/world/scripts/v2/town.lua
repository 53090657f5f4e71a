-- The town scene: the town's tile map, as tall as the view and wider than
-- it by its drift, before a sky that moves at a fifth of its pace and shows
-- over the town's far edge (the map's open top rows); the map drifts slowly
-- to the left and back, and a menu's one item leads back to the world.
local Town = {}
Town.__index = Town

local MAP = "res/town/town.tmx"

-- The town's map and its sheets come with the update, into the resource
-- root; the tile map reads them as files from there.
local function fromRoot(path)
  local root = CCDirector:sharedDirector():getResourceRootPath()
  if root:sub(-1) ~= "/" then root = root .. "/" end
  return root .. path
end
local DRIFT = 40           -- the map's drift, points a second
local REACH = 120          -- how far it drifts before turning back

function Town.new(game)
  local self = setmetatable({name = "town", game = game, drift = 0, heading = -1}, Town)
  self.node = CCScene:create()
  self.node:retain()
  local size = CCDirector:sharedDirector():getWinSize()

  -- The sky (1280 x 128) along the view's top edge.
  self.parallax = CCParallaxNode:create()
  local sky = CCSprite:create("res/town/sky.csprite")
  self.parallax:addChild(sky, 0, ccp(0.2, 0), ccp(0, size.height / 2 - 64))
  local map = CCTMXTiledMap:create(fromRoot(MAP))
  if map then
    map:setScale(1)
    local mapSize = map:getContentSize()
    self.parallax:addChild(map, 1, ccp(1, 1), ccp(-mapSize.width / 2, -mapSize.height / 2))
  else
    game.say("town map missing: " .. MAP)
  end
  self.node:addChild(self.parallax)

  local back = CCMenuItemFont:create("Back to the meadow")
  back:registerScriptTapHandler(function() game.toWorld() end)
  local menu = CCMenu:createWithItem(back)
  menu:setPosition(0, -size.height / 2 + 40)
  self.node:addChild(menu, 2)
  self.menu = menu
  return self
end

function Town:update(dt)
  self.drift = self.drift + self.heading * DRIFT * dt
  if math.abs(self.drift) > REACH then self.heading = -self.heading end
  self.parallax:setPosition(self.drift, 0)
end

function Town:close()
  self.node:release()
end

return Town
