local T = KiteTest
-- Handlers that re-enter the engine call that runs them, as careless game
-- code does: a setter of their own control (whose value-changed event comes
-- back at once, changed value or not), their own menu item, the state they
-- are entering, the notification they observe, the timer quest running
-- them. Each level nests one more engine call into Lua on the native stack;
-- unbounded, that overflows the stack. The engine refuses the call past its
-- bound as a Lua error, reported as any script error, and from then on
-- refuses every call nested in the same outermost one, silently, until that
-- one returns: a handler that re-enters twice per run (a clamp in two
-- lines, switches turning each other off) would otherwise go down again
-- from every level below the bound, 2^bound runs. So the handler runs
-- exactly `bound` times, one error is said, and the object still works.
-- Each case runs twice, so a nesting count or a refusal left over from the
-- first run would show in the second.
T.setBundle(T.dataDir())
T.writePng("bar.png", 16, 8, 0x808080ff, 0x808080ff, 0x808080ff, 0x808080ff)
T.writePng("fill.png", 16, 8, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff)
T.writePng("knob.png", 8, 8, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff)
T.stepFrames(1)

local bound = 200
local refusal = "script calls nested too deep"
local director = CCDirector:sharedDirector()

local function sprite() return CCSprite:create("knob.png") end

-- Each case makes its object and a handler that calls `ran()` and re-enters;
-- it answers the call that starts the first level and a check of the
-- object once every level has returned.
local cases = {
  {"a slider's handler snapping its value", function(ran)
    local s = CCControlSlider:create("bar.png", "fill.png", "knob.png")
    s:setMaximumValue(10)
    s:addTargetWithActionForControlEvents(function()
      ran()
      s:setValue(math.floor(s:getValue() + 0.5))
    end, CCControlEventValueChanged)
    return function() s:setValue(2.4) end, function() T.eq(s:getValue(), 2) end
  end},
  {"a switch's handler keeping it off", function(ran)
    local s = CCControlSwitch:create(sprite(), sprite(), sprite(), sprite())
    s:addTargetWithActionForControlEvents(function()
      ran()
      s:setOn(false)
    end, CCControlEventValueChanged)
    return function() s:setOn(true) end, function() T.eq(s:isOn(), false) end
  end},
  {"a stepper's handler clamping its value", function(ran)
    local c = CCControlStepper:create(sprite(), sprite())
    c:setMaximumValue(10)
    c:addTargetWithActionForControlEvents(function()
      ran()
      c:setValue(math.min(c:getValue(), 5))
    end, CCControlEventValueChanged)
    return function() c:setValue(8) end, function() T.eq(c:getValue(), 5) end
  end},
  {"a stepper's handler clamping its value in two lines", function(ran)
    local c = CCControlStepper:create(sprite(), sprite())
    c:setMaximumValue(10)
    c:addTargetWithActionForControlEvents(function()
      ran()
      c:setValue(math.min(c:getValue(), 5))
      c:setValue(math.max(c:getValue(), 1))
    end, CCControlEventValueChanged)
    return function() c:setValue(8) end, function() T.eq(c:getValue(), 5) end
  end},
  {"three switches whose handlers switch the other two off", function(ran)
    local switches = {}
    for i = 1, 3 do switches[i] = CCControlSwitch:create(sprite(), sprite(), sprite(), sprite()) end
    for i, s in ipairs(switches) do
      s:addTargetWithActionForControlEvents(function()
        ran()
        for j, other in ipairs(switches) do
          if j ~= i then other:setOn(false) end
        end
      end, CCControlEventValueChanged)
    end
    return function() switches[1]:setOn(true) end, function()
      for i, s in ipairs(switches) do T.eq(s:isOn(), false, "switch " .. i) end
    end
  end},
  {"a menu item activated from its own tap handler", function(ran)
    local item = CCMenuItemFont:create("go")
    item:registerScriptTapHandler(function()
      ran()
      item:activate()
    end)
    return function() item:activate() end, function() T.eq(item:isSelected(), false) end
  end},
  {"ChangeStateForce into the re-enterable state being entered", function(ran)
    local m = GameStateMachine:new_local()
    m:CreateSink("main")
    m:CreateNormalState("a", "main")
    local r = m:CreateNormalState("r", "main")
    r:SetStateCanReEnter(true)
    r:SetCallbackAsMultiFuctions(function()
      ran()
      m:ChangeStateForce("r")
    end, nil, nil)
    return function() m:ChangeStateForce("r") end, function()
      T.eq((m:GetSinkRunState("main")), "r")
      T.eq(m:ChangeStateForce("a"), true)
      T.eq((m:GetSinkRunState("main")), "a")
      -- The handlers hold the machine through the function registry.
      m:delete()
    end
  end},
  {"ChangeState into the re-enterable state being entered", function(ran)
    local m = GameStateMachine:new_local()
    m:CreateSink("main")
    local r = m:CreateNormalState("r", "main")
    r:SetStateCanReEnter(true)
    r:SetCallbackAsTable({StateEnter = function()
      ran()
      m:ChangeState("r")
    end})
    return function() m:ChangeState("r") end, function()
      T.eq(m:IsInState("r"), true)
      m:delete()
    end
  end},
  {"an enter handler adding a node that enters the same way", function(ran)
    local scene = director:getRunningScene()
    local first = CCNode:create()
    local function enter(node)
      node:registerScriptHandler(function(event)
        if event.name ~= "enter" then return end
        ran()
        local child = CCNode:create()
        enter(child)
        node:addChild(child, 0, 1)
      end)
    end
    enter(first)
    return function() scene:addChild(first) end, function()
      local depth, node = 0, first
      while node:getChildByTag(1) do
        depth = depth + 1
        node = node:getChildByTag(1)
      end
      -- The last node was added, but its handler was refused.
      T.eq(depth, bound)
      T.eq(node:isRunning(), true)
      scene:removeChild(first, true)
    end
  end},
  {"a notification observer posting its own name, then removing itself", function(ran)
    local nc = CCNotificationCenter:sharedNotificationCenter()
    local handlers = T.handlerCount()
    nc:registerScriptObserver(function(name)
      ran()
      nc:postNotification(name)
      nc:unregisterScriptObserver()
    end)
    return function() nc:postNotification("again") end, function()
      T.eq(T.handlerCount(), handlers)
      nc:postNotification("again")
    end
  end},
  {"a timer quest's handler adding a quest due now and updating inside", function(ran)
    local q = TimerQuest:new_local()
    local function handler()
      ran()
      q:AddDelayQuest(handler, 0)
      q:Update(1, 0)
    end
    q:AddDelayQuest(handler, 1)
    return function() q:Update(1, 0) end, function()
      -- Every quest added has run: nothing is left for later.
      local late = 0
      q:AddDelayQuest(function() late = late + 1 end, 0)
      q:Update(5, 0)
      T.eq(late, 1)
    end
  end},
}

-- Past this many runs `ran` raises at once and re-enters no more, so a
-- bound that cuts only the call at itself fails the count quickly rather
-- than running its 2^bound handlers.
local runaway = 4 * bound

for _, c in ipairs(cases) do
  T.case(c[1] .. ": refused past the bound with one error, and the object works on", function()
    for round = 1, 2 do
      T.stepFrames(1)
      local runs = 0
      local start, check = c[2](function()
        runs = runs + 1
        if runs > runaway then error("runaway re-entry", 0) end
      end)
      local text = T.said(start)
      T.eq(runs, bound, "handler runs, round " .. round)
      local _, refusals = text:gsub(refusal, "")
      T.eq(refusals, 1, "refusals said in: " .. text)
      check()
    end
  end)
end

T.case("a script's __G__TRACKBACK__ receives the refusal in place of the log", function()
  local s = CCControlSlider:create("bar.png", "fill.png", "knob.png")
  local runs = 0
  s:addTargetWithActionForControlEvents(function()
    runs = runs + 1
    s:setValue(1)
  end, CCControlEventValueChanged)
  local handled = {}
  rawset(_G, "__G__TRACKBACK__", function(message) handled[#handled + 1] = message end)
  local text = T.said(function() s:setValue(1) end)
  rawset(_G, "__G__TRACKBACK__", nil)
  T.eq(runs, bound)
  T.eq(#handled, 1)
  T.has(handled[1], refusal)
  T.eq(text:find(refusal, 1, true), nil, "the engine's own report: " .. text)
end)
