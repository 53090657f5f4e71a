-- CCScheduler's script entries and CCTimer, stepped frame by frame.
local T = KiteTest

local scheduler = CCNode:create():getScheduler()

local function run(interval, paused, frames)
  local calls = {}
  local id = scheduler:scheduleScriptFunc(function(dt) calls[#calls + 1] = dt end, interval, paused)
  T.stepFrames(frames)
  scheduler:unscheduleScriptEntry(id)
  return id, calls
end

T.case("entries call their function by interval, never while paused", function()
  local id, calls = run(0, false, 5)
  T.eq(id, 1, "the first entry id of a fresh runner")
  T.eq(#calls, 4, "calls over five frames: the second to the fifth")
  for _, dt in ipairs(calls) do T.eq(dt >= 0, true) end
  local _, paused = run(0, true, 5)
  T.eq(#paused, 0)
  local id2, after = run(0, false, 0)
  T.eq(id2 > id, true)
  T.stepFrames(3)
  T.eq(#after, 0, "no call after unscheduleScriptEntry")
end)

T.case("time scale and timers", function()
  local old = scheduler:getTimeScale()
  scheduler:setTimeScale(2)
  T.eq(scheduler:getTimeScale(), 2)
  scheduler:setTimeScale(old)
  local fired = 0
  local timer = CCTimer:timerWithScriptHandler(function() fired = fired + 1 end, 0.5)
  T.eq(tolua.type(timer), "CCTimer")
  T.eq(timer:getInterval(), 0.5)
  timer:setInterval(1)
  T.eq(timer:getInterval(), 1)
  local ok = pcall(function() scheduler:scheduleScriptFunc(nil, 0, false) end)
  T.eq(ok, false)
  ok = pcall(function() CCTimer:timerWithScriptHandler(nil, 1) end)
  T.eq(ok, false)
end)

T.case("an entry that unschedules itself inside its own call", function()
  local calls, id = 0, nil
  id = scheduler:scheduleScriptFunc(function()
    calls = calls + 1
    scheduler:unscheduleScriptEntry(id)
  end, 0, false)
  T.stepFrames(4)
  T.eq(calls, 1)
end)

T.case("the time scale multiplies the frame's dt and shortens intervals", function()
  local old = scheduler:getTimeScale()
  scheduler:setTimeScale(2)
  local dts = {}
  local id = scheduler:scheduleScriptFunc(function(dt) dts[#dts + 1] = dt end, 0, false)
  T.stepFrames(4, 0.1)
  scheduler:unscheduleScriptEntry(id)
  T.eq(#dts, 3)
  for i = 2, #dts do T.near(dts[i], 0.2, 1e-3, "dt of call " .. i) end
  -- an interval of 1 s at time scale 2 fires after about half a second
  local firedAt
  local elapsed = 0
  id = scheduler:scheduleScriptFunc(function() firedAt = firedAt or elapsed end, 1, false)
  for _ = 1, 12 do
    T.stepFrames(1, 0.1)
    elapsed = elapsed + 0.1
  end
  scheduler:unscheduleScriptEntry(id)
  scheduler:setTimeScale(old)
  T.eq(firedAt ~= nil, true, "fired")
  T.near(firedAt, 0.5, 0.15, "seconds until the first call")
end)

T.case("entry ids share one counter with the layers' handler entries", function()
  local first = scheduler:scheduleScriptFunc(function() end, 1, true)
  local layer = CCLayer:create()
  layer:registerScriptKeypadHandler(function() end)
  layer:registerScriptTouchHandler(function() end)
  local next = scheduler:scheduleScriptFunc(function() end, 1, true)
  T.eq(next, first + 3)
  scheduler:unscheduleScriptEntry(first)
  scheduler:unscheduleScriptEntry(next)
end)
