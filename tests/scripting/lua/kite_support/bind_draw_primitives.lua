-- The drawing functions from scripts, drawn into a 16 x 16 render texture and
-- read back: the draw colour and what leaves it alone, the circle's optional
-- scales, the point lists a script can give (one point: a larger count is
-- held to it, with a line), the lists, arrays and segment counts that draw
-- nothing, and the arguments each refuses. In the texture the point (0, 0)
-- is the centre; at(image, x, y) reads the pixel right above and to the
-- right of the point (x, y).
local T = KiteTest
T.stepFrames(1)

local rt = CCRenderTexture:create(16, 16)
rt:retain()

-- Clears the texture to transparent black, draws, and reads it back. The
-- draw colour and point size are put back to white and 1 after each.
local function draw(fn)
  rt:beginWithClear(0, 0, 0, 0)
  local ok, err = pcall(fn)
  rt:endToLua()
  ccDrawColor4F(1, 1, 1, 1)
  ccPointSize(1)
  assert(ok, err)
  return rt:newCCImage()
end

local function at(image, x, y)
  return string.format("%02x%02x%02x%02x", T.imagePixel(image, x + 8, 7 - y))
end

-- How many pixels are not transparent.
local function lit(image)
  local n = 0
  for y = 0, 15 do
    for x = 0, 15 do
      local _, _, _, a = T.imagePixel(image, x, y)
      if a ~= 0 then n = n + 1 end
    end
  end
  return n
end

local red, green = ccc4f(1, 0, 0, 1), ccc4f(0, 1, 0, 1)

-- A real "const CCPoint" box at (x, y): a sprite frame's offset, which the
-- frame hands out by reference.
local function constPoint(x, y)
  local frame = CCSpriteFrame:createWithTexture(rt:getSprite():getTexture(), CCRectMake(0, 0, 1, 1), false,
                                                ccp(x, y), CCSizeMake(1, 1))
  local p = frame:getOffset()
  T.eq(tolua.type(p), "const CCPoint")
  return p
end

T.case("ccDrawColor4B keeps the low eight bits of each number", function()
  local cases = {
    {{255, 0, 0, 255}, "ff0000ff"},
    {{256, 255, 0, 255}, "00ff00ff"},
    {{-1, 0, 0, 255}, "ff0000ff"},
    {{0, 0, 255.9, 255}, "0000ffff"},
    {{511, 0, 0, 255}, "ff0000ff"},
  }
  for _, c in ipairs(cases) do
    local image = draw(function()
      ccDrawColor4B(unpack(c[1]))
      ccDrawLine(ccp(-8, 0.5), ccp(8, 0.5))
    end)
    T.eq(at(image, 0, 0), c[2], table.concat(c[1], ", "))
  end
  T.argerr(function() ccDrawColor4B(1, 2, 3) end, "ccDrawColor4B", 4, "[no object]", "number")
  T.argerr(function() ccDrawColor4B(1, 2, 3, "x") end, "ccDrawColor4B", 4, "string", "number")
end)

T.case("the solid shapes draw in their own colour and leave the draw colour", function()
  local image = draw(function()
    ccDrawColor4B(255, 0, 0, 255)
    ccDrawSolidRect(ccp(-8, -8), ccp(0, 0), green)
    ccDrawSolidPoly(ccp(4, 4), 1, green)
    ccDrawLine(ccp(-8, 4.5), ccp(8, 4.5))
  end)
  T.eq(at(image, -4, -4), "00ff00ff", "the rectangle")
  T.eq(at(image, 2, 4), "ff0000ff", "the line after it")
  T.eq(at(image, 4, -4), "00000000", "outside both")
  image = draw(function()
    ccDrawColor4F(0, 0, 1, 1)
    ccDrawRect(ccp(-5.5, -5.5), ccp(5.5, 5.5))
  end)
  T.eq(at(image, -6, 0), "0000ffff", "the outline's left side")
  T.eq(at(image, 0, 5), "0000ffff", "the outline's top")
  T.eq(at(image, 0, 0), "00000000", "inside the outline")
end)

T.case("the circle's scales are 1 unless given", function()
  local cases = {
    {"five", {}, {{4, 0}}, {{7, 0}, {0, 7}}},
    {"six", {2}, {{7, 0}}, {{4, 0}, {0, 7}}},
    {"seven", {1, 2}, {{4, 0}, {0, 7}}, {{7, 0}}},
  }
  for _, c in ipairs(cases) do
    local image = draw(function()
      ccDrawCircle(ccp(0, 0), 3.6, 0, 64, false, unpack(c[2]))
    end)
    for _, p in ipairs(c[3]) do
      T.eq(at(image, p[1] - 1, p[2]) ~= "00000000" or at(image, p[1], p[2]) ~= "00000000", true,
           c[1] .. " arguments: on " .. p[1] .. "," .. p[2])
    end
    for _, p in ipairs(c[4]) do
      T.eq(at(image, p[1], p[2]), "00000000", c[1] .. " arguments: off " .. p[1] .. "," .. p[2])
    end
  end
  -- The centre is a reference: a const point passes, a nil one does not.
  local image = draw(function() ccDrawCircle(constPoint(4, 0), 3.6, 0, 64, false) end)
  T.eq(at(image, 7, 0), "ffffffff", "about the const point")
  T.argerr(function() ccDrawCircle(nil, 4, 0, 16, true) end, "ccDrawCircle", 1, "nil", "value")
  T.argerr(function() ccDrawCircle(ccp(0, 0), 4, 0, 16) end, "ccDrawCircle", 5, "[no object]", "boolean")
  T.argerr(function() ccDrawCircle(ccp(0, 0), 4, 0, 16, true, 1, 1, 1) end, "ccDrawCircle", 8, "number",
           "[no object]")
end)

T.case("a point list is the one point given: a larger count is held to 1", function()
  local lists = {
    {"ccDrawPoints", function(p, n) ccDrawPoints(p, n) end},
    {"ccDrawPoly", function(p, n) ccDrawPoly(p, n, true) end},
    {"ccDrawSolidPoly", function(p, n) ccDrawSolidPoly(p, n, red) end},
  }
  for _, l in ipairs(lists) do
    local said
    local image
    said = T.said(function() image = draw(function() l[2](ccp(2, 2), 3) end) end)
    T.has(said, l[1] .. ": count 3 held to 1", l[1])
    T.eq(lit(image) <= 1, true, l[1])
    -- 0 and 1 are taken as they are.
    said = T.said(function() draw(function() l[2](ccp(2, 2), 1) end) end)
    T.eq(said:find("held to", 1, true), nil, l[1] .. " with 1")
    said = T.said(function() image = draw(function() l[2](ccp(2, 2), 0) end) end)
    T.eq(lit(image), 0, l[1] .. " with 0")
    T.eq(said:find("held to", 1, true), nil, l[1] .. " with 0")
    -- A nil list has no check of its own: the engine refuses it.
    said = T.said(function() image = draw(function() l[2](nil, 1) end) end)
    T.eq(lit(image), 0, l[1] .. " with nil")
    T.eq(said ~= "", true, l[1] .. " with nil says so")
    -- A list is read as it stands, so a const point passes.
    T.eq(lit(draw(function() l[2](constPoint(2, 2), 1) end)) <= 1, true, l[1] .. " with a const point")
  end
  local image = draw(function() ccDrawPoints(ccp(2.5, 2.5), 4294967295) end)
  T.eq(at(image, 2, 2), "ffffffff", "the one point")
  T.eq(lit(image), 1)
  T.argerr(function() ccDrawPoints(ccp(0, 0)) end, "ccDrawPoints", 2, "[no object]", "number")
  T.argerr(function() ccDrawPoly(ccp(0, 0), 1) end, "ccDrawPoly", 3, "[no object]", "boolean")
  T.argerr(function() ccDrawSolidPoly(ccp(0, 0), 1, nil) end, "ccDrawSolidPoly", 3, "nil", "value")
end)

T.case("what draws nothing says so", function()
  local empty = CCPointArray:create(0)
  local two = CCPointArray:create(2)
  two:addControlPoint(ccp(-6, -6))
  two:addControlPoint(ccp(6, 6))
  local nothing = {
    {"a nil array", function() ccDrawCatmullRom(nil, 8) end},
    {"an empty array", function() ccDrawCatmullRom(empty, 8) end},
    {"an empty spline", function() ccDrawCardinalSpline(empty, 0.5, 8) end},
    {"a nil spline", function() ccDrawCardinalSpline(nil, 0.5, 8) end},
    {"0 segments of a spline", function() ccDrawCardinalSpline(two, 0.5, 0) end},
    {"0 segments of a curve", function() ccDrawQuadBezier(ccp(-6, 0), ccp(0, 6), ccp(6, 0), 0) end},
    {"0 segments of a circle", function() ccDrawCircle(ccp(0, 0), 4, 0, 0, true) end},
    {"too many segments", function() ccDrawCubicBezier(ccp(-6, 0), ccp(0, 6), ccp(0, -6), ccp(6, 0), 4294967295) end},
  }
  for _, c in ipairs(nothing) do
    local image
    local said = T.said(function() image = draw(c[2]) end)
    T.eq(lit(image), 0, c[1])
    T.eq(said ~= "", true, c[1] .. " says so")
  end
  T.eq(lit(draw(function() ccDrawCatmullRom(two, 8) end)) > 0, true, "the same array drawn")
  T.eq(lit(draw(function() ccDrawCardinalSpline(two, 0.5, 8) end)) > 0, true, "as a cardinal spline")
  T.argerr(function() ccDrawCatmullRom(ccp(0, 0), 8) end, "ccDrawCatmullRom", 1, "CCPoint", "CCPointArray")
end)

T.case("points by value refuse nil and const copies", function()
  local p = ccp(0, 0)
  local const = T.fakeBox("const CCPoint")
  local refused = {
    {"ccDrawPoint", function() ccDrawPoint(nil) end, 1, "nil", "value"},
    {"ccDrawPoint", function() ccDrawPoint(const) end, 1, "const CCPoint", "CCPoint"},
    {"ccDrawLine", function() ccDrawLine(p, const) end, 2, "const CCPoint", "CCPoint"},
    {"ccDrawRect", function() ccDrawRect(p, nil) end, 2, "nil", "value"},
    {"ccDrawSolidRect", function() ccDrawSolidRect(p, p, nil) end, 3, "nil", "value"},
    {"ccDrawSolidRect", function() ccDrawSolidRect(p, p, ccc4(0, 0, 0, 0)) end, 3, "ccColor4B", "ccColor4F"},
    {"ccDrawQuadBezier", function() ccDrawQuadBezier(p, const, p, 4) end, 2, "const CCPoint", "CCPoint"},
    {"ccDrawCubicBezier", function() ccDrawCubicBezier(p, p, p, nil, 4) end, 4, "nil", "value"},
    {"ccDrawCubicBezier", function() ccDrawCubicBezier(p, p, p, p, -1, 1) end, 6, "number", "[no object]"},
    {"ccDrawPoint", function() ccDrawPoint(T.freedBox("CCPoint")) end, 1, "CCPoint", "value"},
  }
  for _, c in ipairs(refused) do
    T.argerr(c[2], c[1], c[3], c[4], c[5])
  end
  -- The script's point is copied, not kept.
  draw(function() ccDrawPoint(p) end)
  T.eq(p.x, 0)
end)

T.case("ccPointSize makes points larger, not lines", function()
  local one = lit(draw(function() ccDrawPoint(ccp(0, 0)) end))
  local four = lit(draw(function()
    ccPointSize(4)
    ccDrawPoint(ccp(0, 0))
  end))
  T.eq(one, 1)
  T.eq(four, 16)
  local line = lit(draw(function()
    ccPointSize(4)
    ccDrawLine(ccp(-4, 0.5), ccp(4, 0.5))
  end))
  T.eq(line, 8)
  T.argerr(function() ccPointSize(nil) end, "ccPointSize", 1, "nil", "number")
end)

rt:release()
