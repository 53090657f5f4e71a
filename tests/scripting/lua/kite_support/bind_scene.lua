-- CCScene's create: a scene is a node scripts fill and hand to the director.
local T = KiteTest

T.case("create gives a scene that holds nodes", function()
  local scene = CCScene:create()
  T.eq(tolua.type(scene), "CCScene")
  T.eq(scene:getTypeName(), "CCNode")
  T.eq(scene:isRunning(), false)
  local child = CCNode:create()
  scene:addChild(child, 1, 2)
  T.eq(addr(child:getParent()), addr(scene))
  T.eq(tolua.type(child:getParent()), "CCScene")
  local ok, message = pcall(function() return CCScene.create() end)
  T.eq(ok, false)
  T.eq(tostring(message):find("error in function 'create'", 1, true) ~= nil, true, tostring(message))
end)
