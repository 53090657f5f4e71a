-- The control base from scripts: handlers registered by event bits, called
-- with (event, sender under its own type, point) on injected presses and on
-- events sent without a touch, the dispatch order and its cap, removal by id
-- or by -1, handlers that remove or add during a dispatch, and the ids that
-- live until the last event holding them lets go.
local T = KiteTest
local said, has = T.saidTagged, T.has

T.setBundle(T.dataDir())
T.writePng("bg.png", 12, 12, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff)
T.stepFrames(1)

local freshScene = T.freshScene

-- A 20 x 20 button centred on the world's origin: view pixel (32, 32) is its
-- middle, (10, 10) in its own space.
local function runningButton(scene)
  local bg = CCScale9Sprite:create("bg.png")
  local button = CCControlButton:create(bg)
  button:setPreferredSize(CCSizeMake(20, 20))
  button:setZoomOnTouchDown(false)
  button:setPosition(0, 0)
  scene:addChild(button)
  T.stepFrames(1)
  return button
end

local function press(x, y)
  T.injectTouch(CCTOUCHBEGAN, 1, x or 32, y or 32)
  T.stepFrames(1)
  T.injectTouch(CCTOUCHENDED, 1, x or 32, y or 32)
  T.stepFrames(2)
end

-- A handler that notes (name, event, sender type, x, y) for each call.
local function recorder(calls, name)
  return function(event, sender, point)
    calls[#calls + 1] = string.format("%s %d %s %g,%g", name, event, tolua.type(sender), point.x, point.y)
  end
end

T.case("a press and release inside calls once per registered event bit", function()
  local scene = freshScene()
  local button = runningButton(scene)
  local calls = {}
  local id = button:addTargetWithActionForControlEvents(recorder(calls, "h"),
      CCControlEventTouchDown + CCControlEventTouchUpInside)
  T.eq(type(id), "number")
  press()
  T.same(calls, {"h 1 CCControlButton 10,10", "h 32 CCControlButton 10,10"})
  -- A press beside it reaches nothing.
  press(4, 4)
  T.eq(#calls, 2)
end)

T.case("one dispatch: events ascending, one event's handlers in registration order", function()
  local button = CCControlButton:create()
  local calls = {}
  button:addTargetWithActionForControlEvents(recorder(calls, "v"), CCControlEventValueChanged)
  button:addTargetWithActionForControlEvents(recorder(calls, "a"), CCControlEventTouchDown)
  button:addTargetWithActionForControlEvents(recorder(calls, "b"), CCControlEventTouchDown)
  -- Bits 9 to 11 have no constant and are dispatched all the same.
  button:addTargetWithActionForControlEvents(recorder(calls, "x"), 2048)
  T.sendControlEvents(button, 2048 + CCControlEventValueChanged + CCControlEventTouchDown)
  -- Without a touch the point is (0, 0).
  T.same(calls, {"a 1 CCControlButton 0,0", "b 1 CCControlButton 0,0", "v 256 CCControlButton 0,0",
                 "x 2048 CCControlButton 0,0"})
end)

T.case("at most 128 handlers are called in one dispatch", function()
  local button = CCControlButton:create()
  local n = 0
  for _ = 1, 129 do
    button:addTargetWithActionForControlEvents(function() n = n + 1 end, 512)
  end
  T.sendControlEvents(button, 512)
  T.eq(n, 128)
end)

T.case("no event bit below 4096: a fresh id and nothing registered", function()
  local button = CCControlButton:create()
  local base = T.handlerCount()
  local called = 0
  local last = button:addTargetWithActionForControlEvents(function() end, 1)
  for _, events in ipairs({0, 4096, 8192 + 4096}) do
    local id = button:addTargetWithActionForControlEvents(function() called = called + 1 end, events)
    T.eq(id > last, true, "a fresh id for " .. events)
    last = id
  end
  T.eq(T.handlerCount(), base + 1, "only the one with a bit stays")
  T.sendControlEvents(button, 4096 + 8192)
  T.eq(called, 0)
end)

T.case("removal by id, by -1, and from an event the id lacks", function()
  local button = CCControlButton:create()
  local calls = {}
  local base = T.handlerCount()
  local down = button:addTargetWithActionForControlEvents(recorder(calls, "d"), CCControlEventTouchDown)
  for i = 1, 3 do
    button:addTargetWithActionForControlEvents(recorder(calls, "v" .. i), CCControlEventValueChanged)
  end
  T.eq(T.handlerCount(), base + 4)
  -- An event the id was never registered for changes nothing.
  button:removeTargetWithActionForControlEvents(down, CCControlEventTouchUpInside)
  T.eq(T.handlerCount(), base + 4)
  -- -1 empties the value-changed list, whatever the ids.
  button:removeTargetWithActionForControlEvents(-1, CCControlEventValueChanged)
  T.eq(T.handlerCount(), base + 1)
  T.sendControlEvents(button, CCControlEventValueChanged + CCControlEventTouchDown)
  T.same(calls, {"d 1 CCControlButton 0,0"})
  button:removeTargetWithActionForControlEvents(down, CCControlEventTouchDown)
  T.eq(T.handlerCount(), base)
  T.sendControlEvents(button, CCControlEventTouchDown)
  T.eq(#calls, 1)
end)

T.case("an id removed for one of its events still serves the others", function()
  local button = CCControlButton:create()
  local base = T.handlerCount()
  local calls = {}
  local id = button:addTargetWithActionForControlEvents(recorder(calls, "h"),
      CCControlEventTouchDown + CCControlEventTouchUpInside)
  button:removeTargetWithActionForControlEvents(id, CCControlEventTouchDown)
  local log = said(function()
    T.sendControlEvents(button, CCControlEventTouchDown + CCControlEventTouchUpInside)
  end)
  T.same(calls, {"h 32 CCControlButton 0,0"})
  T.eq(log:find("does not reference a Lua function", 1, true), nil, log)
  T.eq(T.handlerCount(), base + 1, "the function is still held")
  button:removeTargetWithActionForControlEvents(id, CCControlEventTouchUpInside)
  T.eq(T.handlerCount(), base, "gone with its last event")
end)

T.case("handlers that remove and add during a dispatch", function()
  local button = CCControlButton:create()
  local base = T.handlerCount()
  local calls = {}
  local selfId, otherId
  selfId = button:addTargetWithActionForControlEvents(function()
    calls[#calls + 1] = "self"
    button:removeTargetWithActionForControlEvents(selfId, CCControlEventTouchDown)
    button:removeTargetWithActionForControlEvents(otherId, CCControlEventTouchDown)
    button:addTargetWithActionForControlEvents(function() calls[#calls + 1] = "late" end, CCControlEventTouchDown)
  end, CCControlEventTouchDown)
  otherId = button:addTargetWithActionForControlEvents(function() calls[#calls + 1] = "other" end,
      CCControlEventTouchDown)
  T.sendControlEvents(button, CCControlEventTouchDown)
  -- Both collected before the first call: the removed one still runs; the
  -- added one waits for the next dispatch.
  T.same(calls, {"self", "other"})
  T.eq(T.handlerCount(), base + 1, "the removed ones are let go after the dispatch")
  T.sendControlEvents(button, CCControlEventTouchDown)
  T.same(calls, {"self", "other", "late"})
end)

T.case("a handler that takes its button out of the scene", function()
  local scene = freshScene()
  local button = runningButton(scene)
  local calls = {}
  button:addTargetWithActionForControlEvents(function(event, sender)
    calls[#calls + 1] = event
    sender:removeFromParentAndCleanup(true)
  end, CCControlEventTouchDown + CCControlEventTouchUpInside)
  button = nil
  T.fullGC()
  press()
  T.stepFrames(1)
  T.fullGC()
  T.eq(calls[1], 1)
  -- Gone from the scene, the button hears no more.
  press()
  T.eq(calls[1], 1)
  T.eq(scene:getChildrenCount(), 0)
end)

T.case("a handler's error is reported and the control carries on", function()
  local button = CCControlButton:create()
  local after = 0
  button:addTargetWithActionForControlEvents(function() error("boom in handler") end, CCControlEventTouchDown)
  button:addTargetWithActionForControlEvents(function() after = after + 1 end, CCControlEventTouchDown)
  local log = said(function() T.sendControlEvents(button, CCControlEventTouchDown) end)
  has(log, "boom in handler")
  T.eq(after, 1)
end)

T.case("argument errors", function()
  local button = CCControlButton:create()
  T.argerr(function() button:addTargetWithActionForControlEvents(42, 1) end,
           "addTargetWithActionForControlEvents", 2, "number", "[not function]")
  -- Both read the touch: nil is refused, not measured.
  T.raises(function() button:getTouchLocation(nil) end, "error in function 'getTouchLocation'.")
  T.raises(function() button:isTouchInside(nil) end, "error in function 'isTouchInside'.")
  local touch = T.makeTouch()
  T.eq(tolua.type(button:getTouchLocation(touch)), "CCPoint")
  T.eq(button:isTouchInside(touch), false, "no parent, not inside")
end)

T.case("the base's values", function()
  local control = CCControl:create()
  T.eq(tolua.type(control), "CCControl")
  for _, case in ipairs({{300, 44}, {255, 255}, {-1, 255}, {0, 0}}) do
    control:setOpacity(case[1])
    T.eq(control:getOpacity(), case[2], "opacity " .. case[1])
  end
  local c = control:getColor()
  T.eq(tolua.type(c), "ccColor3B")
  c.r, c.g, c.b = 1, 2, 3
  control:setColor(c)
  local back = control:getColor()
  T.same({back.r, back.g, back.b}, {1, 2, 3})
  control:setSelected(true)
  T.eq(control:isSelected(), true)
  T.eq(control:hasVisibleParents(), true)
end)

T.case("nothing a case made outlives it", function()
  -- What earlier cases left to the next frames goes first.
  CCDirector:sharedDirector():replaceScene(CCScene:create())
  T.stepFrames(3)
  T.fullGC()
  T.stepFrames(1)
  T.noLeaks(function()
    local button = CCControlButton:create()
    local id = button:addTargetWithActionForControlEvents(function() end, 1 + 32 + 256)
    button:addTargetWithActionForControlEvents(function() end, 0)
    button:removeTargetWithActionForControlEvents(id, 1)
    T.sendControlEvents(button, 1 + 32 + 256)
    local c = button:getTitleColorForState(CCControlStateNormal)
    button:setColor(c)
  end)
end)
