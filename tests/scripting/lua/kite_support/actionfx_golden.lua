-- Three effects a script runs, halfway through: waves through a sprite's
-- grid (top left), a lens over another sprite (top right) and a radial
-- progress timer at half its sweep (bottom). Each sprite shows an
-- asymmetric picture (red, green / blue, white) so that a flip or a turn
-- would show; none of these effects draws at random. The waves move the
-- grid's vertices in depth only, so the scene is drawn under the director's
-- 3D projection, in which they show; its world origin is the view's bottom
-- left, as it is for the grids, which take node positions as view pixels.
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("quad.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)

T.stepFrames(1)
CCDirector:sharedDirector():setProjection(kCCDirectorProjection3D)
-- The background lies at depth 0 and the waves dip below it: drawn in order.
CCDirector:sharedDirector():setDepthTest(false)
local scene = CCDirector:sharedDirector():getRunningScene()
local back = CCLayerColor:create(ccc4(40, 40, 60, 255))
scene:addChild(back)

local tex = CCTextureCache:sharedTextureCache():addImage("quad.png")
local function place(node, x, y)
  node:setScale(3)
  node:setPosition(x, y)
  scene:addChild(node)
  return node
end

local waved = place(CCSprite:createWithTexture(tex), 16, 46)
local lensed = place(CCSprite:createWithTexture(tex), 48, 46)
local timer = place(CCProgressTimer:create(CCSprite:createWithTexture(tex)), 32, 16)

local waves = CCWaves3D:create(5, 20, ccg(8, 8), 1)
local lens = CCLens3D:create(ccp(48, 46), 12, ccg(8, 8), 1)
waved:runAction(waves)
lensed:runAction(lens)
timer:runAction(CCProgressFromTo:create(1, 0, 100))

-- The first step starts the actions; 30 more are half a second.
T.stepFrames(31)

T.case("three effects halfway", function()
  T.near(timer:getPercentage(), 50, 0.01)
  T.matchGolden("bind_action_fx")
end)

T.case("each effect shows in the picture", function()
  -- The grid effects stay on their actions, stepped without time, so that a
  -- frame redraws them at the same moment; the timer's action would set its
  -- percentage back, so it stops.
  timer:stopAllActions()
  T.stepFrames(1, 0)
  T.matchGolden("bind_action_fx")
  local undo = {
    {"waves", function() waves:setAmplitude(0) end, function() waves:setAmplitude(20) end},
    {"lens", function() lens:setPosition(ccp(-500, -500)) end, function() lens:setPosition(ccp(48, 46)) end},
    {"timer", function() timer:setPercentage(100) end, function() timer:setPercentage(50) end},
  }
  for _, u in ipairs(undo) do
    u[2]()
    T.stepFrames(1, 0)
    T.eq(pcall(T.matchGolden, "bind_action_fx"), false, u[1])
    u[3]()
  end
  T.stepFrames(1, 0)
  T.matchGolden("bind_action_fx")
end)
