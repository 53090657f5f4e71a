-- The user-default store and the notification centre's script observer.
local T = KiteTest

local function readFile(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local text = f:read("*a")
  f:close()
  return text
end

T.case("stored forms and what each getter makes of them", function()
  local ud = CCUserDefault:sharedUserDefault()
  ud:setDoubleForKey("d", 0.1234567)
  ud:setFloatForKey("f", 0.1234567)
  ud:setIntegerForKey("i", 3.9)
  ud:setIntegerForKey("n", -3.9)
  ud:setBoolForKey("b", true)
  ud:setBoolForKey("nb", nil)
  ud:setIntegerForKey("answer", 42)
  ud:setStringForKey("s", nil)
  local cases = {
    -- getter, key, expected
    {"getDoubleForKey", "d", 0.123457},
    {"getStringForKey", "d", "0.123457"},
    {"getStringForKey", "f", "0.123457"},
    {"getIntegerForKey", "i", 3},
    {"getIntegerForKey", "n", -3},
    {"getStringForKey", "b", "true"},
    {"getIntegerForKey", "b", 0},
    {"getBoolForKey", "b", true},
    {"getBoolForKey", "nb", false},
    {"getStringForKey", "answer", "42"},
    {"getBoolForKey", "answer", false},
    {"getStringForKey", "s", ""},
    {"getIntegerForKey", "absent", 0},
    {"getStringForKey", "absent", ""},
    {"getBoolForKey", nil, false},
    {"getDoubleForKey", nil, 0},
  }
  for _, c in ipairs(cases) do
    T.eq(ud[c[1]](ud, c[2]), c[3], c[1] .. " " .. tostring(c[2]))
  end
  T.near(ud:getFloatForKey("f"), 0.123457, 1e-7)
  ud:setStringForKey(nil, "x")               -- no key: nothing stored
  T.eq(ud:getStringForKey(nil), "")
  T.argerr(function() ud:setIntegerForKey("k", "x") end, "setIntegerForKey", 3, "string", "number")
  T.selferr(function() CCUserDefault.flush(nil) end, "flush")
end)

T.case("the file holds the values after flush and reads back after a purge", function()
  local ud = CCUserDefault:sharedUserDefault()
  local path = CCUserDefault:getXMLFilePath()
  T.eq(path:sub(-#"UserDefault.xml"), "UserDefault.xml")
  ud:setStringForKey("saved", "before-flush")
  T.eq((readFile(path) or ""):find("before-flush", 1, true), nil)
  ud:flush()
  T.eq((readFile(path) or ""):find("before-flush", 1, true) ~= nil, true)
  ud:setIntegerForKey("late", 7)             -- saved by the purge itself
  CCUserDefault:purgeSharedUserDefault()
  -- A box taken before the purge still works, on the document of the day.
  T.eq(ud:getStringForKey("saved"), "")
  local again = CCUserDefault:sharedUserDefault()
  T.eq(again:getStringForKey("saved"), "before-flush")
  T.eq(ud:getIntegerForKey("late"), 7)
end)

T.case("one script observer at a time; the replaced one's id is released", function()
  local nc = CCNotificationCenter:sharedNotificationCenter()
  T.eq(tolua.type(nc), "CCNotificationCenter")
  local base = T.handlerCount()
  local first, second = {}, {}
  nc:registerScriptObserver(function(name) first[#first + 1] = name end)
  T.eq(T.handlerCount(), base + 1)
  nc:registerScriptObserver(function(...) second[#second + 1] = {...} end)
  T.eq(T.handlerCount(), base + 1)
  nc:postNotification("hello")
  T.eq(#first, 0)
  T.eq(#second, 1)
  T.eq(#second[1], 1)
  T.eq(second[1][1], "hello")
  nc:unregisterScriptObserver()
  T.eq(T.handlerCount(), base)
  nc:unregisterScriptObserver()
  nc:postNotification("nobody")
  T.argerr(function() nc:postNotification(nil) end, "postNotification", 2, "nil", "value")
  T.argerr(function() nc:registerScriptObserver(nil) end, "registerScriptObserver", 2, "nil", "value")
end)

T.case("an observer may post again and unregister itself while called", function()
  local nc = CCNotificationCenter:sharedNotificationCenter()
  local base = T.handlerCount()
  local heard = {}
  nc:registerScriptObserver(function(name)
    heard[#heard + 1] = name
    if name == "first" then nc:postNotification("nested") end
    if name == "nested" then nc:unregisterScriptObserver() end
  end)
  nc:postNotification("first")
  T.eq(table.concat(heard, ","), "first,nested")
  T.eq(T.handlerCount(), base)
  nc:postNotification("after")
  T.eq(#heard, 2)
end)
