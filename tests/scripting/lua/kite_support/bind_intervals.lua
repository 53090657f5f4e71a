-- The interval actions from scripts: moves, the scale chains, composites,
-- the number conversions of bytes, shorts and counts, the Bezier
-- configuration, targeted actions and the reverse of every class.
local T = KiteTest

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()

local said, has = T.saidTagged, T.has

local function onStage(node)
  node = node or CCNode:create()
  scene:addChild(node)
  return node
end

-- Runs `action` on a new node of the stage (or `node`) to its end.
local function runToEnd(action, node, frames)
  node = onStage(node)
  node:runAction(action)
  T.stepFrames(frames or 70)
  T.eq(node:numberOfRunningActions(), 0, "ended")
  return node
end

local function array(...)
  local a = CCArray:create()
  for _, x in ipairs({...}) do a:addObject(x) end
  return a
end

T.case("a move is halfway after half its time", function()
  local node = onStage()
  local move = CCMoveTo:create(1, ccp(100, 0))
  node:runAction(move)
  T.stepFrames(1)  -- the first step starts the action: no time yet
  T.eq(node:getPositionX(), 0)
  T.stepFrames(30)
  -- the runner's clock counts whole microseconds: 30 steps are 0.50001 s
  T.near(move:getElapsed(), 0.5, 2e-5)
  T.near(node:getPositionX(), 100 * move:getElapsed(), 1e-3)
  T.near(node:getPositionX(), 50, 2e-3)
  T.eq(node:getPositionY(), 0)
  node:removeFromParentAndCleanup(true)
end)

T.case("the scale chains: one factor or two", function()
  local cases = {
    -- action, expected x and y scale
    -- (made when run: an action nothing holds goes with its frame)
    {"ScaleTo(d, 2)", function() return CCScaleTo:create(0.5, 2) end, 2, 2},
    {"ScaleTo(d, 5, 7)", function() return CCScaleTo:create(0.5, 5, 7) end, 5, 7},
    {"ScaleBy(d, 2, 3)", function() return CCScaleBy:create(0.5, 2, 3) end, 6, 15},
    {"ScaleBy(d, 2)", function() return CCScaleBy:create(0.5, 2) end, 6, 10},
  }
  for _, c in ipairs(cases) do
    local node = CCNode:create()
    node:setScaleX(3)
    node:setScaleY(5)
    runToEnd(c[2](), node, 40)
    T.near(node:getScaleX(), c[3], 1e-4, c[1])
    T.near(node:getScaleY(), c[4], 1e-4, c[1])
    node:removeFromParentAndCleanup(true)
  end
  T.argerr(function() return CCScaleTo:create(1) end, "create", 3, "[no object]", "number")
  T.argerr(function() return CCScaleBy:create(1, "x") end, "create", 3, "string", "number")
end)

T.case("argument errors of the creates", function()
  T.argerr(function() return CCRepeat:create(CCCallFunc:create(function() end), 2) end, "create", 2,
           "CCCallFunc", "CCActionInterval")
  T.argerr(function() return CCRepeatForever:create(CCShow:create()) end, "create", 2, "CCShow",
           "CCActionInterval")
  T.argerr(function() return CCMoveTo:create(1, nil) end, "create", 3, "nil", "value")
  T.argerr(function() return CCBezierBy:create(1, nil) end, "create", 3, "nil", "value")
  T.argerr(function() return CCSequence:create({}) end, "create", 2, "table", "CCArray")
end)

T.case("bytes and shorts", function()
  local function colourAfter(action, steps, dt)
    local s = onStage(CCSprite:create())
    s:setColor(ccc3(10, 10, 10))
    s:setOpacity(100)
    s:runAction(action)
    T.stepFrames(steps, dt)
    local c, o = s:getColor(), s:getOpacity()
    s:removeFromParentAndCleanup(true)
    return c, o
  end
  local _, o = colourAfter(CCFadeTo:create(0.1, 255.9), 10)
  T.eq(o, 255, "255.9 is 255")
  _, o = colourAfter(CCFadeTo:create(0.1, 256), 10)
  T.eq(o, 0, "256 is cut to 0")
  local c = colourAfter(CCTintTo:create(0.1, 300, -1, 255.9), 10)
  T.eq(c.r, 44); T.eq(c.g, 255); T.eq(c.b, 255)
  -- After a tenth of the time: 10 + delta / 10, its low byte. 40000 is
  -- -25536 as a short (-2543 -> 17; read unsigned it would be 4010 -> 170),
  -- -1 stays -1 (9; unsigned 65535 would give 163).
  c = colourAfter(CCTintBy:create(1, 40000, -1, 300), 2, 0.1)
  T.eq(c.r, 17); T.eq(c.g, 9); T.eq(c.b, 40)
end)

T.case("counts are unsigned", function()
  local cases = {
    -- times, expected duration of a repeat of a one-second delay
    {2.9, 2}, {-1, 0}, {0, 0},
  }
  for _, c in ipairs(cases) do
    local r = CCRepeat:create(CCDelayTime:create(1), c[1])
    T.near(r:getDuration(), c[2], 1e-3, tostring(c[1]))
  end
  T.eq(CCRepeat:create(CCDelayTime:create(1), 2 ^ 40):getDuration(), 4294967296)
end)

T.case("the Bezier configuration", function()
  local cfg = ccBezierConfig()
  for _, f in ipairs({"endPosition", "controlPoint_1", "controlPoint_2"}) do
    T.eq(cfg[f].x, 0, f); T.eq(cfg[f].y, 0, f)
    T.eq(tolua.type(cfg[f]), "CCPoint")
  end
  cfg.controlPoint_2 = ccp(3, -4)
  T.eq(cfg.controlPoint_2.x, 3); T.eq(cfg.controlPoint_2.y, -4)
  for _, bad in ipairs({false, 5, ccBezierConfig()}) do
    local ok, message = pcall(function() cfg.controlPoint_1 = bad and bad or nil end)
    T.eq(ok, false)
    T.eq(T.strip(message):match("^[^\n]*"), "invalid type in variable assignment.")
  end
  T.eq(cfg.controlPoint_1.x, 0, "unchanged")
  local e = cfg.endPosition
  e.x = 40
  T.eq(cfg.endPosition.x, 40, "written through the field")
  -- the assignment keeps the point the field is
  local kept = cfg.controlPoint_2
  cfg.controlPoint_2 = ccp(5, 6)
  T.eq(kept.x, 5)
  T.eq(cfg.controlPoint_2:retainCount(), 1)
  T.argerr(function() return ccBezierConfig.new(nil) end, "new", 1, "nil", "ccBezierConfig")
end)

T.case("a field point outlives its configuration's last script reference", function()
  -- a field of an earlier case may hold its configuration a collection longer
  T.fullGC()
  T.fullGC()
  local base = T.poolInUse("ccBezierConfig")
  local cfg = ccBezierConfig:new_local()
  cfg.endPosition = ccp(7, 9)
  local p = cfg.endPosition
  cfg = nil
  T.fullGC()
  T.eq(T.poolInUse("ccBezierConfig"), base + 1, "held by its field")
  T.eq(p.x, 7); T.eq(p.y, 9)
  p.x = 1
  p = nil
  T.fullGC()
  T.fullGC()
  T.eq(T.poolInUse("ccBezierConfig"), base)
end)

T.case("a Bezier path ends where its configuration says", function()
  local cfg = ccBezierConfig()
  cfg.controlPoint_1 = ccp(0, 50)
  cfg.controlPoint_2 = ccp(50, 50)
  cfg.endPosition = ccp(60, 10)
  local by = CCBezierBy:create(0.5, cfg)
  cfg.endPosition = ccp(0, 0)  -- the action took a copy
  local node = CCNode:create()
  node:setPosition(5, 5)
  runToEnd(by, node, 40)
  T.near(node:getPositionX(), 65, 1e-3); T.near(node:getPositionY(), 15, 1e-3)
  node:removeFromParentAndCleanup(true)
  cfg.endPosition = ccp(20, 30)
  node = runToEnd(CCBezierTo:create(0.5, cfg), nil, 40)
  T.near(node:getPositionX(), 20, 1e-3); T.near(node:getPositionY(), 30, 1e-3)
  node:removeFromParentAndCleanup(true)
end)

T.case("sequences and spawns", function()
  local only = CCMoveBy:create(0.25, ccp(10, 0))
  local same = CCSequence:create(array(only))
  T.eq(rawequal(same, only), true, "an array of one is that action")
  T.eq(rawequal(CCSpawn:create(array(only)), only), true)
  local seq = CCSequence:create(array(CCMoveBy:create(0.25, ccp(10, 0)), CCMoveBy:create(0.25, ccp(0, 10))))
  T.eq(tolua.type(seq), "CCFiniteTimeAction")
  T.near(seq:getDuration(), 0.5, 1e-6)
  local node = onStage()
  node:runAction(seq)
  T.stepFrames(16)
  T.near(node:getPositionX(), 10, 1e-3)
  T.eq(node:getPositionY() < 1, true, "the second waits for the first")
  T.stepFrames(20)
  T.near(node:getPositionY(), 10, 1e-3)
  node:removeFromParentAndCleanup(true)
  T.eq(tolua.isnull(only), true, "nothing held the single action past its frame")
  local spawn = CCSpawn:createWithTwoActions(CCMoveBy:create(0.25, ccp(10, 0)), CCRotateBy:create(0.5, 30))
  T.eq(tolua.type(spawn), "CCFiniteTimeAction")
  T.near(spawn:getDuration(), 0.5, 1e-6)
  node = onStage()
  node:runAction(spawn)
  T.stepFrames(16)
  T.near(node:getPositionX(), 10, 1e-3)
  T.near(node:getRotation(), 15, 0.5, "together")
  node:removeFromParentAndCleanup(true)
  local two = CCSequence:createWithTwoActions(CCDelayTime:create(1), CCDelayTime:create(2))
  T.eq(two:getDuration(), 3)
end)

T.case("nil and empty where the engine needs actions: its line and nil", function()
  local node = CCNode:create()
  local d = CCDelayTime:create(1)
  local cases = {
    {"Sequence nil", function() return CCSequence:create(nil) end},
    {"Sequence empty", function() return CCSequence:create(CCArray:create()) end},
    {"Spawn nil", function() return CCSpawn:create(nil) end},
    {"Spawn empty", function() return CCSpawn:create(CCArray:create()) end},
    {"Sequence two", function() return CCSequence:createWithTwoActions(nil, d) end},
    {"Spawn two", function() return CCSpawn:createWithTwoActions(d, nil) end},
    {"Repeat", function() return CCRepeat:create(nil, 2) end},
    {"RepeatForever", function() return CCRepeatForever:create(nil) end},
    {"ReverseTime", function() return CCReverseTime:create(nil) end},
    {"Targeted", function() return CCTargetedAction:create(node, nil) end},
    {"Animate", function() return CCAnimate:create(nil) end},
  }
  for _, c in ipairs(cases) do
    local result = "unset"
    local text = said(function() result = c[2]() end)
    T.eq(result, nil, c[1])
    T.eq(text ~= "", true, c[1] .. " says why")
  end
end)

T.case("targeted actions: the forced target, nil, and the freed action's box", function()
  local t = CCTargetedAction:create(nil, CCDelayTime:create(1))
  T.eq(tolua.type(t), "CCTargetedAction")
  local result = "unset"
  has(said(function() result = t:getForcedTarget() end), "(Error): ## getForcedTarget return nil")
  T.eq(result, nil)
  local label = onStage(T.makeLabel())
  t:setForcedTarget(label)
  T.eq(rawequal(t:getForcedTarget(), label), true)
  T.eq(tolua.type(t:getForcedTarget()), "CCLabelTTF")
  -- run from another node, the inner move moves the label
  local mover = CCTargetedAction:create(label, CCMoveBy:create(0.25, ccp(0, 20)))
  local runner = onStage()
  runner:runAction(mover)
  T.stepFrames(20)
  T.near(label:getPositionY(), 20, 1e-3)
  T.eq(runner:getPositionY(), 0)
  T.stepFrames(1)
  T.err(function() mover:getForcedTarget() end, "Attempt to call a cpp-removed object(NULL).")
  runner:removeFromParentAndCleanup(true)
  label:removeFromParentAndCleanup(true)
end)

T.case("a repeat forever is never done", function()
  local node = onStage()
  local forever = CCRepeatForever:create(CCRotateBy:create(0.1, 90))
  node:runAction(forever)
  T.stepFrames(60)
  T.eq(forever:isDone(), false)
  T.eq(node:numberOfRunningActions(), 1)
  node:removeFromParentAndCleanup(true)
  local r = CCRepeat:create(CCDelayTime:create(0.1), 2)
  T.eq(r:isDone(), false)
end)

T.case("reverse of every class", function()
  local p = ccp(10, 20)
  local cfg = ccBezierConfig()
  cfg.endPosition = ccp(8, 4)
  local noReverse = {
    {"CCMoveTo", function() return CCMoveTo:create(1, p) end},
    {"CCRotateTo", function() return CCRotateTo:create(1, 30) end},
    {"CCSkewTo", function() return CCSkewTo:create(1, 1, 2) end},
    {"CCScaleTo", function() return CCScaleTo:create(1, 2) end},
    {"CCFadeTo", function() return CCFadeTo:create(1, 3) end},
    {"CCTintTo", function() return CCTintTo:create(1, 1, 2, 3) end},
    {"CCTargetedAction", function() return CCTargetedAction:create(nil, CCDelayTime:create(1)) end},
  }
  for _, c in ipairs(noReverse) do
    local r = "unset"
    local text = said(function() r = c[2]():reverse() end)
    T.eq(r, nil, c[1])
    has(text, "CCIntervalAction: reverse not implemented.")
  end
  local reversible = {
    -- action, what the reverse's run does to a node at 0,0, the reverse's class
    {"CCJumpTo", function() return CCJumpTo:create(0.25, p, 5, 2) end, function(n) T.near(n:getPositionX(), -10, 1e-3) end},
    -- (a path to a place has its offset once started: unstarted, none)
    {"CCBezierTo", function() return CCBezierTo:create(0.25, cfg) end, function(n) T.eq(n:getPositionX(), 0) end},
    {"CCMoveBy", function() return CCMoveBy:create(0.25, p) end, function(n) T.near(n:getPositionY(), -20, 1e-3) end},
    {"CCRotateBy", function() return CCRotateBy:create(0.25, 30) end, function(n) T.near(n:getRotation(), -30, 1e-3) end},
    {"CCSkewBy", function() return CCSkewBy:create(0.25, 4, 6) end, function(n) T.near(n:getSkewY(), -6, 1e-3) end},
    {"CCScaleBy", function() return CCScaleBy:create(0.25, 2) end, function(n) T.near(n:getScaleX(), 0.5, 1e-4) end},
    {"CCJumpBy", function() return CCJumpBy:create(0.25, p, 5, 1) end, function(n) T.near(n:getPositionX(), -10, 1e-3) end},
    {"CCDelayTime", function() return CCDelayTime:create(0.25) end, function(n) T.eq(n:getPositionX(), 0) end},
    {"CCReverseTime", function() return CCReverseTime:create(CCMoveBy:create(0.25, p)) end,
     function(n) T.near(n:getPositionX(), 10, 1e-3) end},
    {"CCSequence", function() return CCSequence:createWithTwoActions(CCMoveBy:create(0.125, p), CCMoveBy:create(0.125, p)) end,
     function(n) T.near(n:getPositionX(), -20, 1e-3) end, "CCFiniteTimeAction"},
    {"CCSpawn", function() return CCSpawn:createWithTwoActions(CCMoveBy:create(0.25, p), CCRotateBy:create(0.25, 10)) end,
     function(n) T.near(n:getRotation(), -10, 1e-3) end, "CCFiniteTimeAction"},
    {"CCRepeat", function() return CCRepeat:create(CCMoveBy:create(0.125, p), 2) end,
     function(n) T.near(n:getPositionX(), -20, 1e-3) end},
  }
  for _, c in ipairs(reversible) do
    local r = c[2]():reverse()
    -- (a composite made by a script is a finite-time box, whose reverse is too)
    T.eq(tolua.type(r), c[4] or "CCActionInterval", c[1])
    T.near(r:getDuration(), 0.25, 1e-6, c[1])
    local node = runToEnd(r, nil, 20)
    c[3](node)
    node:removeFromParentAndCleanup(true)
  end
  local blink = CCBlink:create(1, 3):reverse()
  T.eq(tolua.type(blink), "CCActionInterval")
  local fade = CCFadeIn:create(1):reverse()
  T.eq(tolua.type(fade), "CCActionInterval")
  T.eq(tolua.type(CCFadeOut:create(1):reverse()), "CCActionInterval")
  T.eq(tolua.type(CCTintBy:create(1, 1, 2, 3):reverse()), "CCActionInterval")
  local forever = CCRepeatForever:create(CCMoveBy:create(1, p)):reverse()
  T.eq(tolua.type(forever), "CCActionInterval")
  T.eq(forever:isDone(), false)
end)

T.case("copies: the same kind of action, one reference", function()
  local makers = {
    CCMoveTo = function() return CCMoveTo:create(0.5, ccp(1, 2)) end,
    CCJumpBy = function() return CCJumpBy:create(0.5, ccp(1, 2), 3, 4) end,
    CCSequence = function() return CCSequence:createWithTwoActions(CCDelayTime:create(0.25), CCDelayTime:create(0.25)) end,
    CCTintBy = function() return CCTintBy:create(0.5, 1, 2, 3) end,
    CCTargetedAction = function() return CCTargetedAction:create(nil, CCDelayTime:create(0.5)) end,
  }
  for name, make in pairs(makers) do
    local copy = make():copyWithZone(nil)
    T.eq(tolua.type(copy), "CCObject", name)
    T.eq(copy:retainCount(), 1, name)
    local action = tolua.cast(copy, "CCActionInterval")
    T.near(action:getDuration(), 0.5, 1e-6, name)
    copy:release()
  end
end)
