-- The game state machine from scripts: the events its changes raise for
-- function and table handlers, the name forms and their names handed back,
-- ids and flags as numbers arrive, and handlers that destroy what called them.
local T = KiteTest

local function errorOf(fn)
  local ok, message = pcall(fn)
  T.eq(ok, false, "an error")
  return T.strip(message)
end

local function has(text, part)
  T.eq(text:find(part, 1, true) ~= nil, true, part .. " in: " .. text)
end

-- A journal of (event, state) pairs the handlers write.
local journal
local function rec(event)
  return function(name, dt)
    journal[#journal + 1] = event .. ":" .. name
  end
end

-- Two ways to hand a state its handlers.
local modes = {
  functions = function(state)
    state:SetCallbackAsMultiFuctions(rec("enter"), rec("update"), rec("exit"))
  end,
  table = function(state)
    state:SetCallbackAsTable({StateEnter = rec("enter"), StateUpdate = rec("update"), StateQuit = rec("exit")})
  end,
}

-- One machine: sink "main" with a, b, re-enterable r, compose c holding
-- sub states c1 and c2.
local function build(mode)
  local m = GameStateMachine:new_local()
  T.eq(m:CreateSink("main"), true)
  local states = {}
  for _, name in ipairs({"a", "b", "r"}) do states[name] = m:CreateNormalState(name, "main") end
  states.c = m:CreateComposeState("c", "main")
  states.c1 = m:CreateSubState("c1", "main", "c")
  states.c2 = m:CreateSubState("c2", "main", "c")
  states.r:SetStateCanReEnter(true)
  for _, s in pairs(states) do modes[mode](s) end
  return m, states
end

local script = {
  {"a normal change", function(m) m:ChangeStateForce("a"); m:ChangeStateForce("b") end,
   {"enter:a", "exit:a", "enter:b"}},
  {"an update runs the running state", function(m) m:ChangeStateForce("a"); m:Update(0.5) end,
   {"enter:a", "update:a"}},
  {"into a sub state: the compose state first", function(m) m:ChangeStateForce("a"); m:ChangeStateForce("c1"); m:Update(1) end,
   {"enter:a", "exit:a", "enter:c", "enter:c1", "update:c", "update:c1"}},
  {"between sub states the compose state stays", function(m) m:ChangeStateForce("c1"); m:ChangeStateForce("c2") end,
   {"enter:c", "enter:c1", "exit:c1", "enter:c2"}},
  {"out of a compose state: the sub state first", function(m) m:ChangeStateForce("c1"); m:ChangeStateForce("a") end,
   {"enter:c", "enter:c1", "exit:c1", "exit:c", "enter:a"}},
  {"re-entry leaves and enters", function(m) m:ChangeStateForce("r"); m:ChangeStateForce("r") end,
   {"enter:r", "exit:r", "enter:r"}},
  {"no re-entry without the flag", function(m) m:ChangeStateForce("a"); T.eq(m:ChangeStateForce("a"), false) end,
   {"enter:a"}},
  {"SinkToNullState leaves", function(m)
     m:ChangeStateForce("a")
     T.eq(select("#", m:SinkToNullState("main")), 1)
     T.eq(m:GetSinkRunState("main"), "")
   end, {"enter:a", "exit:a"}},
  {"DestroyState of the running state leaves it", function(m) m:ChangeStateForce("a"); m:DestroyState("a") end,
   {"enter:a", "exit:a"}},
}

T.case("events of changes, updates and destructions, for function and table handlers", function()
  for mode in pairs(modes) do
    for _, c in ipairs(script) do
      T.noLeaks(function()
        local m = build(mode)
        journal = {}
        c[2](m)
        T.eq(table.concat(journal, " "), table.concat(c[3], " "), mode .. ": " .. c[1])
      end, mode .. ": " .. c[1])
    end
  end
end)

T.case("inside enter and exit handlers the old state still runs", function()
  T.noLeaks(function()
    local m = GameStateMachine:new_local()
    m:CreateSink("main")
    local a, b = m:CreateNormalState("a", "main"), m:CreateNormalState("b", "main")
    local seen = {}
    local function look(event)
      return function(name)
        seen[#seen + 1] = string.format("%s:%s run=%s inA=%s inB=%s", event, name,
                                        (m:GetSinkRunState("main")), tostring((m:IsInState("a"))),
                                        tostring((m:IsInState("b"))))
      end
    end
    a:SetCallbackAsMultiFuctions(nil, nil, look("exit"))
    b:SetCallbackAsMultiFuctions(look("enter"), nil, nil)
    m:ChangeStateForce("a")
    m:ChangeStateForce("b")
    T.eq(table.concat(seen, "|"), "exit:a run=a inA=true inB=false|enter:b run=a inA=true inB=false")
    T.eq((m:GetSinkRunState("main")), "b")
    -- The handlers hold the machine through the function registry: only a
    -- delete breaks that circle.
    m:delete()
  end)
end)

T.case("name forms: numbers and nil are names, and the names come back", function()
  T.noLeaks(function()
    local m = GameStateMachine:new_local()
    local r = {m:CreateSink("main")}
    T.eq(r[1], true); T.eq(r[2], "main")
    -- Ids 0 to 5 by the lowest free id: id 5 exists, named "s5", not "5".
    local s5
    for i = 0, 5 do s5 = m:CreateNormalState("s" .. i, "main") end
    T.eq(s5:GetId(), 5)
    r = {m:ChangeState(5)}
    T.eq(#r, 2); T.eq(r[1], false); T.eq(r[2], "5")
    r = {m:ChangeState(nil)}
    T.eq(r[1], false); T.eq(r[2], "")
    r = {m:FindState("missing")}
    T.eq(select("#", m:FindState("missing")), 2); T.eq(r[1], nil); T.eq(r[2], "missing")
    r = {m:GetStateIdFromName("missing")}
    T.eq(r[1], 65535); T.eq(r[2], "missing")
    r = {m:GetSinkRunState("missing")}
    T.eq(r[1], ""); T.eq(r[2], "missing")
    T.eq(select("#", m:ChangeStateForce("missing")), 1)
    T.eq(select("#", m:CreateSubState("a", "s", "p")), 4)
    r = {m:CreateSubState("a", "s", "p")}
    T.eq(r[1], nil); T.eq(r[2], "a"); T.eq(r[3], "s"); T.eq(r[4], "p")
    m:CreateComposeState("p", "main")
    r = {m:CreateSubState("a", "main", "p")}
    T.eq(r[1]:GetName(), "a"); T.eq(r[1]:GetComposeType(), SCT_SUB)
    T.eq(r[2] .. r[3] .. r[4], "amainp")
    T.eq(select("#", m:DestroyState("a")), 1)
    -- Numbers stay names everywhere: sink "0" and state "5" are new names.
    T.eq(m:CreateSink(0), true, "sink named 0")
    T.eq(m:CreateNormalState(5, 0):GetName(), "5")
    T.eq(m:GetSinkIdFromName(0), 1)
    T.eq(m:ChangeStateForce(5), true)
    T.eq(m:IsInState("5"), true)
    T.eq(m:IsInState("s5"), false)
    -- Only a value no text stands for reaches the id form, which raises.
    for _, bad in ipairs({{}, true, print}) do
      has(errorOf(function() return m:ChangeState(bad) end), "error in function 'ChangeState'")
      has(errorOf(function() return m:FindState(bad) end), "error in function 'FindState'")
    end
  end)
end)

T.case("ids are cut to 16 bits and action flags held to 32", function()
  T.noLeaks(function()
    local m = GameStateMachine:new_local()
    m:CreateSink("main")
    local a, b = m:CreateNormalState("a", "main"), m:CreateNormalState("b", "main")
    T.eq(b:CanChangeFromState(a:GetId()), false)
    a:AddOutStateId(65536 + b:GetId())
    T.eq(b:CanChangeFromState(a:GetId()), true)
    a:RemoveOutStateId(b:GetId() + 0.9)
    T.eq(b:CanChangeFromState(a:GetId()), false)
    T.eq(a:AddOutStateName("b"), "b")
    T.eq(b:CanChangeFromState(65536 + a:GetId()), true)
    T.eq(m:FindState(-1), nil)
    T.eq(m:GetCurActionFlag(), 4294967295)
    T.eq(a:GetActionFlag(), 4294967295)
    a:SetActionFlag(0)
    a:SetSingleActionFlag(4)
    T.eq(a:GetActionFlag(), 4)
    a:SetActionFlag(7)
    a:SetSingleActionFlag(4, false)
    T.eq(a:GetActionFlag(), 3)
    for _, c in ipairs({{-5, 0}, {1e12, 4294967295}, {3.9, 3}}) do
      a:SetActionFlag(c[1])
      T.eq(a:GetActionFlag(), c[2], tostring(c[1]))
    end
  end)
end)

T.case("handlers: three positions each nil or a function; a table replaces them", function()
  T.noLeaks(function()
    local m = GameStateMachine:new_local()
    m:CreateSink("main")
    local a = m:CreateNormalState("a", "main")
    local before = T.handlerCount()
    has(errorOf(function() a:SetCallbackAsMultiFuctions(rec("enter")) end),
        "error in function 'SetCallbackAsMultiFuctions'")
    has(errorOf(function() a:SetCallbackAsMultiFuctions(rec("enter"), nil, nil, nil) end), "argument #5")
    has(errorOf(function() a:SetCallbackAsMultiFuctions(1, nil, nil) end), "argument #2")
    has(errorOf(function() a:SetCallbackAsTable(5) end), "'table' expected")
    has(errorOf(function() a:SetCallbackAsTable(nil) end), "error in function 'SetCallbackAsTable'")
    T.eq(T.handlerCount(), before)
    a:SetCallbackAsMultiFuctions(rec("enter"), nil, nil)
    T.eq(T.handlerCount(), before + 1)
    journal = {}
    m:ChangeStateForce("a"); m:Update(1); m:SinkToNullState("main")
    T.eq(table.concat(journal, " "), "enter:a")
    a:SetCallbackAsMultiFuctions(rec("enter"), rec("update"), rec("exit"))
    T.eq(T.handlerCount(), before + 3)
    local tables = T.tableHandlerCount()
    a:SetCallbackAsTable({})
    T.eq(T.handlerCount(), before)
    T.eq(T.tableHandlerCount(), tables + 1)
  end)
end)

T.case("a table member reached only through __index is not called, and the line says so", function()
  T.noLeaks(function()
    local m = GameStateMachine:new_local()
    m:CreateSink("main")
    local a = m:CreateNormalState("a", "main")
    local called = false
    local receiver
    a:SetCallbackAsTable(setmetatable({StateQuit = function(...) receiver = {...} end},
                                      {__index = {StateEnter = function() called = true end}}))
    T.logTagged(true)
    m:ChangeStateForce("a")
    local lines = table.concat(T.logTagged(true), "\n")
    T.eq(called, false)
    has(lines, "VCallFunctionInStackTop Failed! Stack top is not function! name is Sys:GameStateEnter")
    m:SinkToNullState("main")
    -- Called without the table: the name comes first.
    T.eq(#receiver, 1); T.eq(receiver[1], "a")
  end)
end)

T.case("handlers that destroy their own state or machine", function()
  T.noLeaks(function()
    local m = GameStateMachine:new_local()
    m:CreateSink("main")
    local a = m:CreateNormalState("a", "main")
    m:CreateNormalState("b", "main")
    a:SetCallbackAsMultiFuctions(nil, nil, function() m:DestroyState("a") end)
    T.eq(m:ChangeStateForce("a"), true)
    T.eq(m:ChangeStateForce("b"), true)
    T.eq(IsCCObjValid(a), false)
    has(errorOf(function() return a:GetName() end), "cpp-removed object")
    T.eq((m:GetSinkRunState("main")), "b")
    m:delete()
  end, "DestroyState from its own exit handler")
  T.noLeaks(function()
    local m = GameStateMachine:new()
    m:CreateSink("main")
    local a = m:CreateNormalState("a", "main")
    local after = false
    a:SetCallbackAsMultiFuctions(function() m:delete() end, function() after = true end, nil)
    m:ChangeStateForce("a")
    T.eq(IsCCObjValid(a), false)
    T.selferr(function() m:delete() end, "delete")
    T.selferr(function() m:Update(1) end, "Update")
    T.eq(after, false)
  end, "delete of the machine from an enter handler")
end)

T.case("delete and collection free a machine once, without exit handlers", function()
  local exits = 0
  local function machineWithRunningState(make)
    local m = make()
    m:CreateSink("main")
    m:CreateNormalState("a", "main"):SetCallbackAsMultiFuctions(nil, nil, function() exits = exits + 1 end)
    m:ChangeStateForce("a")
    return m
  end
  T.noLeaks(function()
    machineWithRunningState(function() return GameStateMachine:new_local() end)
    machineWithRunningState(function() return GameStateMachine() end)
  end, "collected")
  T.noLeaks(function()
    local m = machineWithRunningState(function() return GameStateMachine:new_local() end)
    m:delete()
    T.selferr(function() m:delete() end, "delete")
    m = machineWithRunningState(function() return GameStateMachine:new() end)
    m:delete()
  end, "deleted, then collected")
  T.eq(exits, 0)
end)

T.case("IsCCObjValid reads the box", function()
  local m = GameStateMachine:new_local()
  m:CreateSink("main")
  local a = m:CreateNormalState("a", "main")
  T.eq(IsCCObjValid(nil), false)
  T.eq(IsCCObjValid(a), true)
  m:DestroyState("a")
  T.eq(IsCCObjValid(a), false)
  has(errorOf(function() return IsCCObjValid(5) end), "error in function 'IsCCObjValid'")
  has(errorOf(function() return IsCCObjValid(m) end), "'CCObject' expected")
end)
