-- The action manager from scripts: adding paused, pausing all and resuming
-- the set, tags as unsigned numbers (the invalid tag included), and nil
-- actions and targets.
local T = KiteTest

T.stepFrames(1)
local director = CCDirector:sharedDirector()
local scene = director:getRunningScene()
local mgr = director:getActionManager()

local said, has = T.saidTagged, T.has

local function onStage()
  local node = CCNode:create()
  scene:addChild(node)
  return node
end

local function moving(node, fn)
  local x = node:getPositionX()
  fn()
  return node:getPositionX() ~= x
end

T.case("the manager's checks", function()
  T.selferr(function() return CCActionManager.pauseAllRunningActions(nil) end, "pauseAllRunningActions")
  T.argerr(function() return mgr:addAction(CCDelayTime:create(1), scene) end, "addAction", 4, "[no object]",
           "boolean")
  T.argerr(function() return mgr:getActionByTag("a", scene) end, "getActionByTag", 2, "string", "number")
  T.argerr(function() return mgr:resumeTargets(scene) end, "resumeTargets", 2, "CCScene", "CCSet")
end)

T.case("addAction paused on an idle target waits for resumeTarget", function()
  local node = onStage()
  mgr:addAction(CCMoveBy:create(1, ccp(60, 0)), node, true)
  T.eq(mgr:numberOfRunningActionsInTarget(node), 1)
  T.eq(moving(node, function() T.stepFrames(5) end), false)
  mgr:resumeTarget(node)
  T.eq(moving(node, function() T.stepFrames(5) end), true)
  -- a target with actions keeps its state: the flag of a second add is moot
  mgr:addAction(CCRotateBy:create(1, 90), node, true)
  T.stepFrames(5)
  T.eq(node:getRotation() > 0, true, "the second action runs")
  mgr:pauseTarget(node)
  mgr:addAction(CCScaleBy:create(1, 2), node, false)
  T.eq(moving(node, function() T.stepFrames(5) end), false, "and the paused target stays paused")
  T.eq(node:getScaleX(), 1)
  mgr:removeAllActionsFromTarget(node)
  T.eq(mgr:numberOfRunningActionsInTarget(node), 0)
  node:removeFromParentAndCleanup(true)
end)

T.case("pauseAllRunningActions twice, and resumeTargets of the first set", function()
  -- The set is autoreleased and has no class to retain it by: it is handed
  -- back within its frame.
  local before, running = onStage(), onStage()
  before:runAction(CCMoveBy:create(2, ccp(60, 0)))
  running:runAction(CCMoveBy:create(2, ccp(60, 0)))
  T.stepFrames(1)
  mgr:pauseTarget(before)
  local first = mgr:pauseAllRunningActions()
  T.eq(tolua.type(first), "CCSet")
  local second = mgr:pauseAllRunningActions()
  T.eq(rawequal(first, second), false)
  -- the second set is empty: handing it back resumes nothing
  mgr:resumeTargets(second)
  T.eq(moving(running, function() T.stepFrames(3) end), false, "paused, and the second set holds nothing")
  -- a set the frame released is gone from its box: handing it back does nothing
  T.eq(tolua.isnull(first), true)
  mgr:resumeTargets(first)
  mgr:resumeTargets(nil)
  T.eq(moving(running, function() T.stepFrames(3) end), false)
  mgr:resumeTarget(running)
  first = mgr:pauseAllRunningActions()
  mgr:resumeTargets(first)
  T.eq(moving(running, function() T.stepFrames(3) end), true, "resumed")
  T.eq(moving(before, function() T.stepFrames(3) end), false, "paused before the set was taken")
  before:removeFromParentAndCleanup(true)
  running:removeFromParentAndCleanup(true)
end)

T.case("tags are unsigned: unknown, -1, fractions and the invalid tag", function()
  local node = onStage()
  local tagged = CCDelayTime:create(5)
  tagged:setTag(5)
  local untagged = CCDelayTime:create(5)
  local zero = CCDelayTime:create(5)
  zero:setTag(0)
  node:runAction(tagged)
  node:runAction(untagged)
  node:runAction(zero)
  local cases = {
    -- tag given, the action found, whether the invalid-tag line is said
    {7, nil, false},
    {5, tagged, false},
    {5.9, tagged, false},
    {-1, zero, false},
    {4294967295, untagged, true},
    {2 ^ 40, untagged, true},
  }
  for _, c in ipairs(cases) do
    local found = "unset"
    local text = said(function() found = mgr:getActionByTag(c[1], node) end)
    T.eq(rawequal(found, c[2]), true, tostring(c[1]))
    T.eq(text:find("(int)tag != kCCActionTagInvalid", 1, true) ~= nil, c[3], tostring(c[1]) .. ": " .. text)
  end
  T.eq(mgr:getActionByTag(5, CCNode:create()), nil, "a target without actions")
  T.eq(mgr:numberOfRunningActionsInTarget(CCNode:create()), 0)
  has(said(function() mgr:removeActionByTag(4294967295, node) end), "(int)tag != kCCActionTagInvalid")
  T.eq(tolua.isnull(untagged), false)
  T.eq(mgr:numberOfRunningActionsInTarget(node), 2)
  T.eq(rawequal(mgr:getActionByTag(4294967295, node), nil), true, "the untagged action went")
  mgr:removeActionByTag(-3, node)
  T.eq(mgr:getActionByTag(0, node), nil, "-3 is tag 0")
  mgr:removeAction(tagged)
  T.eq(mgr:numberOfRunningActionsInTarget(node), 0)
  node:removeFromParentAndCleanup(true)
end)

T.case("nil actions and targets: the manager's line, nothing changes", function()
  local node = onStage()
  local cases = {
    {"pAction != NULL", function() mgr:addAction(nil, node, false) end},
    {"pTarget != NULL", function() mgr:addAction(CCDelayTime:create(1), nil, false) end},
    {"pTarget != NULL", function() mgr:removeActionByTag(1, nil) end},
  }
  for _, c in ipairs(cases) do
    has(said(c[2]), c[1])
  end
  T.eq(mgr:numberOfRunningActionsInTarget(node), 0)
  T.eq(mgr:numberOfRunningActionsInTarget(nil), 0)
  T.eq(mgr:getActionByTag(1, nil), nil)
  mgr:removeAction(nil)
  mgr:removeAllActionsFromTarget(nil)
  mgr:pauseTarget(nil)
  mgr:resumeTarget(nil)
  node:removeFromParentAndCleanup(true)
end)

T.case("removeAllActions empties every target", function()
  local a, b = onStage(), onStage()
  a:runAction(CCMoveBy:create(1, ccp(1, 1)))
  b:runAction(CCMoveBy:create(1, ccp(1, 1)))
  mgr:removeAllActions()
  T.eq(a:numberOfRunningActions() + b:numberOfRunningActions(), 0)
  a:removeFromParentAndCleanup(true)
  b:removeFromParentAndCleanup(true)
end)
