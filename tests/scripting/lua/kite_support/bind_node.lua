-- CCNode's members: the tree, placement, the chains and the custom
-- removeChildByTag, bones and the type name.
local T = KiteTest

local function argerr(fn, member)
  local ok, message = pcall(fn)
  T.eq(ok, false, member)
  T.eq(tostring(message):find("error in function '" .. member .. "'", 1, true) ~= nil, true,
       tostring(message))
end

T.case("addChild keeps what it is not given", function()
  local cases = {
    -- arguments after the child, expected z-order and tag
    {{5, 7}, 5, 7},
    {{5}, 5, 3},
    {{}, 2, 3},
  }
  for _, c in ipairs(cases) do
    local parent, child = CCNode:create(), CCNode:create()
    child:setZOrder(2)
    child:setTag(3)
    parent:addChild(child, unpack(c[1]))
    T.eq(child:getZOrder(), c[2])
    T.eq(child:getTag(), c[3])
    T.eq(parent:getChildrenCount(), 1)
    T.eq(parent:getChildren():count(), 1)
  end
end)

T.case("a nil child or action is the node's assertion, and nothing changes", function()
  local parent = CCNode:create()
  local calls = {
    {"addChild", function() parent:addChild(nil) end},
    {"addChild", function() parent:addChild(nil, 1) end},
    {"addChild", function() parent:addChild(nil, 1, 2) end},
    {"reorderChild", function() parent:reorderChild(nil, 1) end},
    {"runAction", function() T.eq(parent:runAction(nil), nil) end},
  }
  for _, c in ipairs(calls) do
    KiteTest.logLines(true)
    c[2]()
    local said = table.concat(KiteTest.logLines(true), "\n")
    T.eq(said:find("assertion failed", 1, true) ~= nil, true, c[1] .. ": " .. said)
  end
  T.eq(parent:getChildrenCount(), 0)
  T.eq(parent:numberOfRunningActions(), 0)
  -- the touch conversions refuse nil outright
  argerr(function() parent:convertTouchToNodeSpace(nil) end, "convertTouchToNodeSpace")
  argerr(function() parent:convertTouchToNodeSpaceAR(nil) end, "convertTouchToNodeSpaceAR")
end)

T.case("position chains and getters", function()
  local n = CCNode:create()
  n:setPosition(3, 4)
  local x, y = n:getPosition(9, 9)
  T.eq(x, 3); T.eq(y, 4)
  n:setPosition(ccp(5, 6))
  T.eq(n:getPositionX(), 5); T.eq(n:getPositionY(), 6)
  local p = n:getPositionLua()
  p.x = 100
  T.eq(n:getPositionX(), 5)
  argerr(function() n:setPosition(1) end, "setPosition")
  argerr(function() n:setPosition(nil) end, "setPosition")
  T.eq(n:description(), "<CCNode | Tag = -1>")
end)

T.case("getScale multiplies up to the root", function()
  local parent, child = CCNode:create(), CCNode:create()
  parent:setScale(2)
  child:setScale(3)
  parent:addChild(child)
  T.eq(child:getScale(), 6)
  T.eq(child:getScaleX(), 3)
end)

T.case("removeChild and removeChildByTag", function()
  local parent, child = CCNode:create(), CCNode:create()
  parent:addChild(child, 0, 4)
  argerr(function() parent:removeChild(child) end, "removeChild")
  parent:removeChild(child, nil)
  T.eq(parent:getChildrenCount(), 0)
  local forms = { {}, {false}, {nil, n = 1}, {true} }
  for _, f in ipairs(forms) do
    local c = CCNode:create()
    parent:addChild(c, 0, 9)
    parent:removeChildByTag(9, unpack(f, 1, f.n or #f))
    T.eq(parent:getChildByTag(9), nil)
  end
  argerr(function() parent:removeChildByTag(9, 1) end, "removeChildByTag")
  argerr(function() parent:removeChildByTag(9, true, 1) end, "removeChildByTag")
  argerr(function() parent:removeChildByTag("x") end, "removeChildByTag")
  T.selferr(function() CCNode.removeChildByTag(nil, 1) end, "removeChildByTag")
end)

T.case("getChildByTag and getParent push the node's type name", function()
  local parent, child = CCNode:create(), CCNode:create()
  parent:addChild(child, 0, 1)
  T.eq(tolua.type(parent:getChildByTag(1)), "CCNode")
  T.eq(tolua.type(child:getParent()), "CCNode")
  T.eq(parent:getChildByTag(2), nil)
  T.eq(CCNode:create():getParent(), nil)
  T.eq(parent:getTypeName(), "CCNode")
  argerr(function() CCNode.create() end, "create")
end)

T.case("bones", function()
  local parent = CCNode:create()
  T.eq(parent:RegisterBone(CCNode:create()), 1)
  T.eq(parent:RegisterBone(CCNode:create()), 2)
  T.eq(parent:RegisterBone(nil), -1)
  T.eq(parent:RegisterBone(CCNode:create()), 3)
  parent:SetBoneType(2)
  T.eq(parent:GetBoneType(), 2)
  parent:SetBoneType()
  T.eq(parent:GetBoneType(), 0)
  argerr(function() parent:SetBoneType(nil) end, "SetBoneType")
  argerr(function() parent:SetBoneMode(nil) end, "SetBoneMode")
  argerr(function() parent:SetBonePosition(nil) end, "SetBonePosition")
  argerr(function() parent:SetExtendAABB(ccp(1, 1), nil) end, "SetExtendAABB")
end)

T.case("the camera is made once", function()
  local n = CCNode:create()
  local c = n:getCamera()
  T.eq(c ~= nil, true)
  T.eq(addr(n:getCamera()), addr(c))
end)

T.case("a child comes back under its recorded type name once its box is gone", function()
  local parent = CCNode:create()
  parent:retain()
  parent:addChild(CCLayerColor:create(ccc4(1, 2, 3, 4), 5, 5), 0, 1)
  parent:addChild(CCNode:create(), 0, 2)
  KiteTest.fullGC()
  KiteTest.drainAutorelease()
  KiteTest.fullGC()
  T.eq(tolua.type(parent:getChildByTag(1)), "CCLayer")
  T.eq(parent:getChildByTag(1):getTypeName(), "CCLayer")
  T.eq(tolua.type(parent:getChildByTag(2)), "CCNode")
  parent:release()
end)

T.case("a replaced node handler is released; the new one hears enter once", function()
  local director = CCDirector:sharedDirector()
  T.stepFrames(1)
  local scene = CCScene:create()
  local heard = {}
  local before = T.handlerCount()
  scene:registerScriptHandler(function(event) heard[#heard + 1] = "f " .. event.name end)
  scene:registerScriptHandler(function(event) heard[#heard + 1] = "g " .. event.name end)
  director:runWithScene(scene)
  T.stepFrames(1)
  T.eq(table.concat(heard, ","), "g enter")
  T.eq(T.handlerCount(), before + 1, "f's id went back")
  scene:unregisterScriptHandler()
  T.eq(T.handlerCount(), before)
  T.eq(table.concat(heard, ","), "g enter")
end)

T.case("a node handler that unregisters itself and removes its node while it runs", function()
  T.stepFrames(1)
  local scene = CCDirector:sharedDirector():getRunningScene()
  local node = CCNode:create()
  local events = {}
  node:registerScriptHandler(function(event)
    events[#events + 1] = event.name
    node:unregisterScriptHandler()
    node:removeFromParentAndCleanup(true)
  end)
  scene:addChild(node)
  T.eq(table.concat(events, ","), "enter")
  T.eq(node:getParent(), nil)
  T.stepFrames(1)
end)

T.case("getActionByTag gives back the action under its own type", function()
  local node = CCNode:create()
  local action = T.makeAction(5)
  T.eq(tolua.type(node:runAction(action)), "CCAction")
  T.eq(addr(node:getActionByTag(5)), addr(action))
  T.eq(tolua.type(node:getActionByTag(5)), "CCAction")
  T.eq(node:getActionByTag(6), nil)
  node:stopActionByTag(5)
  T.eq(node:getActionByTag(5), nil)
end)

T.case("type names and dynamic z-order", function()
  T.eq(CCNode:create():getTypeName(), "CCNode")
  T.eq(CCLayer:create():getTypeName(), "CCLayer")
  local parent = CCNode:create()
  local high, low = CCNode:create(), CCNode:create()
  high:setUseDynamicZOrder(true)
  low:setUseDynamicZOrder(true)
  high:setPosition(0, 100)
  low:setPosition(0, 50)
  parent:addChild(high)
  parent:addChild(low)
  parent:visit()
  T.eq(high:getZOrder() < low:getZOrder(), true,
       string.format("z %d at y 100, %d at y 50", high:getZOrder(), low:getZOrder()))
end)

T.case("opaque handles: GL server state, grid and shader program", function()
  local node = CCNode:create()
  local state = node:getGLServerState()
  T.eq(tolua.type(state), "ccGLServerState")
  local other = CCNode:create()
  other:setGLServerState(state)
  T.eq(KiteTest.poolInUse("ccGLServerState") >= 1, true)
  state = nil
  KiteTest.fullGC()
  T.eq(KiteTest.poolInUse("ccGLServerState"), 0, "the copy went back")
  argerr(function() node:setGLServerState(nil) end, "setGLServerState")
  argerr(function() node:setGLServerState(1) end, "setGLServerState")
  T.selferr(function() CCNode.getGLServerState(nil) end, "getGLServerState")
  T.eq(node:getGrid(), nil)
  node:setGrid(nil)
  T.eq(tolua.type(node:getShaderProgram()), node:getShaderProgram() and "CCGLProgram" or "nil")
  node:setShaderProgram(nil)
  T.eq(node:getShaderProgram(), nil)
end)
