-- CCObject's members and the globals beside it: the script log, the message
-- box and object addresses.
local T = KiteTest

local function logged(level, text)
  T.logLines(true)
  CCLuaLog(level, text)
  local out = {}
  for _, line in ipairs(T.logTagged(true)) do
    if line:sub(1, 4) == "lua " then out[#out + 1] = line end
  end
  return out
end

T.case("CCLuaLog levels and texts", function()
  local cases = {
    -- level, text, the line after the category (nil: nothing written)
    {4.9, "x", "lua (Info): x"},
    {LL_ERROR, "e", "lua (Error): e"},
    {LL_DEBUG, "d", nil},
    {9, "d", nil},
    {-1, "u", "lua (Unknown): u"},
    {LL_INFO, "100%s %d", "lua (Info): 100%s %d"},
    {LL_INFO, 5, "lua (Info): 5"},
    {LL_INFO, nil, "lua (Info): "},
  }
  for _, c in ipairs(cases) do
    local lines = logged(c[1], c[2])
    if c[3] then
      T.eq(#lines, 1, tostring(c[2]))
      T.eq(lines[1], c[3])
    else
      T.eq(#lines, 0, tostring(c[1]))
    end
  end
  T.argerr(function() CCLuaLog("x", "y") end, "CCLuaLog", 1, "string", "number")
end)

T.case("CCMessageBox takes the message and the title, both required", function()
  CCMessageBox("message", "title")
  CCMessageBox(nil, nil)
  T.argerr(function() CCMessageBox("only") end, "CCMessageBox", 2, "[no object]", "string")
end)

T.case("addr gives the whole address of the object", function()
  local a, b = CCPoint:new_local(), CCPoint:new_local()
  T.eq(addr(nil), 0)
  T.eq(addr(a), addr(a))
  T.eq(addr(a) ~= addr(b), true)
  T.eq(addr(a) > 0, true)
  T.argerr(function() addr(1) end, "addr", 1, "number", "CCObject")
end)

T.case("retain and release change the engine's reference count", function()
  local p = CCPoint:new(1, 2)
  T.eq(p:retainCount(), 1)
  T.eq(p:isSingleReference(), true)
  p:retain()
  T.eq(p:retainCount(), 2)
  T.eq(p:isSingleReference(), false)
  p:release()
  T.eq(p:retainCount(), 1)
  p:release()
  T.selferr(function() CCObject.retain(nil) end, "retain")
end)

T.case("isEqual is identity for plain objects", function()
  local a, b = CCPoint(1, 2), CCPoint(1, 2)
  T.eq(a:isEqual(a), true)
  T.eq(a:isEqual(b), false)
  T.eq(a:isEqual(nil), false)
  T.eq(a:equals(b), true)
end)

T.case("copy gives a new object under the base name, owned by the script", function()
  local s = CCSize(3, 4)
  local c = s:copy()
  T.eq(tolua.type(c), "CCObject")
  T.eq(c:retainCount(), 1)
  local typed = tolua.cast(c, "CCSize")
  T.eq(typed.width, 3)
  T.eq(typed.height, 4)
  T.eq(addr(c) ~= addr(s), true)
  c:release()
end)

T.case("copy of an object without a copy operation is nil, with the engine's line", function()
  local nc = CCNotificationCenter:sharedNotificationCenter()
  T.logLines(true)
  T.eq(nc:copy(), nil)
  local lines = T.logLines(true)
  T.eq(lines[#lines]:find("not implement", 1, true) ~= nil, true)
end)

T.case("autorelease gives back the same box; the object ends with the frame", function()
  local p = CCPoint:new(5, 6)
  local same = p:autorelease()
  T.eq(rawequal(same, p), true)
  T.eq(tolua.type(same), "CCPoint")
  T.eq(p.x, 5)
  T.stepFrames(1)
  T.eq(tolua.isnull(p), true)
end)
