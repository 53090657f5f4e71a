-- The transition classes through their bindings: every create answers its
-- class (and a CCScene for the director), the optional orientation and
-- colour with their defaults, the page turn's grid action, a fade run by the
-- director to its end with touches back on, a transition never run giving
-- touches back once freed, and the argument errors.
local T = KiteTest
local director = CCDirector:sharedDirector()
local touches = director:getTouchDispatcher()

-- Lua's references hold their transitions (and so touches) until collected.
local function settle()
  collectgarbage("collect")
  T.stepFrames(1)
end

local function argerr(fn, member)
  local ok, message = pcall(fn)
  T.eq(ok, false, member)
  T.eq(tostring(message):find("error in function '" .. member .. "'", 1, true) ~= nil, true,
       tostring(message))
end

local plain = {
  "CCTransitionScene", "CCTransitionRotoZoom", "CCTransitionJumpZoom", "CCTransitionMoveInL",
  "CCTransitionMoveInR", "CCTransitionMoveInT", "CCTransitionMoveInB", "CCTransitionSlideInL",
  "CCTransitionSlideInR", "CCTransitionSlideInB", "CCTransitionSlideInT", "CCTransitionShrinkGrow",
  "CCTransitionFlipX", "CCTransitionFlipY", "CCTransitionFlipAngular", "CCTransitionZoomFlipX",
  "CCTransitionZoomFlipY", "CCTransitionZoomFlipAngular", "CCTransitionFade", "CCTransitionCrossFade",
  "CCTransitionTurnOffTiles", "CCTransitionSplitCols", "CCTransitionSplitRows", "CCTransitionFadeTR",
  "CCTransitionFadeBL", "CCTransitionFadeUp", "CCTransitionFadeDown", "CCTransitionProgress",
  "CCTransitionProgressRadialCCW", "CCTransitionProgressRadialCW", "CCTransitionProgressHorizontal",
  "CCTransitionProgressVertical", "CCTransitionProgressInOut", "CCTransitionProgressOutIn",
}

-- Before any frame: no scene runs, so each transition leads from a new
-- empty scene.
T.case("every create answers its class", function()
  for _, name in ipairs(plain) do
    local t = _G[name]:create(0.5, CCScene:create())
    T.eq(tolua.type(t), name, name)
  end
  T.eq(tolua.type(CCTransitionSceneOriented:create(0.5, CCScene:create(), kCCTransitionOrientationUpOver)),
       "CCTransitionSceneOriented")
  T.eq(tolua.type(CCTransitionPageTurn:create(0.5, CCScene:create(), false)), "CCTransitionPageTurn")
  for _, name in ipairs({"CCTransitionFlipX", "CCTransitionFlipY", "CCTransitionZoomFlipAngular"}) do
    T.eq(tolua.type(_G[name]:create(0.5, CCScene:create(), 1.7)), name, name .. " with an orientation")
  end
  T.eq(tolua.type(CCTransitionFade:create(0.5, CCScene:create(), ccc3(10, 20, 30))), "CCTransitionFade")
  settle()
end)

T.case("the page turn's grid action is an interval", function()
  local t = CCTransitionPageTurn:create(0.5, CCScene:create(), true)
  T.eq(tolua.type(t:actionWithSize(ccg(4, 3))), "CCActionInterval")
  argerr(function() return t:actionWithSize(nil) end, "actionWithSize")
  T.selferr(function() return CCTransitionPageTurn.actionWithSize(nil, ccg(4, 3)) end, "actionWithSize")
  argerr(function() return CCTransitionPageTurn.actionWithSize(CCNode:create(), ccg(4, 3)) end, "actionWithSize")
  settle()
end)

T.case("a transition never run holds touches until it is freed", function()
  T.eq(touches:isDispatchEvents(), true)
  CCTransitionCrossFade:create(0.5, CCScene:create())
  T.eq(touches:isDispatchEvents(), false, "off from creation")
  settle()
  T.eq(touches:isDispatchEvents(), true, "on again once freed")
end)

T.case("a fade run by the director ends with its scene and touches on", function()
  director:runWithScene(CCScene:create())
  T.stepFrames(1)
  local s = CCScene:create()
  local t = CCTransitionFade:create(0.5, s)
  director:replaceScene(t)
  T.stepFrames(1)
  T.eq(addr(director:getRunningScene()), addr(t))
  -- The tag 0xFADEFADE as the engine's int holds it.
  local layer = tolua.cast(t:getChildByTag(0xFADEFADE - 2 ^ 32), "CCLayerColor")
  local c = layer:getColor()
  T.eq(c.r + c.g + c.b, 0, "through black")
  T.eq(touches:isDispatchEvents(), false)
  T.stepFrames(40, 1 / 60)
  T.eq(addr(director:getRunningScene()), addr(s))
  T.eq(touches:isDispatchEvents(), true)
end)

T.case("argument errors", function()
  local s = CCScene:create()
  argerr(function() return CCTransitionPageTurn:create(0.5, s) end, "create")
  argerr(function() return CCTransitionSceneOriented:create(0.5, s) end, "create")
  argerr(function() return CCTransitionFade:create(0.5, s, nil) end, "create")
  argerr(function() return CCTransitionFlipX:create(0.5, s, 1, 2) end, "create")
  argerr(function() return CCTransitionCrossFade:create(0.5, s, 1) end, "create")
  argerr(function() return CCTransitionProgressInOut:create(0.5, 3) end, "create")
  argerr(function() return CCTransitionFadeTR:create(nil, s) end, "create")
  settle()
end)

T.case("a nil or running scene is refused with a log line, no crash", function()
  T.eq(CCTransitionFade:create(0.5, nil), nil)
  T.eq(CCTransitionFlipX:create(0.5, director:getRunningScene()), nil)
  settle()
  T.eq(touches:isDispatchEvents(), true)
end)
