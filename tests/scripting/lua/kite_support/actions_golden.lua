-- Four actions a script builds, halfway through on sprites of the running
-- scene: a move to the right (top left), a quarter-turn half done (top
-- right), a tint towards red (bottom left) and a Bezier arc (bottom right).
-- Each sprite shows an asymmetric picture (red, green / blue, white) so that
-- a turn shows. The view's centre is the world's origin.
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("quad.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local back = CCLayerColor:create(ccc4(40, 40, 60, 255))
back:setPosition(-32, -32)
scene:addChild(back)

local tex = CCTextureCache:sharedTextureCache():addImage("quad.png")
local function place(x, y)
  local s = CCSprite:createWithTexture(tex)
  s:setScale(1.5)
  s:setPosition(x, y)
  scene:addChild(s)
  return s
end

local mover = place(-24, 18)
local turner = place(16, 18)
local tinted = place(-16, -14)
local arced = place(-2, -22)

local cfg = ccBezierConfig()
cfg.controlPoint_1 = ccp(0, 30)
cfg.controlPoint_2 = ccp(20, 30)
cfg.endPosition = ccp(20, 0)

mover:runAction(CCMoveBy:create(1, ccp(30, 0)))
turner:runAction(CCRotateBy:create(1, 90))
tinted:runAction(CCTintTo:create(1, 255, 0, 0))
arced:runAction(CCBezierBy:create(1, cfg))

-- The first step starts the actions; 30 more are half a second.
T.stepFrames(31)

T.case("four actions halfway", function()
  T.near(mover:getPositionX(), -9, 0.01)
  T.near(turner:getRotation(), 45, 0.01)
  T.near(arced:getPositionX(), 8, 0.01)
  T.near(arced:getPositionY(), 0.5, 0.01)
  T.matchGolden("bind_actions")
end)

T.case("each action shows in the picture", function()
  -- stopped where they are, so that a frame redraws only what is undone
  for _, s in ipairs({mover, turner, tinted, arced}) do s:stopAllActions() end
  T.stepFrames(1, 0)
  T.matchGolden("bind_actions")
  local mx, tr, colour = mover:getPositionX(), turner:getRotation(), tinted:getColor()
  local ax, ay = arced:getPositionX(), arced:getPositionY()
  local undo = {
    {"move", function() mover:setPositionX(-24) end, function() mover:setPositionX(mx) end},
    {"turn", function() turner:setRotation(0) end, function() turner:setRotation(tr) end},
    {"tint", function() tinted:setColor(ccc3(255, 255, 255)) end, function() tinted:setColor(colour) end},
    {"arc", function() arced:setPosition(-2, -22) end, function() arced:setPosition(ax, ay) end},
  }
  for _, u in ipairs(undo) do
    u[2]()
    T.stepFrames(1, 0)
    T.eq(pcall(T.matchGolden, "bind_actions"), false, u[1])
    u[3]()
  end
  T.stepFrames(1, 0)
  T.matchGolden("bind_actions")
end)
