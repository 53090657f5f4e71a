-- Timer quests from scripts: when each kind runs, what ends a quest, ids,
-- cancels from a handler, deletes from inside Update, and the adders'
-- handlers when self is missing.
local T = KiteTest

-- Runs `updates` (times given to Update in turn) and gives, per quest made
-- by `add`, the times at which it ran.
local function runs(add, updates, result)
  local q = TimerQuest:new_local()
  local now = 0
  local at = {}
  local function handler() at[#at + 1] = now; return result end
  add(q, handler)
  for _, t in ipairs(updates) do
    now = t
    q:Update(t, 0)
  end
  return table.concat(at, " ")
end

T.case("when each kind of quest runs", function()
  local cases = {
    {"delay 2 from 0", function(q, h) q:AddDelayQuest(h, 2) end, {1, 1.9, 2, 3, 50}, "2"},
    {"delay 2 after Update(10)", function(q, h) q:Update(10, 0); q:AddDelayQuest(h, 2) end, {11, 11.99, 12.5, 13}, "12.5"},
    {"period 1 for 3", function(q, h) q:AddPeriodQuest(h, 1, 3) end, {0.5, 1, 2, 3, 4, 5}, "1 2 3"},
    {"period catching up one run an Update", function(q, h) q:AddPeriodQuest(h, 1, 3) end, {10, 11, 12, 13}, "10 11 12"},
    {"times 0 runs once", function(q, h) q:AddRunTimesQuest(h, 1, 0) end, {1, 2, 3}, "1"},
    {"times 3", function(q, h) q:AddRunTimesQuest(h, 1, 3) end, {1, 2, 3, 4, 5}, "1 2 3"},
    {"times 3.9 is 3", function(q, h) q:AddRunTimesQuest(h, 1, 3.9) end, {1, 2, 3, 4, 5}, "1 2 3"},
    {"times -1 runs on", function(q, h) q:AddRunTimesQuest(h, 1, -1) end, {1, 2, 3, 4, 5}, "1 2 3 4 5"},
  }
  for _, c in ipairs(cases) do
    T.noLeaks(function() T.eq(runs(c[2], c[3]), c[4], c[1]) end, c[1])
  end
end)

T.case("what a handler returns: true or a whole part other than 0 ends the quest", function()
  local cases = {
    {true, "1"}, {1, "1"}, {-2.5, "1"}, {0.5, "1 2 3"}, {0, "1 2 3"}, {false, "1 2 3"}, {nil, "1 2 3"},
    {"yes", "1 2 3"},
  }
  for _, c in ipairs(cases) do
    T.noLeaks(function()
      T.eq(runs(function(q, h) q:AddRunTimesQuest(h, 1, -1) end, {1, 2, 3}, c[1]), c[2], tostring(c[1]))
    end)
  end
end)

T.case("ids rise from 1 and keep rising after Stop", function()
  T.noLeaks(function()
    local q = TimerQuest()
    local f = function() end
    T.eq(q:AddDelayQuest(f, 1), 1)
    T.eq(q:AddPeriodQuest(f, 1, 5), 2)
    q:Stop()
    T.eq(q:AddRunTimesQuest(f, 1, 2), 3)
    q:CancelQuest(3)
    q:CancelQuest(-1)
    q:CancelQuest(99)
  end)
end)

T.case("a cancel from an earlier handler of the same Update", function()
  T.noLeaks(function()
    local q = TimerQuest:new_local()
    local ran = {}
    local second
    q:AddDelayQuest(function() ran[#ran + 1] = "first"; q:CancelQuest(second) end, 1)
    second = q:AddDelayQuest(function() ran[#ran + 1] = "second" end, 1)
    q:Update(1, 0)
    q:Update(2, 0)
    T.eq(table.concat(ran, " "), "first")
  end)
end)

T.case("a quest added or rescheduled in an Update waits for a later one", function()
  T.noLeaks(function()
    local q = TimerQuest:new_local()
    local n = 0
    q:AddDelayQuest(function() q:AddDelayQuest(function() n = n + 1 end, 0) end, 1)
    q:Update(1, 0)
    T.eq(n, 0)
    q:Update(1, 0)
    T.eq(n, 1)
  end)
end)

T.case("delete from inside its own Update, and delete against the collector", function()
  T.noLeaks(function()
    local q = TimerQuest:new()
    local after = false
    q:AddDelayQuest(function() q:delete() end, 1)
    q:AddDelayQuest(function() after = true end, 1)
    q:Update(1, 0)
    T.eq(after, false)
    T.selferr(function() q:delete() end, "delete")
    T.selferr(function() q:Update(2, 0) end, "Update")
  end, "deleted in Update")
  T.noLeaks(function()
    local q = TimerQuest:new_local()
    q:AddPeriodQuest(function() end, 1, -1)
    q:delete()
    T.selferr(function() q:delete() end, "delete")
    TimerQuest():AddDelayQuest(function() end, 5)
  end, "deleted, then collected")
end)

T.case("the adders let the handler go when self is nil, and refuse nil handlers", function()
  local before = T.handlerCount()
  local f = function() end
  T.selferr(function() TimerQuest.AddDelayQuest(nil, f, 1) end, "AddDelayQuest")
  T.selferr(function() TimerQuest.AddPeriodQuest(nil, f, 1, 2) end, "AddPeriodQuest")
  T.selferr(function() TimerQuest.AddRunTimesQuest(nil, f, 1, 2) end, "AddRunTimesQuest")
  T.eq(T.handlerCount(), before)
  local q = TimerQuest:new_local()
  for _, call in ipairs({
    function() q:AddDelayQuest(nil, 1) end,
    function() q:AddDelayQuest(f) end,
    function() q:AddPeriodQuest(f, 1) end,
    function() q:AddRunTimesQuest(f, 1, 2, 3) end,
    function() q:AddRunTimesQuest(f, "x", 2) end,
  }) do
    local ok = pcall(call)
    T.eq(ok, false)
  end
  T.eq(T.handlerCount(), before)
end)
