local T = KiteTest
-- addChild follows the links of nodes drawn outside the children: a
-- render texture that draws a sprite cannot go under that sprite. Alone in
-- its file: before the fix the next frame overflowed the stack.

local stage = T.emptiedScene
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)

T.case("a render texture cannot be added under its own sprite, nor under a child of it", function()
  local scene = stage()
  local s = CCSprite:create("tex.png")
  local below = CCNode:create()
  s:addChild(below)
  scene:addChild(s)
  local r = CCRenderTexture:create(16, 16)
  r:retain()  -- held across the frames while it has no parent
  r:setSprite(s)
  for _, under in ipairs({s, below}) do
    local text = T.said(function() under:addChild(r) end)
    T.stepFrames(1)
    T.has(text, "a node can't be added under itself")
    T.eq(r:getParent(), nil)
  end
  scene:addChild(r)
  r:release()
  T.stepFrames(2)
  scene:removeAllChildrenWithCleanup(true)
  T.stepFrames(1)
end)
