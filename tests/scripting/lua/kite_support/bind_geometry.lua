-- Points, sizes and rectangles: constructors, fields, comparisons, the
-- makers, and the life of a value copy that the engine also holds.
local T = KiteTest

local function assignErr(fn)
  local ok, message = pcall(fn)
  T.eq(ok, false, "assignment accepted")
  T.eq(T.strip(message):match("^[^\n]*"), "invalid type in variable assignment.")
end

T.case("constructors: the numbers form is tried first", function()
  for _, make in ipairs({
    function(...) return CCPoint(...) end,
    function(...) return CCPoint:new_local(...) end,
  }) do
    local p = make()
    T.eq(p.x, 0); T.eq(p.y, 0)
    p = make(1.5, -2)
    T.eq(p.x, 1.5); T.eq(p.y, -2)
    T.argerr(function() make(1) end, "new", 2, "number", "[no object]")
    T.argerr(function() make(1, 2, 3) end, "new", 2, "number", "[no object]")
  end
  local owned = CCPoint:new(3, 4)
  T.eq(owned.x, 3)
  owned:release()
  T.eq(CCSize(0, 0):equals(CCSize:new_local()), true)
  local r = CCRect()
  T.eq(r:getMaxX(), 0)
  T.eq(CCSize(-2, 3).width, -2)
end)

T.case("point equality has a tolerance below 1e-6", function()
  local cases = {
    {1.0000005, 2, true},
    {1.00001, 2, false},
    {1, 2.000002, false},
    {0/0, 2, false},
  }
  local p = ccp(1, 2)
  for _, c in ipairs(cases) do
    T.eq(p:equals(ccp(c[1], c[2])), c[3], tostring(c[1]) .. "," .. tostring(c[2]))
  end
  T.eq(CCSize(1, 2):equals(CCSize(1, 2.001)), false)
  T.argerr(function() p:equals(nil) end, "equals", 2, "nil", "value")
end)

T.case("rectangles: clamped sizes, edges, middles", function()
  local r = CCRectMake(0, 0, -5, 3)
  T.eq(r.size.width, 0)
  T.eq(r.size.height, 3)
  r.size.width = -5                     -- a field write is not clamped
  T.eq(r.size.width, -5)
  T.eq(r:getMaxX(), r:getMinX() - 5)
  local box = CCRect(0, 0, 10, 10)
  local cases = {
    {"containsPoint", ccp(10, 10), true},
    {"containsPoint", ccp(0, 0), true},
    {"containsPoint", ccp(10.01, 5), false},
    {"intersectsRect", CCRect(10, 10, 5, 5), true},
    {"intersectsRect", CCRect(10.5, 0, 5, 5), false},
    {"intersectsRect", CCRect(-5, -5, 4, 4), false},
    {"equals", CCRect(0.0000005, 0, 10, 10), true},
    {"equals", CCRect(0, 0, 10, 10.0001), false},
  }
  for i, c in ipairs(cases) do
    T.eq(box[c[1]](box, c[2]), c[3], c[1] .. " #" .. i)
  end
  T.eq(CCRect(1, 0, 3, 0):getMidX(), 2.5)
  T.eq(CCRect(0, 1, 0, 3):getMidY(), 2.5)
  T.eq(box:getMaxY(), 10)
end)

T.case("origin and size are references into the rectangle", function()
  local r = CCRect(1, 2, 3, 4)
  local o = r.origin
  o.x = 7
  T.eq(r:getMinX(), 7)
  local p = ccp(8, 9)
  r.origin = p
  p.x = 100
  T.eq(r:getMinX(), 8)
  r.size = CCSize(5, 6)
  T.eq(r:getMaxY(), 15)
  assignErr(function() r.origin = nil end)
  assignErr(function() r.origin = CCSize(1, 1) end)
  assignErr(function() r.size = 3 end)
  T.eq(r:getMinX(), 8)
  -- The reference keeps its rectangle alive after the script lets go of it.
  local ref = CCRect(4, 5, 6, 7).origin
  T.fullGC()
  T.eq(ref.x, 4)
end)

T.case("number fields take numbers and numeric strings", function()
  local p = ccp(0, 0)
  p.x = "5"
  T.eq(p.x, 5)
  p.y = 0.1
  T.eq(p.y, 0.10000000149011612)
  assignErr(function() p.x = "five" end)
  assignErr(function() p.y = {} end)
  T.eq(p.x, 5)
end)

T.case("add and sub make new points and refuse const references", function()
  local a, b = ccp(1, 2), ccp(10, 20)
  local s = a:add(b)
  T.eq(s.x, 11); T.eq(s.y, 22)
  local d = b:sub(a)
  T.eq(d.x, 9); T.eq(d.y, 18)
  T.eq(a.x, 1); T.eq(b.x, 10)
  T.argerr(function() a:add(nil) end, "add", 2, "nil", "value")
  local c = T.fakeBox("const CCPoint")
  T.argerr(function() a:add(c) end, "add", 2, "const CCPoint", "CCPoint")
  T.argerr(function() CCPoint.sub(c, a) end, "sub", 1, "const CCPoint", "CCPoint")
  local cr = T.fakeBox("const CCRect")
  T.argerr(function() CCRect.getMinX(cr) end, "getMinX", 1, "const CCRect", "CCRect")
end)

T.case("the makers name themselves in their errors", function()
  T.argerr(function() ccp(1) end, "ccp", 2, "[no object]", "number")
  T.argerr(function() CCPointMake("a", 1) end, "CCPointMake", 1, "string", "number")
  T.argerr(function() CCSizeMake(1, 2, 3) end, "CCSizeMake", 3, "number", "[no object]")
  T.argerr(function() CCRectMake(1, 2, 3) end, "CCRectMake", 4, "[no object]", "number")
end)
