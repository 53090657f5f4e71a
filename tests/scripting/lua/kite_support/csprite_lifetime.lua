local T = KiteTest
-- Sprites made from a csprite file whose resource an animation has put in
-- partial mode: the resource's load state then stays "presenting" with no
-- load in flight, and a sprite's request for the whole file must still be
-- answered, or its listener (which holds the sprite) waits for ever and the
-- sprite is never freed. A sprite removed with cleanup calls its load off.

-- One texture, two animations; "idle" sorts first.
T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite idle loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,8,8 offset=0,0 orig=8,8
frame tex=0 px=8,8,8,8 offset=0,0 orig=8,8
sprite walk loop=0 delay=100 sort=0,0
frame tex=0 px=8,0,8,8 offset=0,0 orig=8,8
]], "res/tree.csprite")
T.buildCsprite([[
scale 100
texture png 8x8 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite idle loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,8,8 offset=0,0 orig=8,8
]], "res/late.csprite")
T.servePack("/res")
T.stepFrames(1)
local stage = CCDirector:sharedDirector():getRunningScene()

local function gone(s)
  T.drainAutorelease()
  T.fullGC()
  return tolua.isnull(s)
end

T.case("sprites made from an animated file go when let go of, each time", function()
  local ways = {
    {name = "added, animated, removed with cleanup", run = function(s)
      stage:addChild(s)
      s:runAction(CCResSpriteAnimate:create("res/tree.csprite", "idle"))
      T.stepFrames(30)
      s:removeFromParentAndCleanup(true)
    end},
    {name = "never added", run = function(s)
      T.stepFrames(30)
    end},
  }
  -- The first round puts the resource in partial mode; the later ones are
  -- the sprites that waited for ever.
  local animated = CCSprite:create()
  stage:addChild(animated)
  animated:runAction(CCResSpriteAnimate:create("res/tree.csprite", "walk"))
  T.stepUntil(function() return animated:getTexture() ~= nil end, 10)
  for _, way in ipairs(ways) do
    for round = 1, 5 do
      local s = CCSprite:create("res/tree.csprite")
      way.run(s)
      T.stepFrames(1)
      T.eq(gone(s), true, way.name .. ", round " .. round)
    end
  end
  animated:removeFromParentAndCleanup(true)
end)

T.case("a sprite made while an animation holds the file shows its picture", function()
  local animated = CCSprite:create()
  stage:addChild(animated)
  animated:runAction(CCResSpriteAnimate:create("res/tree.csprite", "idle"))
  T.stepUntil(function() return animated:getTexture() ~= nil end, 10)
  local s = CCSprite:create("res/tree.csprite")
  stage:addChild(s)
  -- An answer from what the resource holds comes with the next frame.
  T.stepFrames(2)
  T.eq(s:getTexture() ~= nil, true, "a texture")
  T.eq(s:getContentSize().width, 16)
  s:removeFromParentAndCleanup(true)
  animated:removeFromParentAndCleanup(true)
end)

T.case("after the animations have gone, a new sprite still gets a picture", function()
  local animated = CCSprite:create()
  stage:addChild(animated)
  animated:runAction(CCResSpriteAnimate:create("res/tree.csprite", "idle"))
  T.stepUntil(function() return animated:getTexture() ~= nil end, 10)
  animated:removeFromParentAndCleanup(true)
  T.drainAutorelease()
  -- Past the delay after which nobody's animations and textures go.
  T.stepFrames(2, 6)
  local s = CCSprite:create("res/tree.csprite")
  stage:addChild(s)
  T.stepUntil(function() return s:getTexture() ~= nil end, 10)
  s:removeFromParentAndCleanup(true)
  T.eq(gone(s), true, "freed")
end)

T.case("a sprite cleaned up while its file loads is freed, and loads again when put back", function()
  local s = CCSprite:create("res/late.csprite")
  stage:addChild(s)
  s:removeFromParentAndCleanup(true)
  -- No frame has run: the load is still waiting.
  T.eq(gone(s), true, "freed without a frame")

  local kept = CCSprite:create("res/late.csprite")
  kept:retain()
  stage:addChild(kept)
  kept:removeFromParentAndCleanup(true)
  stage:addChild(kept)
  kept:release()
  T.stepUntil(function() return kept:getTexture() ~= nil end, 10)
  T.eq(kept:getContentSize().width, 8)
  kept:removeFromParentAndCleanup(true)
end)
