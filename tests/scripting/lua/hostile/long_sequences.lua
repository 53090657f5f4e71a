local T = KiteTest
-- Sequences and spawns a script folds from lists of 200,000 actions: one
-- pair per action, nested as deep, and the reverse of a sequence leaning the
-- other way. Each must run to its end on the frames, in frames that jump
-- over thousands of actions as in frames of one, be reversed, copied and
-- freed, without nesting a native call per action (the sanitizers' stack
-- overflowed at a few thousand).
local count = 200000
local director = CCDirector:sharedDirector()

local function stage()
  T.stepFrames(1)
  local scene = director:getRunningScene()
  scene:removeAllChildrenWithCleanup(true)
  local node = CCNode:create()
  scene:addChild(node)
  return scene, node
end

-- `count` moves of one unit to the right, each `seconds` long.
local function moves(seconds)
  local list = CCArray:createWithCapacity(count)
  local step = ccp(1, 0)
  for _ = 1, count do list:addObject(CCMoveBy:create(seconds, step)) end
  return list
end

-- Steps frames of `dt` until the node runs no action. Every frame walks
-- the whole chain, so the cases take few and long ones.
local function runOut(node, dt)
  for _ = 1, 100 do
    if node:numberOfRunningActions() == 0 then return end
    T.stepFrames(1, dt)
  end
  error("still running after 100 frames")
end

T.case("a sequence of 200,000 moves runs to its end, then its reverse and a copy", function()
  local scene, node = stage()
  -- 10 microseconds each: 2 s in all. The first frame starts it and counts
  -- no time.
  local sequence = CCSequence:create(moves(0.00001))
  sequence:retain()
  node:runAction(sequence)
  T.stepFrames(1, 1 / 60)
  T.stepFrames(2, 0.25)
  T.near(node:getPositionX(), count / 4, count / 100, "a quarter of the way")
  runOut(node, 0.5)
  T.eq(node:getPositionX(), count)

  node:runAction(sequence:reverse())
  runOut(node, 0.5)
  T.eq(node:getPositionX(), 0, "the reverse brings it back")

  local copy = tolua.cast(sequence:copyWithZone(nil), "CCFiniteTimeAction")
  sequence:release()
  node:runAction(copy)
  copy:release()
  T.stepFrames(1, 1 / 60)
  T.stepFrames(1, 5)
  T.eq(node:getPositionX(), count, "a copy runs as the original")
  T.eq(node:numberOfRunningActions(), 0)
  scene:removeChild(node, true)
  T.drainAutorelease()
end)

T.case("a spawn of 200,000 actions runs them together, stops and is freed", function()
  local scene, node = stage()
  -- Moves on one node do not add up: one move, first in the list and so
  -- the deepest pair's, and delays as long beside it.
  local function together(seconds)
    local list = CCArray:createWithCapacity(count)
    list:addObject(CCMoveBy:create(seconds, ccp(count, 0)))
    for _ = 2, count do list:addObject(CCDelayTime:create(seconds)) end
    return CCSpawn:create(list)
  end
  node:runAction(together(0.5))
  T.stepFrames(1, 1 / 60)
  T.stepFrames(1, 0.25)
  T.near(node:getPositionX(), count / 2, count / 50, "halfway through the half second")
  runOut(node, 0.25)
  T.eq(node:getPositionX(), count)
  -- Stopped half way, from a script, and freed with its node.
  node:runAction(together(1))
  T.stepFrames(2, 0.25)
  node:stopAllActions()
  scene:removeChild(node, true)
  T.drainAutorelease()
  T.stepFrames(1)
end)
