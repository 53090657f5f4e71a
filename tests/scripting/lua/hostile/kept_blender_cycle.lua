local T = KiteTest
-- A sprites blender enters its two sprites with itself, outside its
-- children: a blender added under its own background entered itself
-- without end. Alone in its file: before the fix the addition overflowed
-- the stack.

local stage = T.emptiedScene
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)

T.case("a blender cannot be added under its background or its mask", function()
  local scene = stage()
  local bg, mask = CCSprite:create("tex.png"), CCSprite:create("tex.png")
  local blender = CCSpritesBlender:create(bg, mask)
  for _, sprite in ipairs({bg, mask}) do
    scene:addChild(sprite)
    local text = T.said(function() sprite:addChild(blender) end)
    T.has(text, "a node can't be added under itself")
    T.eq(blender:getParent(), nil)
    scene:removeChild(sprite, false)
  end
  scene:addChild(blender)
  T.stepFrames(2)
  T.eq(bg:isRunning(), true)
  scene:removeChild(blender, true)
  T.stepFrames(1)
end)
