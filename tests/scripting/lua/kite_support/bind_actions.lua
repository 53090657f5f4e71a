-- The action base classes from scripts: the checks every member makes, the
-- targets under their own class, tags, copies, the speed and follow actions
-- and the plain interval action's create.
local T = KiteTest

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()

local said, has = T.saidTagged, T.has

-- A node of the running scene, so that its actions step with the frames.
local function onStage(node)
  node = node or CCNode:create()
  scene:addChild(node)
  return node
end

T.case("the member checks: nil self, an extra argument, a wrong type", function()
  local a = CCMoveBy:create(1, ccp(1, 1))
  local cases = {
    {function() return CCAction.isDone(nil) end, "self", "isDone"},
    {function() return a:isDone(1) end, "arg", "isDone", 2, "number", "[no object]"},
    {function() return a:setTag("x") end, "arg", "setTag", 2, "string", "number"},
    {function() return CCFiniteTimeAction.getDuration(nil) end, "self", "getDuration"},
    {function() return a:setDuration() end, "arg", "setDuration", 2, "[no object]", "number"},
    {function() return a:copyWithZone(a) end, "arg", "copyWithZone", 2, "CCMoveBy", "CCZone"},
    {function() return CCAction.getTarget(scene) end, "arg", "getTarget", 1, "CCScene", "CCAction"},
  }
  for _, c in ipairs(cases) do
    if c[2] == "self" then
      T.selferr(c[1], c[3])
    else
      T.argerr(c[1], c[3], c[4], c[5], c[6])
    end
  end
  T.eq(a:isDone(), false)
end)

T.case("getTarget: nil with its line before a run, then the node as its own class", function()
  local a = CCMoveBy:create(1, ccp(10, 0))
  local cases = {
    {"getTarget", function() return a:getTarget() end},
    {"getOriginalTarget", function() return a:getOriginalTarget() end},
  }
  for _, c in ipairs(cases) do
    local result
    local text = said(function() result = c[2]() end)
    T.eq(result, nil, c[1])
    has(text, "(Error): ## " .. c[1] .. " return nil")
  end
  local label = onStage(T.makeLabel())
  label:runAction(a)
  local first, again = a:getTarget(), a:getTarget()
  T.eq(tolua.type(first), "CCLabelTTF")
  T.eq(rawequal(first, label), true, "the label's own box")
  T.eq(rawequal(first, again), true)
  T.eq(rawequal(a:getOriginalTarget(), label), true)
  T.eq(said(function() a:getTarget() end):find("return nil", 1, true), nil)
  label:removeFromParentAndCleanup(true)
end)

T.case("tags convert as ints", function()
  local a = CCDelayTime:create(1)
  T.eq(a:getTag(), kCCActionTagInvalid)
  for _, c in ipairs({{3.7, 3}, {-2.5, -2}, {"12", 12}, {2 ^ 40, 2147483647}, {-2 ^ 40, -2147483648}}) do
    a:setTag(c[1])
    T.eq(a:getTag(), c[2], tostring(c[1]))
  end
end)

T.case("durations and the finite-time reverse", function()
  local a = CCDelayTime:create(2)
  T.eq(a:getDuration(), 2)
  a:setDuration(0.25)
  T.eq(a:getDuration(), 0.25)
  -- reached through the finite-time class, a delay's reverse is a delay
  local r = CCFiniteTimeAction.reverse(a)
  T.eq(tolua.type(r), "CCFiniteTimeAction")
  T.eq(r:getDuration(), 0.25)
end)

T.case("CCActionInterval's create is a member", function()
  T.argerr(function() return CCActionInterval:create(2) end, "create", 1, "class CCActionInterval",
           "CCActionInterval")
  local a = CCMoveTo:create(1, ccp(0, 0))
  local plain = CCActionInterval.create(a, 2)
  T.eq(tolua.type(plain), "CCActionInterval")
  T.eq(rawequal(plain, a), false)
  T.eq(plain:getDuration(), 2)
  T.eq(plain:getElapsed(), 0)
  T.eq(a:getDuration(), 1, "the box it was called on is not used")
  T.selferr(function() return CCActionInterval.create(nil, 2) end, "create")
  -- a move's own create hides it
  T.argerr(function() return a:create(2) end, "create", 1, "CCMoveTo", "CCMoveTo")
end)

T.case("amplitude rate: the plain interval keeps nothing", function()
  local a = CCActionInterval.create(CCDelayTime:create(1), 1)
  a:setAmplitudeRate(0.5)
  T.eq(a:getAmplitudeRate(), 0)
end)

T.case("NotifyEndTrail on a move changes nothing", function()
  local node = onStage()
  local move = CCMoveBy:create(1, ccp(60, 0))
  node:runAction(move)
  T.stepFrames(11)
  local x = node:getPositionX()
  move:NotifyEndTrail()
  T.eq(node:getPositionX(), x)
  T.eq(move:isDone(), false)
  T.eq(node:numberOfRunningActions(), 1)
  T.stepFrames(10)
  T.eq(node:getPositionX() > x, true, "the move goes on")
  node:removeFromParentAndCleanup(true)
end)

T.case("copyWithZone: one reference for the script, no autorelease", function()
  local move = CCMoveTo:create(2, ccp(7, 8))
  local copy = move:copyWithZone(nil)
  T.eq(tolua.type(copy), "CCObject")
  T.stepFrames(1)
  T.eq(tolua.isnull(copy), false, "alive after the frame")
  T.eq(copy:retainCount(), 1)
  local asMove = tolua.cast(copy, "CCMoveTo")
  T.eq(asMove:getDuration(), 2)
  local node = onStage()
  asMove:retain()
  node:runAction(asMove)
  T.stepFrames(200)
  T.eq(node:getPositionX(), 7)
  T.eq(node:getPositionY(), 8)
  node:removeFromParentAndCleanup(true)
  T.eq(asMove:retainCount(), 2, "the script's reference and the retain")
  asMove:release()
  copy:release()
  T.eq(tolua.isnull(copy), true, "freed by the last release")
end)

T.case("CCSpeed: speed, reverse, and the box outliving the action", function()
  local node = onStage()
  local s = CCSpeed:create(CCMoveBy:create(1, ccp(60, 0)), 2)
  T.eq(tolua.type(s), "CCSpeed")
  T.eq(s:getSpeed(), 2)
  local r = s:reverse()
  T.eq(tolua.type(r), "CCSpeed", "the reverse is a speed action, not an interval")
  T.eq(r:getSpeed(), 2)
  T.eq(r.getElapsed, nil)
  node:runAction(s)
  T.stepFrames(16)
  T.eq(s:isDone(), false)
  T.near(node:getPositionX(), 30, 1.5, "twice as fast")
  T.stepFrames(16)
  T.eq(node:numberOfRunningActions(), 0)
  T.near(node:getPositionX(), 60, 1e-3)
  -- the engine freed the action with the frame: its box says so
  T.err(function() s:setSpeed(1) end, "Attempt to call a cpp-removed object(NULL).")
  node:removeFromParentAndCleanup(true)
end)

T.case("CCFollow: a node alone, a node and a rectangle, a nil rectangle", function()
  local followed = onStage()
  local free = CCFollow:create(followed)
  T.eq(tolua.type(free), "CCFollow")
  T.eq(free:isBoundarySet(), false)
  local bounded = CCFollow:create(followed, CCRectMake(0, 0, 640, 480))
  T.eq(bounded:isBoundarySet(), true)
  bounded:setBoudarySet(false)
  T.eq(bounded:isBoundarySet(), false)
  T.eq(free:isDone(), false)
  T.argerr(function() return CCFollow:create(followed, nil) end, "create", 3, "nil", "value")
  T.argerr(function() return CCFollow:create(followed, 1) end, "create", 3, "number", "const CCRect")
  -- the box of a follow action the engine freed
  local layer = onStage()
  local f = CCFollow:create(followed)
  layer:runAction(f)
  T.stepFrames(1)
  layer:stopAllActions()
  T.stepFrames(1)
  T.err(function() f:isBoundarySet() end, "Attempt to call a cpp-removed object(NULL).")
  followed:removeFromParentAndCleanup(true)
  layer:removeFromParentAndCleanup(true)
end)

T.case("nil where the engine needs an object: its line and nil", function()
  local cases = {
    {"CCSpeed", function() return CCSpeed:create(nil, 1) end},
    {"CCFollow", function() return CCFollow:create(nil) end},
    {"CCFollow rect", function() return CCFollow:create(nil, CCRectMake(0, 0, 1, 1)) end},
  }
  for _, c in ipairs(cases) do
    local result = "unset"
    local text = said(function() result = c[2]() end)
    T.eq(result, nil, c[1])
    has(text, "assertion failed")
  end
end)
