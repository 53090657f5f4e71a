-- Instant actions and the callback actions from scripts: who a handler is
-- called with, how long a handler id lives, what copies and reverses call,
-- and a handler that raises.
local T = KiteTest

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()

local said, has = T.saidTagged, T.has

local function onStage(node)
  node = node or CCNode:create()
  scene:addChild(node)
  return node
end

-- A recorder of the calls a handler receives.
local function recorder()
  local calls = {}
  return calls, function(...)
    calls[#calls + 1] = {n = select("#", ...), ...}
  end
end

T.case("CCCallFuncN gets the node as its own class, CCCallFunc gets nil", function()
  local label = onStage(T.makeLabel())
  local withNode, onNode = recorder()
  local plain, onPlain = recorder()
  label:runAction(CCSequence:createWithTwoActions(CCDelayTime:create(0.05), CCCallFuncN:create(onNode)))
  label:runAction(CCSequence:createWithTwoActions(CCDelayTime:create(0.05), CCCallFunc:create(onPlain)))
  T.stepFrames(10)
  T.eq(#withNode, 1, "called once")
  T.eq(tolua.type(withNode[1][1]), "CCLabelTTF")
  T.eq(rawequal(withNode[1][1], label), true)
  T.eq(#plain, 1)
  T.eq(plain[1].n, 1)
  T.eq(plain[1][1], nil)
  T.eq(label:numberOfRunningActions(), 0)
  label:removeFromParentAndCleanup(true)
end)

T.case("the handler checks", function()
  for _, cls in ipairs({"CCCallFunc", "CCCallFuncN"}) do
    local C = _G[cls]
    T.argerr(function() return C:create({}) end, "create", 2, "table", "[not function]")
    T.argerr(function() return C:create(nil) end, "create", 2, "nil", "value")
    T.argerr(function() return C:create() end, "create", 2, "[no object]", "[not function]")
    T.argerr(function() return C:create(function() end, 1) end, "create", 3, "number", "[no object]")
    T.argerr(function() return C.create(CCCallFunc == C and CCCallFuncN or CCCallFunc, function() end) end,
             "create", 1, "class " .. (C == CCCallFunc and "CCCallFuncN" or "CCCallFunc"), cls)
  end
  T.argerr(function() return CCPlace:create(nil) end, "create", 2, "nil", "value")
end)

T.case("an unrun callback goes with its frame, and its handler with it", function()
  local before = T.handlerCount()
  local calls, fn = recorder()
  local a = CCCallFunc:create(fn)
  T.eq(T.handlerCount(), before + 1)
  T.stepFrames(1)
  T.eq(tolua.isnull(a), true)
  T.eq(T.handlerCount(), before)
  T.eq(#calls, 0)
end)

T.case("one function, two actions: two ids, each gone with its own action", function()
  local before = T.handlerCount()
  local calls, fn = recorder()
  local kept = CCCallFuncN:create(fn)
  local dropped = CCCallFuncN:create(fn)
  T.eq(T.handlerCount(), before + 2)
  kept:retain()
  T.stepFrames(1)
  T.eq(tolua.isnull(dropped), true)
  T.eq(T.handlerCount(), before + 1, "the other's handler stays")
  local node = onStage()
  node:runAction(kept)
  T.stepFrames(2)
  T.eq(#calls, 1, "and still calls")
  kept:release()
  T.stepFrames(1)
  T.eq(T.handlerCount(), before)
  node:removeFromParentAndCleanup(true)
end)

T.case("copies and reverses call nothing", function()
  local before = T.handlerCount()
  local calls, fn = recorder()
  local call = CCCallFunc:create(fn)
  local copy = call:copyWithZone(nil)
  T.eq(tolua.type(copy), "CCObject")
  T.eq(T.handlerCount(), before + 1, "the copy took no id")
  local seq = CCSequence:createWithTwoActions(CCDelayTime:create(0.05), CCCallFunc:create(fn))
  local back = seq:reverse()
  local node = onStage()
  node:runAction(tolua.cast(copy, "CCActionInstant"))
  node:runAction(back)
  T.stepFrames(10)
  T.eq(node:numberOfRunningActions(), 0)
  T.eq(#calls, 0)
  copy:release()
  T.stepFrames(1)
  T.eq(T.handlerCount(), before)
  node:removeFromParentAndCleanup(true)
end)

T.case("a handler that raises is reported and its sequence ends", function()
  local after, onAfter = recorder()
  local node = onStage()
  node:runAction(CCSequence:create((function()
    local a = CCArray:create()
    a:addObject(CCCallFunc:create(function() error("handler went wrong") end))
    a:addObject(CCMoveBy:create(0.05, ccp(5, 0)))
    a:addObject(CCCallFuncN:create(onAfter))
    return a
  end)()))
  local text = said(function() T.stepFrames(10) end)
  has(text, "handler went wrong")
  T.eq(#after, 1, "the rest of the sequence ran")
  T.near(node:getPositionX(), 5, 1e-3)
  T.eq(node:numberOfRunningActions(), 0)
  node:removeFromParentAndCleanup(true)
end)

T.case("a handler may stop its own node's actions and drop the node", function()
  local node = onStage()
  local ran = 0
  node:runAction(CCSequence:createWithTwoActions(CCCallFuncN:create(function(n)
    ran = ran + 1
    n:stopAllActions()
    n:removeFromParentAndCleanup(true)
  end), CCMoveBy:create(1, ccp(9, 9))))
  T.stepFrames(3)
  T.eq(ran, 1)
  T.eq(tolua.isnull(node), true, "nothing else held the node")
end)

T.case("the instant actions on a node", function()
  local cases = {
    -- action maker, setup, check
    {"Show", function() return CCShow:create() end,
     function(n) n:setVisible(false) end, function(n) T.eq(n:isVisible(), true) end},
    {"Hide", function() return CCHide:create() end, nil, function(n) T.eq(n:isVisible(), false) end},
    {"Show reversed", function() return CCShow:create():reverse() end, nil,
     function(n) T.eq(n:isVisible(), false) end},
    {"Hide reversed", function() return CCHide:create():reverse() end,
     function(n) n:setVisible(false) end, function(n) T.eq(n:isVisible(), true) end},
    {"Toggle", function() return CCToggleVisibility:create() end, nil,
     function(n) T.eq(n:isVisible(), false) end},
    {"Place", function() return CCPlace:create(ccp(12, -3)) end, nil,
     function(n) T.eq(n:getPositionX(), 12); T.eq(n:getPositionY(), -3) end},
    {"FlipX nil", function() return CCFlipX:create(nil) end,
     function(n) n:setFlipX(true) end, function(n) T.eq(n:isFlipX(), false) end},
    {"FlipX reversed", function() return CCFlipX:create(false):reverse() end, nil,
     function(n) T.eq(n:isFlipX(), true) end},
    {"FlipY", function() return CCFlipY:create(true) end, nil, function(n) T.eq(n:isFlipY(), true) end},
    {"FlipY reversed", function() return CCFlipY:create(true):reverse() end,
     function(n) n:setFlipY(true) end, function(n) T.eq(n:isFlipY(), false) end},
  }
  for _, c in ipairs(cases) do
    local s = onStage(CCSprite:create())
    if c[3] then c[3](s) end
    local a = c[2]()
    T.eq(a:isDone(), true, c[1])
    s:runAction(a)
    T.stepFrames(2)
    c[4](s)
    s:removeFromParentAndCleanup(true)
  end
  T.eq(tolua.type(CCShow:create():reverse()), "CCFiniteTimeAction")
  T.eq(tolua.type(CCPlace:create(ccp(1, 1)):reverse()), "CCFiniteTimeAction")
  local copy = CCToggleVisibility:create():copyWithZone(nil)
  T.eq(copy:retainCount(), 1)
  copy:release()
end)
