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

-- The first case that moves the clock: the module's timer counts whole
-- milliseconds, so the values depend on where the engine clock stands within
-- its millisecond, and here it still stands where the run began.
T.case("the trace of 0 to 10 over a second; the end handler once, right after the last value", function()
  T.noLeaks(function()
    local a = agent()
    local before = T.handlerCount()
    local frame = 0
    local trace, three = {"frame component0"}, {}
    local function line(v) return string.format("%d %.4f", frame, v:GetAsNumeric()) end
    T.eq(a:CreateFastAnimNoOther(function(v) trace[#trace + 1] = line(v) end, 0, 10, 1), true)
    T.eq(a:CreateFastAnimThreeOther(function(v) three[#three + 1] = line(v) end, 0, 10, 1, false, false,
                                    function() three[#three + 1] = "end " .. frame end), true)
    for f = 1, 70 do
      frame = f
      frames(1)
    end
    T.matchText("anim_fast_linear.txt", table.concat(trace, "\n") .. "\n")
    local last = trace[#trace]
    T.eq(last:match(" (%S+)$"), "10.0000", "the last value")
    -- The other form saw the same values, then its end handler in the frame
    -- of the last one.
    local expected = {unpack(trace, 2)}
    expected[#expected + 1] = "end " .. last:match("^%d+")
    T.same(three, expected, "ThreeOther")
    -- Both animations are gone, and their handlers with them.
    T.eq(T.handlerCount(), before)
    local count = #trace + #three
    frames(5)
    T.eq(#trace + #three, count, "nothing more once they ended")
    a:delete()
  end)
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

-- What one value handler does to the value it is given; each row reads
-- the four components after its step.
T.case("components: setters keep what they do not name; records of the Kite package are refused", function()
  T.noLeaks(function()
    local a = agent()
    local rows, errors = {}, {}
    local function components(v) return string.format("%g %g %g %g", v:Get(0), v:Get(1), v:Get(2), v:Get(3)) end
    local steps = {
      {"as delivered", function() end, "1 2 3 4"},
      {"Set(4) and Set(-1) change nothing", function(v) v:Set(4, 99); v:Set(-1, 99) end, "1 2 3 4"},
      {"SetAsNumeric sets component 0 only", function(v) v:SetAsNumeric(5) end, "5 2 3 4"},
      {"Set(3)", function(v) v:Set(3, -1) end, "5 2 3 -1"},
      {"SetAsVector2 takes the shared point record back", function(v)
         local p = v:GetAsVector2()
         v:Set(0, 0); v:Set(1, 0)
         v:SetAsVector2(p)
       end, "5 2 3 -1"},
      {"SetAsQuaternion takes a quaternion", function(v) v:SetAsQuaternion(T.makeQuat(1, 1, 1, 1)) end, "1 1 1 1"},
      {"SetAsVector3 takes the shared record", function(v)
         local r = v:GetAsVector3()
         r.z = 9
         v:SetAsVector3(r)
       end, "1 1 9 1"},
    }
    local refused = {
      {"SetAsVector2", function(v) v:SetAsVector2(ccp(1, 2)) end},
      {"SetAsColor", function(v) v:SetAsColor(ccc4f(1, 0, 0, 1)) end},
      {"SetAsVector3", function(v) v:SetAsVector3(nil) end},
      {"SetAsQuaternion", function(v) v:SetAsQuaternion(T.makeVec2(1, 1)) end},
    }
    local from = FrameParam:new()
    from.val_0, from.val_1, from.val_2, from.val_3 = 1, 2, 3, 4
    T.eq(a:CreateFastAnimNoOther(function(v)
      if #rows > 0 then return end
      for _, step in ipairs(steps) do
        step[2](v)
        rows[#rows + 1] = components(v)
      end
      for _, r in ipairs(refused) do
        local ok, message = pcall(r[2], v)
        errors[#errors + 1] = ok and (r[1] .. " accepted") or T.strip(message)
      end
    end, from, from, 0.1), true)
    frames(10)
    for i, step in ipairs(steps) do T.eq(rows[i], step[3], step[1]) end
    for i, r in ipairs(refused) do
      T.has(errors[i], "error in function '" .. r[1] .. "'", r[1])
      T.has(errors[i], "argument #2", r[1])
    end
    a:delete()
  end)
end)

T.case("handlers that start animations, and one that raises", function()
  T.noLeaks(function()
    local a = agent()
    local journal = {}
    local function note(what) journal[#journal + 1] = what end
    -- From a value handler the module refuses; from an end handler it takes
    -- the new animation, which runs from the next update.
    T.eq(a:CreateFastAnimThreeOther(function()
      if #journal == 0 then note("nested in value: " .. tostring(a:CreateFastAnimNoOther(function() end, 0, 1, 1))) end
    end, 0, 1, 0.05, false, false, function()
      note("nested in end: " .. tostring(a:CreateFastAnimNoOther(function() note("second runs") end, 0, 1, 0.01)))
    end), true)
    frames(6)
    T.same(journal, {"nested in value: false", "nested in end: true", "second runs"})
    -- A looping animation runs until its value handler raises: that ends it,
    -- without the end handler, and the error is reported under the
    -- handler's debug name.
    local calls, ended = 0, false
    local said = T.said(function()
      T.eq(a:CreateFastAnimThreeOther(function()
        calls = calls + 1
        if calls == 3 then error("enough") end
      end, 0, 1, 0.05, true, false, function() ended = true end), true)
      frames(10)
    end)
    T.eq(calls, 3)
    T.eq(ended, false)
    T.has(said, "enough")
    T.has(said, "11windowTopSetterCreator")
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
