local T = KiteTest
-- A render texture draws its sprite in its own visit, outside its
-- children: a sprite above it would draw the render texture, which draws
-- the sprite, without end. Alone in its file: before the fix the next
-- frame overflowed the stack.

local stage = T.emptiedScene
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)

T.case("a render texture refuses a sprite above it", function()
  local scene = stage()
  local s = CCSprite:create("tex.png")
  scene:addChild(s)
  local r = CCRenderTexture:create(16, 16)
  local own = r:getSprite()
  s:addChild(r)
  local text = T.said(function() r:setSprite(s) end)
  T.stepFrames(2)
  T.has(text, "CCRenderTexture::setSprite: the sprite draws the render texture itself")
  T.eq(r:getSprite(), own)
  -- A sprite that draws nothing of it is taken.
  local other = CCSprite:create("tex.png")
  T.eq(T.said(function() r:setSprite(other) end), "")
  T.eq(r:getSprite(), other)
  T.stepFrames(1)
  scene:removeChild(s, true)
  T.stepFrames(1)
end)
