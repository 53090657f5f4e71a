-- The value-animation package from scripts: animations whose values reach
-- Lua handlers frame by frame, key frames saved and reused, the shared
-- records of the value's views, and an agent that has no module.
local T = KiteTest

local module = GameAnimationModule:Create()

-- An agent bound to the module; delete it when the case is done.
local function agent()
  local a = AnimCoreSAgent:New()
  a:Init(module)
  return a
end

-- One frame of 1/60 s on the engine clock, then the module's update.
local function frames(n)
  for _ = 1, n do
    T.stepFrames(1, 1 / 60)
    module:ManualUpdate()
  end
end

T.case("one module, made once", function()
  T.eq(GameAnimationModule:Instance(), module)
  T.eq(GameAnimationModule:Create(), module)
end)

T.case("a fast animation from 0 to 10 over a second moves linearly, ends at 10 and is gone", function()
  T.noLeaks(function()
    local a = agent()
    local trace = {}
    T.eq(a:CreateFastAnimNoOther(function(v) trace[#trace + 1] = v:GetAsNumeric() end, 0, 10, 1), true)
    frames(70)
    T.eq(trace[#trace], 10, "the last value")
    for i = 2, #trace do
      T.eq(trace[i] >= trace[i - 1], true, "rising at " .. i)
      -- Linear: each step adds a frame's share of the way (the module's
      -- timer counts whole milliseconds: 16 or 17 of them).
      if trace[i] < 10 and i > 2 then T.near(trace[i] - trace[i - 1], 0.165, 0.0051, "step " .. i) end
    end
    local count = #trace
    frames(5)
    T.eq(#trace, count, "nothing more once it ended")
    a:delete()
  end)
end)

T.case("the end handler runs once, right after the last value", function()
  T.noLeaks(function()
    local a = agent()
    local events = {}
    T.eq(a:CreateFastAnimThreeOther(function(v) events[#events + 1] = v:GetAsNumeric() end, 0, 1, 0.25, false,
                                    false, function() events[#events + 1] = "end" end), true)
    frames(30)
    T.eq(events[#events], "end")
    T.eq(events[#events - 1], 1)
    local ends = 0
    for _, e in ipairs(events) do ends = ends + (e == "end" and 1 or 0) end
    T.eq(ends, 1)
    a:delete()
  end)
end)

T.case("a stored value reads the latest delivery", function()
  T.noLeaks(function()
    local a = agent()
    local kept, last
    T.eq(a:CreateFastAnimNoOther(function(v) kept = kept or v; last = v:GetAsNumeric() end, 0, 10, 1), true)
    frames(10)
    T.eq(kept:GetAsNumeric(), last)
    frames(70)
    kept = nil
    a:delete()
  end)
end)

T.case("key frames: three numbers equal an empty set with two frames added", function()
  T.noLeaks(function()
    local a = agent()
    local made = KeyFrameSet:new()
    made:AddTimeValue(0, 0)
    made:AddTimeValue(2, 1)
    local traces = {{}, {}}
    for i, set in ipairs({KeyFrameSet:new(0, 1, 2), made}) do
      T.eq(a:CreateKeyAnim(function(v) table.insert(traces[i], v:GetAsNumeric()) end, set, false, false,
                           function() end), true)
    end
    frames(130)
    T.same(traces[1], traces[2], "the two sets")
    T.eq(traces[1][#traces[1]], 1)
    a:delete()
  end)
end)

T.case("saved key frames: a name once, a missing name refused with its name back", function()
  T.noLeaks(function()
    local a = agent()
    local set = KeyFrameSet:new(0, 5, 1)
    local ok, name = a:SaveKeyFrame("fade", set, false, false)
    T.eq(ok, true)
    T.eq(name, "fade")
    T.eq((a:SaveKeyFrame("fade", set, false, false)), false)
    local got = {}
    T.eq((a:CreateKeyAnimFromSave(function(v) got[#got + 1] = v:GetAsNumeric() end, "fade", function() end)), true)
    local none, missing = a:CreateKeyAnimFromSave(function() end, "none", function() end)
    T.eq(none, false)
    T.eq(missing, "none")
    frames(70)
    T.eq(got[#got], 5)
    a:delete()
  end)
end)

T.case("the views share one record each", function()
  T.noLeaks(function()
    local a = agent()
    local first, second
    local from, to = FrameParam:new(), FrameParam:new()
    to.val_0, to.val_1, to.val_2 = 1, 2, 3
    T.eq(a:CreateFastAnimNoOther(function(v)
      first = v:GetAsVector3()
      v:Set(0, 7)
      second = v:GetAsVector3()
      T.eq(v:Get(4), 0)
      T.eq(v:Get(-1), 0)
    end, from, to, 0.5), true)
    frames(2)
    T.eq(rawequal(first, second), true)
    T.eq(second.x, 7)
    frames(40)
    a:delete()
  end)
end)

T.case("an agent without a module refuses and lets its handlers go", function()
  T.noLeaks(function()
    local a = AnimCoreSAgent:New()
    local before = T.handlerCount()
    T.eq(a:CreateFastAnimNoOther(function() end, 0, 1, 1), false)
    T.eq(T.handlerCount(), before)
    a:delete()
    T.raises(function() a:delete() end, "delete")
  end)
end)
