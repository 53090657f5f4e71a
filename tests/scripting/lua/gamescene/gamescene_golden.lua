-- Two pictures scripts build with the game-scene additions. bind_rtt: a
-- second game scene of two colour layers (red over its left half, blue over
-- its top-right quarter, black below that) rendered by the helper into a
-- texture, which a sprite of the running scene shows upright.
-- bind_clip_artfont: a clipping node with a round stencil over a
-- four-colour sprite, beside the art-font label "12" (glyph 1 yellow over
-- magenta, glyph 2 cyan over white, so their order shows). The view is
-- 64 x 64 with the world's origin at its centre.
local T = KiteTest

T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite pic loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,16,16 offset=0,0 orig=16,16
]], "res/pic.csprite")
T.buildCsprite([[
scale 100
texture png 16x8 quad=FFFF00FF,00FFFFFF,FF00FFFF,FFFFFFFF
sprite num_1 loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,4,8 offset=0,0 orig=4,8
sprite num_2 loop=0 delay=100 sort=0,0
frame tex=0 px=8,0,6,8 offset=0,0 orig=6,8
]], "res/digits.csprite")
T.servePack("/res")

T.stepFrames(1)
local stage = CCDirector:sharedDirector():getRunningScene()

local function clear()
  stage:removeAllChildrenWithCleanup(true)
  local back = CCLayerColor:create(ccc4(40, 40, 60, 255), 64, 64)
  back:setPosition(-32, -32)
  stage:addChild(back)
end

T.case("a game scene rendered into a texture, shown by a sprite", function()
  clear()
  local world = CCGameScene:create()
  local left = CCLayerColor:create(ccc4(255, 0, 0, 255), 64, 128)
  left:setPosition(-64, -64)
  local corner = CCLayerColor:create(ccc4(0, 0, 255, 255), 64, 64)
  world:addToRenderGroup(left, 60)
  world:addToRenderGroup(corner, 60)
  local helper = CCRenderToTextureHelper:create(32, 32)
  helper:setGameScene(world)
  helper:startRender()
  -- A render target's rows run from the bottom: the sprite flips it upright.
  local shown = CCSprite:createWithTexture(helper:getTexture2D())
  shown:setFlipY(true)
  stage:addChild(shown)
  T.stepFrames(2)
  T.matchGolden("bind_rtt")
  -- A swapped colour shows.
  left:setColor(ccc3(0, 0, 255))
  corner:setColor(ccc3(255, 0, 0))
  T.stepFrames(2)
  T.eq(pcall(T.matchGolden, "bind_rtt"), false)
  helper:stopRender()
end)

T.case("a round stencil over a sprite, beside an art-font label", function()
  clear()
  -- The stencil buffer takes whole shapes: the disc of radius 12 is laid
  -- as bands two pixels high.
  local stencil = CCDrawNode:create()
  local white = ccc4f(1, 1, 1, 1)
  for y = -12, 10, 2 do
    local mid = y + 1
    local half = math.floor(math.sqrt(144 - mid * mid) + 0.5)
    stencil:drawRectangle(CCRectMake(-half, y, 2 * half, 2), white, 0, white)
  end
  local clip = CCClippingNode:create(stencil)
  clip:setPosition(-14, 0)
  local pic = CCSprite:create("res/pic.csprite")
  pic:setScale(2)
  clip:addChild(pic)
  stage:addChild(clip)
  local label = CCLabelArtFont:createWithSpriteFile("res/digits.csprite")
  label:AddContent("12", "num_")
  label:setPosition(18, 0)
  label:setScale(2)
  stage:addChild(label)
  T.stepUntil(function() return pic:getTexture() ~= nil and label:getContentSize().width > 0 end)
  T.stepFrames(1)
  T.matchGolden("bind_clip_artfont")
  -- The stencil the node was made with is the one it clips by.
  stencil:setScale(0.5)
  T.stepFrames(1)
  T.eq(pcall(T.matchGolden, "bind_clip_artfont"), false)
end)
