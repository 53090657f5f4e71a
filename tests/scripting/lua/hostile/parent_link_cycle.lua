local T = KiteTest
-- A script's setParent(nil) on a child cleared the link and left the child
-- in its parent's children, where no walk up the tree saw it: the child
-- could then take its old parent as a child, and entering either never
-- ended. Alone in its file: before the fix the case overflowed the stack.

local stage = T.emptiedScene

T.case("setParent(nil) takes a child out of its parent, so it cannot later take that parent as a child", function()
  local scene = stage()
  local a, b = CCNode:create(), CCNode:create()
  b:addChild(a)
  a:setParent(nil)
  a:addChild(b)
  scene:addChild(a)
  T.stepFrames(2)
  T.eq(b:getChildrenCount(), 0)
  T.eq(a:getParent(), scene)
  T.eq(b:getParent(), a)
  T.eq(b:isRunning(), true)
  scene:removeChild(a, true)
  T.stepFrames(1)
end)
