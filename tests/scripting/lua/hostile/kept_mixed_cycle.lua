local T = KiteTest
-- The walk up from a node follows every kind of link a node is drawn
-- through: a clipping node in a transition's incoming scene cannot take the
-- transition as its stencil, which would enter the scene, which enters the
-- clipping node, without end. Alone in its file: before the fix the run
-- overflowed the stack.
local director = CCDirector:sharedDirector()

local stage = T.emptiedScene

T.case("a stencil that draws its clipping node through a transition's scene is refused", function()
  stage()
  local scene = CCScene:create()
  local clip = CCClippingNode:create()
  scene:addChild(clip)
  local tr = CCTransitionFade:create(0.1, scene)
  local text = T.said(function() clip:setStencil(tr) end)
  director:replaceScene(tr)
  T.stepFrames(30)
  T.has(text, "CCClippingNode::setStencil: the stencil draws the clipping node itself")
  T.eq(director:getRunningScene(), scene)
  T.eq(clip:isRunning(), true)
end)
