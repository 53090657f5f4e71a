-- The slider, the stepper and the switch from scripts: values narrowed to
-- float on the slider and kept whole on the stepper, the value-changed
-- event sent from inside the setters (so handlers nest in the caller's
-- call), the overload chains of create and setOn, the sprites the slider
-- hands out under their own classes, and touches that must be given.
local T = KiteTest

T.setBundle(T.dataDir())
T.writePng("bar.png", 16, 8, 0x808080ff, 0x808080ff, 0x808080ff, 0x808080ff)
T.writePng("fill.png", 16, 8, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff)
T.writePng("knob.png", 8, 8, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff)
T.stepFrames(1)

local function sprite() return CCSprite:create("knob.png") end
local function slider() return CCControlSlider:create("bar.png", "fill.png", "knob.png") end
local function switch() return CCControlSwitch:create(sprite(), sprite(), sprite(), sprite()) end
local function stepper() return CCControlStepper:create(sprite(), sprite()) end

-- A value-changed handler that writes (name, event, sender type, point)
-- into the journal.
local function note(journal, name)
  return function(event, sender, point)
    journal[#journal + 1] = string.format("%s %d %s %g,%g", name, event, tolua.type(sender), point.x, point.y)
  end
end

T.case("the slider keeps floats, the stepper keeps doubles", function()
  T.noLeaks(function()
    local s = slider()
    s:setValue(0.1)
    T.eq(s:getValue(), 0.10000000149011612)
    s:setMaximumAllowedValue(0.3)
    T.eq(s:getMaximumAllowedValue(), 0.30000001192092896)
    local st = stepper()
    st:setMaximumValue(10)
    for _, v in ipairs({0.1, 1 / 3, 9.999999999}) do
      st:setValue(v)
      T.eq(st:getValue(), v, "stepper " .. v)
    end
    st:setValueWithSendingEvent(0.7, false)
    T.eq(st:getValue(), 0.7)
    -- Not a number: the slider falls to its minimum, the stepper keeps its value.
    s:setValue(0 / 0)
    T.eq(s:getValue(), 0)
    st:setValue(0 / 0)
    T.eq(st:getValue(), 0.7)
  end)
end)

T.case("setters send value-changed with no touch before they return", function()
  T.noLeaks(function()
    local cases = {
      {"slider", slider, function(c) c:setValue(0.5) end},
      {"stepper", stepper, function(c) c:setValue(3) end},
      {"stepper, event asked for", stepper, function(c) c:setValueWithSendingEvent(2, true) end},
      {"switch, one flag", switch, function(c) c:setOn(true) end},
      {"switch, animated", switch, function(c) c:setOn(false, true) end},
    }
    for _, case in ipairs(cases) do
      local control = case[2]()
      local journal = {}
      control:addTargetWithActionForControlEvents(note(journal, "h"), CCControlEventValueChanged)
      case[3](control)
      journal[#journal + 1] = "returned"
      T.same(journal, {"h 256 " .. tolua.type(control) .. " 0,0", "returned"}, case[1])
    end
    -- No event asked for: nothing is called.
    local st = stepper()
    local journal = {}
    st:addTargetWithActionForControlEvents(note(journal, "h"), CCControlEventValueChanged)
    st:setValueWithSendingEvent(4, false)
    T.eq(#journal, 0)
  end)
end)

T.case("a handler that sets a second slider: the calls nest in order", function()
  T.noLeaks(function()
    local a, b = slider(), slider()
    local journal = {}
    a:addTargetWithActionForControlEvents(function()
      journal[#journal + 1] = "a in"
      b:setValue(a:getValue() / 2)
      journal[#journal + 1] = "a out"
    end, CCControlEventValueChanged)
    b:addTargetWithActionForControlEvents(function(_, sender)
      journal[#journal + 1] = string.format("b %g", sender:getValue())
    end, CCControlEventValueChanged)
    a:setValue(0.5)
    T.same(journal, {"a in", "b 0.25", "a out"})
    T.eq(b:getValue(), 0.25)
  end)
end)

T.case("create: the form the arguments select", function()
  T.noLeaks(function()
    local nine = function() return CCScale9Sprite:create("bar.png") end
    local fromSprites = CCControlSlider:create(nine(), nine(), sprite())
    T.eq(tolua.type(fromSprites), "CCControlSlider")
    T.eq(tolua.type(slider()), "CCControlSlider")
    T.raises(function() CCControlSlider:create("bar.png", "fill.png") end, "error in function 'create'.")
    T.raises(function() CCControlSlider:create(sprite(), nine(), sprite()) end, "error in function 'create'.")

    local label = function() return T.makeLabel() end
    T.eq(tolua.type(switch()), "CCControlSwitch")
    local labelled = CCControlSwitch:create(sprite(), sprite(), sprite(), sprite(), label(), label())
    T.eq(tolua.type(labelled), "CCControlSwitch")
    T.raises(function() CCControlSwitch:create(sprite(), sprite(), sprite(), sprite(), label()) end,
             "error in function 'create'.")
    T.raises(function() CCControlSwitch:create(sprite(), sprite(), sprite()) end, "error in function 'create'.")

    local s = switch()
    s:setOn(true)
    T.eq(s:isOn(), true)
    s:setOn(false, true)
    T.eq(s:isOn(), false)
    T.raises(function() s:setOn(true, true, true) end, "error in function 'setOn'.")
    T.raises(function() s:setOn("on") end, "error in function 'setOn'.")
  end)
end)

T.case("the slider's sprites under their own classes", function()
  T.noLeaks(function()
    local s = slider()
    T.eq(tolua.type(s:getThumbSprite()), "CCSprite")
    local progress, back = s:getProgressSprite(), s:getBackgroundSprite()
    T.eq(tolua.type(progress), "CCScale9Sprite")
    T.eq(tolua.type(back), "CCScale9Sprite")
    progress:setPreferredSize(CCSizeMake(40, 6))
    local size = s:getProgressSprite():getPreferredSize()
    T.same({size.width, size.height}, {40, 6})
  end)
end)

T.case("touches must be given: nil is the argument error", function()
  T.noLeaks(function()
    local s, sw = slider(), switch()
    T.argerr(function() s:isTouchInside(nil) end, "isTouchInside", 2, "nil", "value")
    T.argerr(function() s:locationFromTouch(nil) end, "locationFromTouch", 2, "nil", "value")
    T.argerr(function() sw:locationFromTouch(nil) end, "locationFromTouch", 2, "nil", "value")
    local touch = T.makeTouch()
    T.eq(type(s:isTouchInside(touch)), "boolean")
    T.eq(tolua.type(s:locationFromTouch(touch)), "CCPoint")
    T.eq(tolua.type(sw:locationFromTouch(touch)), "CCPoint")
  end)
end)
