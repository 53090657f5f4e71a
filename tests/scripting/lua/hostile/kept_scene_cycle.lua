local T = KiteTest
-- A transition draws and enters its two scenes, which are not its
-- children: a transition added under its own incoming scene entered itself
-- without end when it ran. Alone in its file: before the fix the run
-- overflowed the stack.
local director = CCDirector:sharedDirector()

local stage = T.emptiedScene

T.case("a transition cannot be added under its incoming scene, and runs to its end", function()
  stage()
  local scene = CCScene:create()
  local tr = CCTransitionFade:create(0.1, scene)
  local text = T.said(function() scene:addChild(tr) end)
  director:replaceScene(tr)
  T.stepFrames(30)
  T.has(text, "a node can't be added under itself")
  T.eq(scene:getChildrenCount(), 0)
  T.eq(director:getRunningScene(), scene)
  T.eq(scene:isRunning(), true)
end)
