-- The orbit camera and the spline actions from scripts: the camera's
-- spherical read-back, the point list's copies, indices, reverses and copy,
-- the splines' creation and run, and the lists that only a frame or an
-- action holds, whose boxes must say so once they are gone.
local T = KiteTest

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()

local said, has = T.saidTagged, T.has
local REMOVED = "Attempt to call a cpp-removed object(NULL)."

local function onStage(node)
  node = node or CCNode:create()
  scene:addChild(node)
  return node
end

-- A list of the given points, as {x, y} pairs.
local function points(...)
  local list = CCPointArray:create(4)
  for _, p in ipairs({...}) do list:addControlPoint(ccp(p[1], p[2])) end
  return list
end

-- The x of every point of a list, in order.
local function xs(list)
  local out = {}
  for i = 0, list:count() - 1 do out[#out + 1] = list:getControlPointAtIndex(i).x end
  return out
end

T.case("sphericalRadius reads the target's camera, whatever numbers it is given", function()
  local node = onStage()
  local orbit = CCOrbitCamera:create(1, 1, 0, 30, 0, 20, 0)
  node:runAction(orbit)
  T.stepFrames(2)
  local r1, z1, a1 = orbit:sphericalRadius(0, 0, 0)
  local r2, z2, a2 = orbit:sphericalRadius(9, 9, 9)
  T.eq(select("#", orbit:sphericalRadius(0, 0, 0)), 3, "three results, nothing before them")
  T.eq(r1, r2); T.eq(z1, z2); T.eq(a1, a2)
  -- the camera the action put on its orbit: radius 1, 30 degrees from z
  T.near(r1, 1, 1e-3)
  T.near(z1, math.rad(30), 1e-3)
  T.near(a1, math.rad(20), 1e-3)
  node:removeFromParentAndCleanup(true)
  -- not started: no camera to read
  local r, z, a = CCOrbitCamera:create(1, 1, 0, 0, 0, 0, 0):sphericalRadius(5, 6, 7)
  T.eq(r, 0); T.eq(z, 0); T.eq(a, 0)
  T.argerr(function() return CCOrbitCamera:create(1, 1, 0, 0, 0, 0, 0):sphericalRadius(1, 2) end,
           "sphericalRadius", 4, "[no object]", "number")
end)

T.case("the list keeps copies of its points", function()
  local list = CCPointArray:create(5)
  T.eq(list:count(), 0, "a capacity is no point")
  local p = ccp(1, 2)
  list:addControlPoint(p)
  p.x = 50
  T.eq(list:getControlPointAtIndex(0).x, 1, "added")
  list:insertControlPoint(p, 0)
  p.x = 60
  T.eq(list:getControlPointAtIndex(0).x, 50, "inserted")
  list:replaceControlPoint(p, 1)
  p.x = 70
  T.same(xs(list), {50, 60}, "replaced")
  -- the point handed back is a copy too, the script's to keep
  local got = list:getControlPointAtIndex(0)
  got.x = -1
  T.eq(list:getControlPointAtIndex(0).x, 50)
  T.eq(tolua.type(got), "CCPoint")
  -- a const copy is no plain point
  T.argerr(function() list:addControlPoint(T.fakeBox("const CCPoint")) end, "addControlPoint", 2,
           "const CCPoint", "CCPoint")
  T.argerr(function() list:addControlPoint(nil) end, "addControlPoint", 2, "nil", "value")
  T.argerr(function() list:insertControlPoint(nil, 0) end, "insertControlPoint", 2, "nil", "value")
end)

T.case("indices: the engine's own limits", function()
  local list = points({1, 0}, {2, 0}, {3, 0})
  T.eq(list:getControlPointAtIndex(99).x, 3, "past the end: the last")
  T.eq(list:getControlPointAtIndex(-1).x, 1, "-1 is index 0")
  -- an index past the count is refused by the array, with its line
  local text = said(function() list:insertControlPoint(ccp(9, 0), 7) end)
  T.eq(text ~= "", true, "a line for an insert past the end")
  text = said(function() list:removeControlPointAtIndex(3) end)
  T.eq(text ~= "", true, "a line for a removal past the end")
  said(function() list:replaceControlPoint(ccp(9, 0), 3) end)
  T.same(xs(list), {1, 2, 3}, "nothing past the end changed")
  list:removeControlPointAtIndex(1)
  T.same(xs(list), {1, 3})
  local empty = CCPointArray:create(0)
  local p
  text = said(function() p = empty:getControlPointAtIndex(0) end)
  T.eq(p.x, 0); T.eq(p.y, 0)
  has(text, "(Error): ")
end)

T.case("reverse and reverseInline", function()
  local list = points({1, 0}, {2, 0}, {3, 0})
  local back = list:reverse()
  T.same(xs(back), {3, 2, 1})
  T.same(xs(list), {1, 2, 3}, "the first list as it was")
  local cases = {
    -- the points, then what reverseInline leaves
    {{}, {}},
    {{7}, {7}},
    {{1, 2}, {2, 1}},
    {{1, 2, 3}, {3, 2, 1}},
    {{1, 2, 3, 4}, {4, 3, 2, 1}},
  }
  for _, c in ipairs(cases) do
    local l = CCPointArray:create(4)
    for _, x in ipairs(c[1]) do l:addControlPoint(ccp(x, 0)) end
    l:reverseInline()
    T.same(xs(l), c[2], #c[1] .. " points")
  end
  -- the reversed list belongs to the frame: its box says so afterwards
  T.stepFrames(1)
  T.err(function() back:count() end, REMOVED)
end)

T.case("the list's array and its copy", function()
  local list = points({1, 0}, {2, 0})
  local arr = list:getControlPoints()
  T.eq(tolua.type(arr), "CCArray")
  T.eq(arr:count(), 2)
  arr:removeLastObject()
  T.eq(list:count(), 1, "the list's own array")
  local copy = list:copyWithZone(nil)
  T.eq(tolua.type(copy), "CCObject")
  T.eq(copy:retainCount(), 1)
  copy:release()
  list:setControlPoints(nil)
  T.eq(list:count(), 0, "no array: an empty list")
  list:addControlPoint(ccp(4, 0))
  T.same(xs(list), {4})
  T.eq(list:initWithCapacity(3), true)
  T.eq(list:count(), 0)
end)

T.case("an array holding other objects gives no point from them", function()
  local list = points({1, 0})
  local arr = CCArray:create()
  arr:addObject(CCNode:create())
  arr:addObject(ccp(5, 6))
  list:setControlPoints(arr)
  local p
  has(said(function() p = list:getControlPointAtIndex(0) end), "not a point")
  T.eq(p.x, 0); T.eq(p.y, 0)
  T.eq(list:getControlPointAtIndex(1).x, 5)
  list:getControlPoints():addObject(CCNode:create())
  has(said(function() p = list:getControlPointAtIndex(2) end), "not a point")
  T.same(xs(list:reverse()), {0, 5, 0})
end)

T.case("the splines: creation, copies and their class", function()
  local one = points({5, 5})
  local spline = CCCardinalSplineTo:create(2, one, 0.5)
  T.eq(tolua.type(spline), "CCCardinalSplineTo")
  T.near(spline:getDuration(), 2, 1e-6)
  local copies = {
    -- maker, the class its copy comes back as
    {function() return CCCardinalSplineTo:create(1, one, 0) end, "CCCardinalSplineTo"},
    {function() return CCCardinalSplineBy:create(1, one, 0) end, "CCCardinalSplineTo"},
    {function() return CCCatmullRomTo:create(1, one) end, "CCCardinalSplineTo"},
    {function() return CCCatmullRomBy:create(1, one) end, "CCCardinalSplineTo"},
    {function() return CCOrbitCamera:create(1, 1, 0, 0, 0, 0, 0) end, "CCObject"},
  }
  for _, c in ipairs(copies) do
    local a = c[1]()
    local copy = a:copyWithZone(nil)
    T.eq(tolua.type(copy), c[2], tolua.type(a))
    T.eq(copy:retainCount(), 1, tolua.type(a))
    copy:release()
  end
  T.eq(tolua.type(CCCatmullRomBy:create(1, one):getPoints()), "CCPointArray", "inherited getPoints")
  T.eq(tolua.type(CCCardinalSplineBy:create(1, one, 0):reverse()), "CCActionInterval")
  T.argerr(function() return CCCatmullRomTo:create(1, one, 0.5) end, "create", 4, "number", "[no object]")
  T.argerr(function() return CCCardinalSplineTo:create(1, CCArray:create(), 0) end, "create", 3, "CCArray",
           "CCPointArray")
end)

T.case("a spline runs through its points", function()
  local node = onStage()
  node:runAction(CCCatmullRomTo:create(0.5, points({0, 0}, {20, 10}, {40, 0})))
  T.stepFrames(40)
  T.near(node:getPositionX(), 40, 1e-3)
  T.near(node:getPositionY(), 0, 1e-3)
  node:removeFromParentAndCleanup(true)
end)

T.case("nil and empty lists: a line, no move", function()
  local made
  local text = said(function() made = CCCardinalSplineTo:create(1, nil, 0) end)
  T.eq(made, nil)
  T.eq(text ~= "", true, "nil list has its line")
  text = said(function() made = CCCatmullRomBy:create(1, CCPointArray:create(2)) end)
  has(text, "points->count() > 0")
  local node = onStage()
  node:setPosition(3, 4)
  local spline = CCCardinalSplineBy:create(0.25, points({0, 0}, {10, 10}), 0)
  spline:setPoints(nil)
  said(function()
    node:runAction(spline)
    T.stepFrames(20)
  end)
  T.eq(node:getPositionX(), 3); T.eq(node:getPositionY(), 4)
  node:removeFromParentAndCleanup(true)
end)

T.case("a list only its action holds goes with the action", function()
  local spline = CCCardinalSplineTo:create(1, points({1, 1}, {2, 2}), 0)
  local held = spline:getPoints()
  T.eq(held:count(), 2)
  spline:setPoints(points({3, 3}))
  T.stepFrames(1)
  T.eq(tolua.isnull(spline), true)
  T.err(function() held:count() end, REMOVED)
end)
