-- The engine's view-mode actions, the hit-effect action and the csprite
-- animate from scripts. The animate's handlers are checked through a
-- journal: the end handler fires once, the newest one only; the load pair
-- fires one of its two and then both go; a missing package or a nil name
-- ends as a failed load. Every handler case runs inside KiteTest.noLeaks.
local T = KiteTest

-- Two frames of different places in one texture; "idle" repeats every
-- 0.2 s, "still" shows its first frame for 100 s.
T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite idle loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,8,8 offset=0,0 orig=8,8
frame tex=0 px=8,8,8,8 offset=0,0 orig=8,8
sprite still loop=0 delay=100000 sort=0,0
frame tex=0 px=0,0,8,8 offset=0,0 orig=8,8
frame tex=0 px=8,8,8,8 offset=0,0 orig=8,8
]], "res/fx.csprite")
T.servePack("/res")

T.stepFrames(1)
local stage = CCDirector:sharedDirector():getRunningScene()

local function sprite()
  local s = CCSprite:create()
  stage:addChild(s)
  return s
end

local function journal()
  local lines = {}
  return lines, function(name)
    return function(...)
      local parts = {name}
      for _, v in ipairs({...}) do parts[#parts + 1] = type(v) == "userdata" and tolua.type(v) or tostring(v) end
      lines[#lines + 1] = table.concat(parts, " ")
    end
  end
end

T.case("view-mode actions: created on a node, tuned, never done by themselves", function()
  local s = sprite()
  local stroke = CCActionStroke:create(s)
  T.eq(tolua.type(stroke), "CCActionStroke")
  stroke:setStrokeWidth(2)
  stroke:setStrokeColor(ccc4(255, 0, 0, 255))
  stroke:setStrokeZOrder(-1)
  T.eq(stroke:isDone(), false)
  local highlight = CCActionHighlight:create(s)
  T.eq(tolua.type(highlight), "CCActionHighlight")
  highlight:setHighlightColor(ccc4(255, 255, 255, 128))
  highlight:setHighlightZOrder(1)
  T.eq(highlight:isDone(), false)
  local trail = CCActionTrail:create(s)
  T.eq(tolua.type(trail), "CCActionTrail")
  trail:SetColor(ccc4f(1, 1, 1, 1))
  trail:SetAlpha(0.5)
  trail:SetTrailNumber(3)
  trail:SetTrailInterval(0.05)
  trail:SetTrailZOrder(-2)
  s:runAction(stroke)
  s:runAction(highlight)
  s:runAction(trail)
  T.stepFrames(3)
  T.eq(stroke:isDone(), false)
  trail:NotifyEndTrail()
  T.stepFrames(2)
  s:stopAllActions()
  -- A copy comes back as an object of the base class; the copy is the
  -- caller's to release.
  local copy = CCActionStroke:create(s):copyWithZone(nil)
  T.eq(tolua.type(copy), "CCObject")
  copy:release()
  s:removeFromParentAndCleanup(true)
  T.eq(CCActionBlackWhite:create(CCNode:create()), nil)
  T.eq(CCActionBlackWhite:create(nil), nil)
end)

T.case("a trail of 4294967295 after-images is refused; its sprites are made at once", function()
  local trail = CCActionTrail:create(sprite())
  for _, n in ipairs({4294967295, 257}) do
    T.has(T.said(function() trail:SetTrailNumber(n) end), "after-images refused", tostring(n))
  end
  T.eq(T.said(function() trail:SetTrailNumber(256) end), "")
  trail:SetTrailNumber(-5)
end)

T.case("colours are values and may not be nil", function()
  local stroke = CCActionStroke:create(sprite())
  T.argerr(function() stroke:setStrokeColor(nil) end, "setStrokeColor", 2, "nil", "value")
  T.argerr(function() CCActionTrail:create(CCNode:create()):SetColor(nil) end, "SetColor", 2, "nil", "value")
  T.argerr(function() CCActionHighlight:create(nil):setHighlightColor(ccc3(1, 2, 3)) end,
           "setHighlightColor", 2, "ccColor3B", "const ccColor4B")
end)

T.case("the hit effect keeps 64 key frames: the 65th changes nothing", function()
  -- Frames from `far` on are 100 to the right; near the end the last
  -- segment holds the last frame kept. The 64th far off shows that the probe
  -- sees it; a far 65th, kept, would show the same.
  local function xNearEnd(count, far)
    local s = sprite()
    s:retain()
    s:setPosition(10, 0)
    local hit = CCAttackEffectAction:create(1)
    T.eq(tolua.type(hit), "CCAttackEffectAction")
    for i = 1, count do hit:addFrameValue(i, i >= far and 100 or 0, 0, 100, 100) end
    s:runAction(hit)
    T.stepFrames(1, 0)
    T.stepFrames(1, 0.99)
    local x = s:getPositionX()
    s:stopAllActions()
    s:removeFromParentAndCleanup(true)
    s:release()
    return x
  end
  T.eq(xNearEnd(64, 64), 110)
  T.eq(xNearEnd(64, 65), 10)
  T.eq(xNearEnd(65, 65), 10)
  T.eq(xNearEnd(66, 65), 10)
end)

T.case("setAnimEndFunc: only the newest handler, once, on a looping animate", function()
  T.noLeaks(function()
    local lines, rec = journal()
    local s = sprite()
    local anim = CCResSpriteAnimate:create("res/fx.csprite", "idle")
    T.eq(tolua.type(anim), "CCResSpriteAnimate")
    local handlers = T.handlerCount()
    anim:setAnimEndFunc(rec("f"))
    anim:setAnimEndFunc(rec("g"))
    T.eq(T.handlerCount(), handlers + 1, "the first handler went when the second came")
    s:runAction(anim)
    T.stepUntil(function() return #lines > 0 end)
    T.stepFrames(40)
    T.same(lines, {"g idle"})
    s:stopAllActions()
    s:removeFromParentAndCleanup(true)
  end)
end)

T.case("RegisterLuaCallBackFunc: the loaded handler with the action, once", function()
  T.noLeaks(function()
    local lines, rec = journal()
    local s = sprite()
    local anim = CCResSpriteAnimate:create("res/fx.csprite", "idle")
    anim:RegisterLuaCallBackFunc(rec("stale a"), rec("stale b"))
    anim:RegisterLuaCallBackFunc(rec("loaded"), rec("failed"))
    s:runAction(anim)
    T.stepUntil(function() return #lines > 0 end)
    T.stepFrames(5)
    T.same(lines, {"loaded CCResSpriteAnimate"})
    s:stopAllActions()
    s:removeFromParentAndCleanup(true)
  end)
end)

T.case("a missing package, a nil path or a nil name: the failure handler with the target", function()
  local cases = {
    {path = "res/missing.csprite", name = "idle"},
    {path = nil, name = "idle", says = "res_name"},
    {path = "res/fx.csprite", name = nil, says = "anim_name"},
  }
  for _, c in ipairs(cases) do
    T.noLeaks(function()
      local lines, rec = journal()
      local s = sprite()
      local anim
      local said = T.said(function() anim = CCResSpriteAnimate:create(c.path, c.name) end)
      if c.says then T.has(said, c.says) end
      T.eq(tolua.type(anim), "CCResSpriteAnimate")
      local target
      anim:RegisterLuaCallBackFunc(rec("loaded"), function(node)
        target = node
        lines[#lines + 1] = "failed " .. tostring(T.isa(node, "CCNode"))
      end)
      s:runAction(anim)
      T.stepUntil(function() return #lines > 0 end)
      T.stepFrames(3)
      T.same(lines, {"failed true"}, tostring(c.path) .. " " .. tostring(c.name))
      T.eq(addr(target), addr(s))
      target = nil
      s:stopAllActions()
      s:removeFromParentAndCleanup(true)
    end, tostring(c.path))
  end
end)

T.case("custom frames: setCurFrameByIndex shows the frame only when asked for", function()
  local function rectX(custom)
    local s = sprite()
    local anim = CCResSpriteAnimate:create("res/fx.csprite", "still", custom)
    s:runAction(anim)
    T.stepUntil(function() return s:getTexture() ~= nil end)
    anim:setCurFrameByIndex(1)
    T.stepFrames(2)
    local x = s:getTextureRect().origin.x
    s:stopAllActions()
    s:removeFromParentAndCleanup(true)
    return x
  end
  T.eq(rectX(false), 0, "without custom frames the call changes nothing")
  T.eq(rectX(true), 8)
end)

T.case("TimeOut ends the animate at its next step", function()
  local s = sprite()
  local anim = CCResSpriteAnimate:create("res/fx.csprite", "idle")
  s:runAction(anim)
  T.stepFrames(2)
  T.eq(anim:isDone(), false)
  anim:TimeOut()
  T.stepFrames(1)
  T.eq(tolua.isnull(anim) or anim:isDone(), true)
  s:removeFromParentAndCleanup(true)
end)

T.case("an empty name on a .csprite path is the whole package, not a missing animation", function()
  -- A missing animation ends the action once its package is in; the whole
  -- package ("default") keeps it running.
  local function doneAfterLoad(name)
    local s = sprite()
    local anim = CCResSpriteAnimate:create("res/fx.csprite", name)
    anim:retain()
    s:runAction(anim)
    T.stepFrames(30)
    local done = anim:isDone()
    s:stopAllActions()
    s:removeFromParentAndCleanup(true)
    anim:release()
    return done
  end
  T.eq(doneAfterLoad("nope"), true)
  T.eq(doneAfterLoad(""), false)
end)

T.case("setMainSpriteDelayReleaseTime takes a number, nil or nothing", function()
  local anim = CCResSpriteAnimate:create("res/fx.csprite", "idle")
  anim:setMainSpriteDelayReleaseTime(500)
  anim:setMainSpriteDelayReleaseTime(nil)
  anim:setMainSpriteDelayReleaseTime()
  T.argerr(function() anim:setMainSpriteDelayReleaseTime("soon") end, "setMainSpriteDelayReleaseTime", 2,
           "string", "number")
  T.argerr(function() anim:setMainSpriteDelayReleaseTime(1, 2) end, "setMainSpriteDelayReleaseTime", 3,
           "number", "[no object]")
  T.selferr(function() CCResSpriteAnimate.setMainSpriteDelayReleaseTime(T.freedBox("CCResSpriteAnimate")) end,
            "setMainSpriteDelayReleaseTime")
end)

T.case("handler rows: nil refused, errors under the engine's names", function()
  local anim = CCResSpriteAnimate:create("res/fx.csprite", "idle")
  local handlers = T.handlerCount()
  T.argerr(function() anim:setAnimEndFunc(nil) end, "setAnimEndFuncId", 2, "nil", "value")
  T.argerr(function() anim:setAnimEndFunc(1) end, "setAnimEndFuncId", 2, "number", "[not function]")
  T.selferr(function() CCResSpriteAnimate.setAnimEndFunc(T.freedBox("CCResSpriteAnimate"), function() end) end,
            "setAnimEndFuncId")
  T.argerr(function() anim:RegisterLuaCallBackFunc(function() end, nil) end, "RegisterLuaCallBackFunc", 3, "nil",
           "value")
  T.eq(T.handlerCount(), handlers + 1, "only the id taken before the self error")
end)
