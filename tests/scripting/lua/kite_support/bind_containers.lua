-- Arrays, dictionaries and boxed strings: ownership of what they hand out,
-- the two key kinds of a dictionary, and bad indices and nil objects, which
-- the engine answers with its assertion line and no harm.
local T = KiteTest

local function strings(...)
  local out = {}
  for i, text in ipairs({...}) do out[i] = CCString:create(text) end
  return out
end

local function texts(arr)
  local out = {}
  for i = 0, arr:count() - 1 do
    out[#out + 1] = tolua.cast(arr:objectAtIndex(i), "CCString"):getCString()
  end
  return table.concat(out, ",")
end

local function arrayOf(...)
  local arr = CCArray:create()
  for _, s in ipairs(strings(...)) do arr:addObject(s) end
  return arr
end

local function lastLine()
  local lines = T.logLines(true)
  return lines[#lines]
end

T.case("array edits keep order where they say so", function()
  local cases = {
    -- items, edit, expected
    {{"a", "b", "c"}, function(a) a:fastRemoveObjectAtIndex(0) end, "c,b"},
    {{"a", "b", "c"}, function(a) a:removeObjectAtIndex(0) end, "b,c"},
    {{"a", "b", "c"}, function(a) a:replaceObjectAtIndex(1, CCString:create("x")) end, "a,x,c"},
    {{"a", "b", "c"}, function(a) a:insertObject(CCString:create("x"), 3) end, "a,b,c,x"},
    {{"a", "b", "c"}, function(a) a:exchangeObjectAtIndex(0, 2) end, "c,b,a"},
    {{"a", "b", "c"}, function(a) a:reverseObjects() end, "c,b,a"},
    {{"a", "b", "c"}, function(a) a:removeLastObject() end, "a,b"},
    {{"a", "b"}, function(a) a:removeObject(nil) end, "a,b"},
    {{"a", "b"}, function(a) a:removeObject(CCString:create("a")) end, "a,b"},
    {{"a", "b"}, function(a) a:addObjectsFromArray(arrayOf("c")) end, "a,b,c"},
  }
  for i, c in ipairs(cases) do
    local arr = arrayOf(unpack(c[1]))
    c[2](arr)
    T.eq(texts(arr), c[3], "case " .. i)
  end
end)

T.case("indices: fractions drop, negatives are 0, a missing object is 4294967295", function()
  local arr = arrayOf("a", "b", "c")
  T.eq(tolua.cast(arr:objectAtIndex(-1), "CCString"):getCString(), "a")
  T.eq(tolua.cast(arr:objectAtIndex(1.9), "CCString"):getCString(), "b")
  T.eq(arr:indexOfObject(CCString:create("a")), 4294967295)
  T.eq(arr:indexOfObject(arr:objectAtIndex(2)), 2)
  T.eq(arr:containsObject(nil), false)
  local small = CCArray:createWithCapacity(0)
  T.eq(small:capacity(), 1)
  for _, s in ipairs(strings("x", "y", "z")) do small:addObject(s) end
  small:reduceMemoryFootprint()
  T.eq(small:capacity(), 3)
  T.eq(arrayOf("a", "b"):isEqualToArray(arrayOf("a", "b", "c")), true)
  T.eq(arrayOf("a", "b", "c"):isEqualToArray(arrayOf("a", "b")), false)
end)

T.case("bad indices, an empty array and nil objects: the assertion line, nothing changes", function()
  local cases = {
    {function(a) return a:objectAtIndex(3) end, "index out of range in objectAtIndex()"},
    {function(a) a:removeObjectAtIndex(7) end, "Invalid index. Out of bounds"},
    {function(a) a:fastRemoveObjectAtIndex(3) end, "Invalid index. Out of bounds"},
    {function(a) a:insertObject(CCString:create("x"), 4) end, "Invalid index. Out of bounds"},
    {function(a) a:replaceObjectAtIndex(3, CCString:create("x")) end, "Invalid index. Out of bounds"},
    {function(a) a:exchangeObjectAtIndex(0, 3) end, "(2) Invalid index. Out of bounds"},
  }
  for i, c in ipairs(cases) do
    local arr = arrayOf("a", "b", "c")
    T.logLines(true)
    T.eq(c[1](arr), nil, "case " .. i)
    T.eq(lastLine():find(c[2], 1, true) ~= nil, true, "case " .. i .. ": " .. tostring(lastLine()))
    T.eq(texts(arr), "a,b,c", "case " .. i)
  end
  local empty = CCArray:create()
  T.logLines(true)
  empty:removeLastObject()
  T.eq(lastLine():find("no objects added", 1, true) ~= nil, true)
  T.eq(empty:lastObject(), nil)
  T.eq(empty:randomObject(), nil)
  T.argerr(function() empty:addObject(nil) end, "addObject", 2, "nil", "value")
  T.argerr(function() CCArray:createWithArray(nil) end, "createWithArray", 2, "nil", "value")
end)

T.case("copies: a new script-owned array of copies, under the base name", function()
  local arr = arrayOf("a", "b")
  local copy = arr:copyWithZone(nil)
  T.eq(tolua.type(copy), "CCObject")
  T.eq(copy:retainCount(), 1)
  local typed = tolua.cast(copy, "CCArray")
  T.eq(tolua.type(typed:objectAtIndex(0)), "CCObject")  -- before a cast names its class
  T.eq(texts(typed), "a,b")
  -- An element without a copy of its own (the centre stands in for a node)
  -- is left out of the copy, with the engine's line.
  local nc = CCNotificationCenter:sharedNotificationCenter()
  local mixed = arrayOf("a")
  mixed:addObject(nc)
  T.logLines(true)
  local partial = tolua.cast(mixed:copyWithZone(nil), "CCArray")
  T.eq(partial:count(), 1)
  T.eq(lastLine():find("not implement", 1, true) ~= nil, true)
  partial:release()
  mixed:removeObject(nc)
  T.eq(rawequal(typed:objectAtIndex(0), arr:objectAtIndex(0)), false)
  copy:release()
end)

T.case("created containers end with the frame unless retained", function()
  local kept, dropped = CCArray:create(), CCArray:create()
  local dict, text = CCDictionary:create(), CCString:create("t")
  kept:retain()
  T.stepFrames(1)
  T.eq(tolua.isnull(dropped), true)
  T.eq(tolua.isnull(dict), true)
  T.eq(tolua.isnull(text), true)
  T.eq(tolua.isnull(kept), false)
  kept:release()
  T.eq(tolua.isnull(kept), true)
end)

T.case("a point copy held by an array outlives its box", function()
  T.fullGC()
  local base = T.poolInUse("CCPoint")
  local arr = CCArray:create()
  arr:retain()
  arr:addObject(ccp(1, 2))
  arr:addObject(CCPoint(3, 4))
  T.fullGC()
  T.eq(T.poolInUse("CCPoint"), base)
  local p = tolua.cast(arr:objectAtIndex(0), "CCPoint")
  T.eq(p.x, 1)
  T.eq(tolua.cast(arr:objectAtIndex(1), "CCPoint").y, 4)
  p = nil
  arr:removeAllObjects()
  T.fullGC()
  T.eq(arr:count(), 0)
  T.eq(T.poolInUse("CCPoint"), base)
  arr:release()
end)

T.case("dictionary keys: numbers and digit strings name integer keys", function()
  local d = CCDictionary:create()
  local v = CCString:create("seven")
  d:setObject(v, 7)
  for _, key in ipairs({7, 7.8, "7"}) do
    T.eq(rawequal(d:objectForKey(key), v), true, tostring(key))
    T.eq(d:valueForKey(key):getCString(), "seven", tostring(key))
  end
  T.eq(d:objectForKey(-2.9), nil)
  d:removeObjectForKey("7")
  T.eq(d:count(), 0)
  T.logLines(true)
  T.eq(d:objectForKey("seven"), nil)       -- the other kind: the engine's line
  T.eq(lastLine():find("does not use string as key", 1, true) ~= nil, true)
end)

T.case("string keys come back as extra results", function()
  local d = CCDictionary:create()
  local v = CCString:create("value")
  T.eq(d:setObject(v, "name"), "name")
  local obj, key = d:objectForKey("name")
  T.eq(rawequal(obj, v), true)
  T.eq(key, "name")
  local text, key2 = d:valueForKey("name")
  T.eq(text:getCString(), "value")
  T.eq(key2, "name")
  local missing = d:valueForKey("absent")
  T.eq(missing:length(), 0)
  T.eq(missing:boolValue(), false)
  T.argerr(function() missing:isEqual(v) end, "isEqual", 1, "const CCString", "CCString")
  T.eq(d:allKeys():count(), 1)
  T.eq(CCDictionary:create():allKeys(), nil)
  T.eq(d:removeObjectForKey("name"), "name")
  T.eq(d:count(), 0)
end)

T.case("a stored non-string read as a string gives the empty string", function()
  local d = CCDictionary:create()
  d:setObject(CCArray:create(), "list")
  T.logLines(true)
  local s = d:valueForKey("list")
  T.eq(s:getCString(), "")
  T.eq(#T.logLines(true) >= 1, true)
end)

T.case("string values and texts", function()
  local cases = {
    -- text, method, expected
    {"12ab", "intValue", 12},
    {"-1", "uintValue", 4294967295},
    {"2.5", "floatValue", 2.5},
    {"0.1", "doubleValue", 0.1},
    {"false", "boolValue", false},
    {"False", "boolValue", true},
    {"0", "boolValue", false},
    {"", "intValue", 0},
    {"abc", "length", 3},
  }
  for _, c in ipairs(cases) do
    local s = CCString:create(c[1])
    T.eq(s[c[2]](s), c[3], c[1] .. " " .. c[2])
  end
  local s = CCString:create("b")
  T.eq(s:compare("a") > 0, true)
  T.eq(s:compare("b"), 0)
  T.eq(s:isEqual(CCString:create("b")), true)
  T.eq(s:isEqual(nil), false)
  T.argerr(function() CCString:create(nil) end, "create", 2, "nil", "value")
  T.argerr(function() s:compare(nil) end, "compare", 2, "nil", "value")
end)

T.case("createWithData takes no more than the data holds", function()
  local cases = {
    {"abc", 10, "abc"},
    {"abc", 2, "ab"},
    {"abc", 0, ""},
    {"a\0bc", 4, "a"},
  }
  for _, c in ipairs(cases) do
    local s = CCString:createWithData(c[1], c[2])
    T.eq(s:getCString(), c[3])
    T.eq(s:length(), #c[3])
  end
  T.eq(CCString:createWithData(nil, 3), nil)
  T.eq(CCString:createWithContentsOfFile("/nonexistent/kite/file"), nil)
end)
