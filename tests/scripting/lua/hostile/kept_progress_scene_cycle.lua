local T = KiteTest
-- A progress transition draws its captured scene into a texture when it
-- enters, besides drawing and entering both scenes as every transition
-- does: added under its incoming scene it entered itself without end. Alone
-- in its file: before the fix the run overflowed the stack.
local director = CCDirector:sharedDirector()

local stage = T.emptiedScene

T.case("a progress transition cannot be added under its incoming scene, and runs to its end", function()
  stage()
  local scene = CCScene:create()
  local tr = CCTransitionProgressRadialCCW:create(0.1, scene)
  local text = T.said(function() scene:addChild(tr) end)
  director:replaceScene(tr)
  T.stepFrames(30)
  T.has(text, "a node can't be added under itself")
  T.eq(scene:getChildrenCount(), 0)
  T.eq(director:getRunningScene(), scene)
  T.eq(scene:isRunning(), true)
end)
