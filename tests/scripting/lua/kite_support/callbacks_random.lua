-- Seeded trees of sequences, spawns and repeats holding callback actions,
-- with copies and reverses of their subtrees, run to their end with random
-- frame times beside callbacks made and dropped unrun. Every handler runs
-- exactly as often as its tree's repeat counts say (copies and reverses
-- never), and afterwards no handler and no object entry is left over.
local T = KiteTest

T.stepFrames(1)
local director = CCDirector:sharedDirector()
local scene = director:getRunningScene()
local mgr = director:getActionManager()
T.drainAutorelease()
T.fullGC()
local baseHandlers, baseObjects = T.handlerCount(), T.objectCount()

local rounds = os.getenv("KITE_SOAK") and 400 or 40

-- One tree: returns an action and adds, per callback id, how often it must
-- run to `want`. `calls` counts what ran; `node` is who runs the tree.
local function build(depth, want, calls, node, times)
  local pick = math.random(depth > 3 and 2 or 6)
  if pick == 1 then
    local id = #want + 1
    want[id] = times
    local f = function(arg)
      calls[id] = (calls[id] or 0) + 1
      if arg ~= nil and not rawequal(arg, node) then calls.wrong = true end
    end
    return math.random(2) == 1 and CCCallFunc:create(f) or CCCallFuncN:create(f)
  elseif pick == 2 then
    return math.random(2) == 1 and CCDelayTime:create(math.random() * 0.1)
        or CCMoveBy:create(math.random() * 0.1, ccp(1, 0))
  elseif pick == 3 or pick == 4 then
    local a = build(depth + 1, want, calls, node, times)
    local b = build(depth + 1, want, calls, node, times)
    local made = pick == 3 and CCSequence:createWithTwoActions(a, b) or CCSpawn:createWithTwoActions(a, b)
    return made
  elseif pick == 5 then
    local n = math.random(0, 3)
    local inner = build(depth + 1, want, calls, node, times * n)
    -- a repeat takes interval actions: an instant goes into a sequence first
    inner = CCSequence:createWithTwoActions(inner, CCDelayTime:create(0.01))
    return CCRepeat:create(tolua.cast(inner, "CCActionInterval"), n)
  else
    -- a subtree beside its copy and its reverse, which call nothing
    local sub = build(depth + 1, want, calls, node, times)
    local copy = tolua.cast(sub:copyWithZone(nil), "CCFiniteTimeAction")
    local back = sub:reverse()
    local arr = CCArray:create()
    arr:addObject(sub)
    arr:addObject(copy)
    if back then arr:addObject(back) end
    copy:release()  -- the array holds it now
    return math.random(2) == 1 and CCSequence:create(arr) or CCSpawn:create(arr)
  end
end

T.case("every handler runs as often as its tree says", function()
  for seed = 1, rounds do
    math.randomseed(seed)
    local node = math.random(2) == 1 and T.makeLabel() or CCNode:create()
    scene:addChild(node)
    local want, calls = {}, {}
    node:runAction(build(0, want, calls, node, 1))
    for _ = 1, math.random(0, 3) do
      CCCallFuncN:create(function() calls.dropped = true end)
    end
    local frames = 0
    while node:numberOfRunningActions() > 0 do
      T.stepFrames(1, math.random() * 0.2 + 0.001)
      frames = frames + 1
      if frames > 10000 then error("seed " .. seed .. ": not done") end
    end
    T.eq(calls.dropped, nil, "seed " .. seed .. ": an unrun callback ran")
    T.eq(calls.wrong, nil, "seed " .. seed .. ": a handler got another node")
    for id, n in ipairs(want) do
      T.eq(calls[id] or 0, n, "seed " .. seed .. ", callback " .. id)
    end
    for id in pairs(calls) do
      if type(id) == "number" then T.eq(want[id] ~= nil, true, "seed " .. seed) end
    end
    node:removeFromParentAndCleanup(true)
  end
end)

T.case("nothing is left once the actions are gone", function()
  local node = CCNode:create()
  scene:addChild(node)
  node:runAction(CCRepeatForever:create(tolua.cast(
    CCSequence:createWithTwoActions(CCCallFunc:create(function() end), CCDelayTime:create(0.01)),
    "CCActionInterval")))
  T.stepFrames(3)
  mgr:removeAllActions()
  node:removeFromParentAndCleanup(true)
  node = nil
  T.drainAutorelease()
  T.fullGC()
  T.eq(T.handlerCount(), baseHandlers)
  T.eq(T.objectCount(), baseObjects)
end)
