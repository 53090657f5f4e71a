-- The first picture a script builds of sprites: on a dark layer of the
-- running scene, an asymmetric csprite image (red, green / blue, white)
-- plain, flipped in x, grey and at half opacity, and below them a batch node
-- of two sprites showing its left and right halves. The view's centre is
-- the world's origin, as the director's projection puts it.
local T = KiteTest
T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite idle loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,16,16 offset=0,0 orig=16,16
]], "res/hero.csprite")
T.servePack("/res")

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local back = CCLayerColor:create(ccc4(40, 40, 60, 255))
back:setPosition(-32, -32)
scene:addChild(back)

local function place(x, y)
  local s = CCSprite:create("res/hero.csprite")
  s:setPosition(x, y)
  scene:addChild(s)
  return s
end
local plain = place(-20, 18)
local flipped = place(0, 18)
local grey = place(20, 18)
grey:ToGray()
local faint = place(-20, -6)

T.stepUntil(function()
  return plain:getTexture() and flipped:getTexture() and grey:getTexture() and faint:getTexture()
end)

-- Flip and opacity once the image is there: the texture's arrival sets
-- the sprite up anew.
flipped:setFlipX(true)
faint:setOpacity(128)

local batch = CCSpriteBatchNode:createWithTexture(plain:getTexture())
batch:setPosition(4, -22)
scene:addChild(batch)
for i, x in ipairs({0, 8}) do
  local half = CCSprite:createWithTexture(plain:getTexture(), CCRectMake(x, 0, 8, 16))
  half:setPosition((i - 1) * 20, 10)
  batch:addChild(half)
end

T.case("sprites and a batch node as scripts draw them", function()
  T.stepFrames(2)
  T.matchGolden("bind_sprites")
end)

T.case("a changed flip changes the picture", function()
  flipped:setFlipX(false)
  T.stepFrames(1)
  T.eq(pcall(T.matchGolden, "bind_sprites"), false)
  flipped:setFlipX(true)
  T.stepFrames(1)
  T.matchGolden("bind_sprites")
end)
