-- The eases from scripts: which ease each reverse is (by running it beside
-- an ease made directly of the class it should be), the rates a reverse
-- keeps or inverts, the elastic period's default and its change mid-run,
-- and the inner actions an ease refuses or cannot reverse.
local T = KiteTest

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()

local said, has = T.saidTagged, T.has

local function onStage(node)
  node = node or CCNode:create()
  scene:addChild(node)
  return node
end

local function move() return CCMoveBy:create(1, ccp(100, 0)) end
local function back() return CCMoveBy:create(1, ccp(-100, 0)) end

T.case("every ease and the ease its reverse is", function()
  -- class, its number if any, the class of its reverse and the reverse's number
  local cases = {
    {"CCActionEase", nil, "CCActionEase"},
    {"CCEaseRateAction", 2, "CCEaseRateAction", 0.5},
    {"CCEaseIn", 2, "CCEaseIn", 0.5},
    {"CCEaseOut", 2, "CCEaseOut", 0.5},
    {"CCEaseInOut", 3, "CCEaseInOut", 3},
    {"CCEaseExponentialIn", nil, "CCEaseExponentialOut"},
    {"CCEaseExponentialOut", nil, "CCEaseExponentialIn"},
    {"CCEaseExponentialInOut", nil, "CCEaseExponentialInOut"},
    {"CCEaseSineIn", nil, "CCEaseSineOut"},
    {"CCEaseSineOut", nil, "CCEaseSineIn"},
    {"CCEaseSineInOut", nil, "CCEaseSineInOut"},
    {"CCEaseElasticIn", 0.45, "CCEaseElasticOut", 0.45},
    {"CCEaseElasticOut", 0.45, "CCEaseElasticIn", 0.45},
    {"CCEaseElasticInOut", 0.45, "CCEaseElasticInOut", 0.45},
    {"CCEaseBounce", nil, "CCEaseBounce"},
    {"CCEaseBounceIn", nil, "CCEaseBounceOut"},
    {"CCEaseBounceOut", nil, "CCEaseBounceIn"},
    {"CCEaseBounceInOut", nil, "CCEaseBounceInOut"},
    {"CCEaseBackIn", nil, "CCEaseBackOut"},
    {"CCEaseBackOut", nil, "CCEaseBackIn"},
    {"CCEaseBackInOut", nil, "CCEaseBackInOut"},
  }
  local function make(cls, inner, n)
    if n then return _G[cls]:create(inner, n) end
    return _G[cls]:create(inner)
  end
  local runs = {}
  for _, c in ipairs(cases) do
    local ease = make(c[1], move(), c[2])
    T.eq(tolua.type(ease), c[1])
    T.eq(T.isa(ease, "CCActionEase"), true, c[1])
    local reversed = ease:reverse()
    T.eq(tolua.type(reversed), "CCActionInterval", c[1])
    local r, direct, own = onStage(), onStage(), onStage()
    r:runAction(reversed)
    direct:runAction(make(c[3], back(), c[4]))
    -- the class itself over the reversed move, to show the comparison can fail
    own:runAction(make(c[1], back(), c[2]))
    runs[#runs + 1] = {c, r, direct, own}
  end
  T.stepFrames(19)  -- a start, then 0.3 s
  for _, run in ipairs(runs) do
    local c, r, direct, own = run[1], run[2], run[3], run[4]
    T.eq(r:getPositionX(), direct:getPositionX(), c[1] .. " reverses to " .. c[3])
    -- (a plain rate action runs its inner action as it stands: no rate shows)
    if (c[3] ~= c[1] or c[4] ~= c[2]) and c[1] ~= "CCEaseRateAction" then
      T.eq(r:getPositionX() ~= own:getPositionX(), true, c[1] .. " differs from its own class")
    end
    for _, n in ipairs({r, direct, own}) do n:removeFromParentAndCleanup(true) end
  end
end)

T.case("a rate's reverse: inverted by in and out, kept by in-out", function()
  local cases = {
    -- ease, expected x at 0.5 s of the reverse of the ease over a move of 100
    {"CCEaseIn", -100 * 0.5 ^ 0.5},
    {"CCEaseInOut", -50},
  }
  for _, c in ipairs(cases) do
    local node = onStage()
    node:runAction(_G[c[1]]:create(move(), 2):reverse())
    T.stepFrames(31)
    T.near(node:getPositionX(), c[2], 0.01, c[1])
    node:removeFromParentAndCleanup(true)
  end
  T.near(-100 * 0.5 ^ 0.5, -70.71, 0.01)
end)

T.case("the elastic period: left out, given, nil", function()
  for _, cls in ipairs({"CCEaseElastic", "CCEaseElasticIn", "CCEaseElasticOut", "CCEaseElasticInOut"}) do
    local C = _G[cls]
    T.eq(C:create(move()):getPeriod(), 0.30000001192092896, cls)
    T.eq(C:create(move(), 0.45):getPeriod(), 0.44999998807907104, cls)
    T.argerr(function() return C:create(move(), nil) end, "create", 3, "nil", "number")
  end
end)

T.case("setPeriod changes the next update", function()
  local changed, fromStart, kept = onStage(), onStage(), onStage()
  local ease = CCEaseElasticIn:create(move())
  changed:runAction(ease)
  fromStart:runAction(CCEaseElasticIn:create(move(), 1))
  kept:runAction(CCEaseElasticIn:create(move()))
  T.stepFrames(40)
  ease:setPeriod(1)
  T.stepFrames(1)
  T.eq(changed:getPositionX(), fromStart:getPositionX())
  T.eq(changed:getPositionX() ~= kept:getPositionX(), true)
  for _, n in ipairs({changed, fromStart, kept}) do n:removeFromParentAndCleanup(true) end
end)

T.case("inner actions an ease refuses or cannot reverse", function()
  T.argerr(function() return CCEaseIn:create(CCCallFunc:create(function() end), 2) end, "create", 2,
           "CCCallFunc", "CCActionInterval")
  T.argerr(function() return CCEaseBounceIn:create(CCShow:create()) end, "create", 2, "CCShow",
           "CCActionInterval")
  -- no inner action: a line and nil
  for _, cls in ipairs({"CCActionEase", "CCEaseSineIn", "CCEaseBackOut", "CCEaseElasticOut"}) do
    local made
    local text = said(function() made = _G[cls]:create(nil) end)
    T.eq(made, nil, cls)
    has(text, "(Error): ", cls)
  end
  T.eq(CCEaseIn:create(nil, 2), nil)
  -- a move to a place has no reverse, and so the ease over it has none
  local r
  said(function() r = CCEaseSineIn:create(CCMoveTo:create(1, ccp(5, 5))):reverse() end)
  T.eq(r, nil)
  local text = said(function() r = CCEaseElastic:create(move()):reverse() end)
  T.eq(r, nil)
  has(text, "Override me")
end)

T.case("copies carry the script's reference", function()
  for _, cls in ipairs({"CCActionEase", "CCEaseInOut", "CCEaseElastic", "CCEaseBackInOut"}) do
    local ease = cls == "CCEaseInOut" and CCEaseInOut:create(move(), 2) or _G[cls]:create(move())
    local copy = ease:copyWithZone(nil)
    T.eq(tolua.type(copy), "CCObject", cls)
    T.eq(copy:retainCount(), 1, cls)
    T.near(tolua.cast(copy, "CCActionInterval"):getDuration(), 1, 1e-6, cls)
    copy:release()
  end
end)
