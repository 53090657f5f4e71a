local T = KiteTest
-- Objects that nothing holds but their own registrations: a joystick the
-- scheduler and the touch dispatcher hold from its creation, a menu item
-- held by its zoom action, a node held by its actions or timers. Once the
-- frame has drained the autorelease pool, a call that lets go of those
-- registrations drops the last reference inside the call; the call must
-- finish on a live object (the sanitizers watch), and the object goes once
-- it is truly let go of.
local dir = T.dataDir()
T.setBundle(dir)
T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite base loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,16,16 offset=0,0 orig=16,16
sprite thumb loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,8,8 offset=0,0 orig=8,8
]], "ui/stick.csprite")
T.servePack("/ui")
T.writePng("digits.png", 80, 8)
T.stepFrames(1)

T.case("a joystick switched off after the frame outlives the call and can be switched on again", function()
  local stick = CCJoystick:Create(ccp(0, 0), 20, "/ui/stick.csprite", "base", "thumb")
  T.stepFrames(1)
  stick:setActive(false)
  T.eq(stick:isActive(), false)
  stick:setActive(true)
  T.eq(stick:isActive(), true)
  T.stepFrames(2)
  T.eq(tolua.isnull(stick), false, "on again, the scheduler holds it")
  stick:setActive(false)
  T.stepFrames(1)
  T.eq(tolua.isnull(stick), true, "off, nothing holds it after the frame")
end)

local items = {
  {"label", function() return CCMenuItemLabel:create(T.makeLabel()) end},
  {"font", function() return CCMenuItemFont:create("go") end},
  {"atlas font", function() return CCMenuItemAtlasFont:create("12", "digits.png", 8, 8, 48) end},
}
local calls = {
  {"activate", function(item) item:activate() end, true},
  {"unselected", function(item) item:unselected() end, false},
  {"selected again", function(item) item:selected() end, false},
}

for _, it in ipairs(items) do
  for _, call in ipairs(calls) do
    T.case(string.format("a %s item held by its zoom alone survives %s", it[1], call[1]), function()
      local item = it[2]()
      T.eq(tolua.isnull(item), false)
      local taps = 0
      item:registerScriptTapHandler(function() taps = taps + 1 end)
      item:selected()
      T.stepFrames(1)
      call[2](item)
      T.eq(taps, call[3] and 1 or 0)
      if call[3] then
        -- Activating stops the zoom: nothing holds the item any more.
        T.eq(tolua.isnull(item), true)
      else
        -- A new zoom holds it (paused: the item is in no scene) until it
        -- is stopped.
        T.eq(item:numberOfRunningActions(), 1)
        item:stopAllActions()
        T.eq(tolua.isnull(item), true)
      end
    end)
  end
end

-- Each call lets go of what holds the node first, then goes on with it.
local lettings = {
  {"an action", "cleanup", function(node) node:runAction(CCDelayTime:create(100)) end,
   function(node) node:cleanup() end},
  {"a timer", "cleanup", function(node) node:scheduleUpdate() end, function(node) node:cleanup() end},
  {"an action", "setActionManager(nil)", function(node) node:runAction(CCDelayTime:create(100)) end,
   function(node) node:setActionManager(nil) end},
  {"a timer", "setScheduler(nil)", function(node) node:scheduleUpdate() end,
   function(node) node:setScheduler(nil) end},
}

for _, l in ipairs(lettings) do
  T.case(string.format("a node held by %s alone survives %s", l[1], l[2]), function()
    local node = CCNode:create()
    l[3](node)
    T.stepFrames(1)
    T.eq(tolua.isnull(node), false)
    l[4](node)
    T.eq(tolua.isnull(node), true, "nothing holds it after the call")
  end)
end
