-- The math package's records and vector functions: single-precision
-- results, new records the script owns, fields, and the argument checks of
-- a nil or a wrong record. Lua's own math table stays as it was.
local T = KiteTest
local v2, quat = T.makeVec2, T.makeQuat

local function xy(v) return string.format("(%g, %g)", v.x, v.y) end
local function xyzw(q) return string.format("(%g, %g, %g, %g)", q.x, q.y, q.z, q.w) end

T.case("vector functions", function()
  T.noLeaks(function()
    local a, b = v2(2, 3), v2(4, 5)
    local numbers = {
      {"kmVec2Length", kmVec2Length(v2(3, 4)), 5},
      {"kmVec2LengthSq", kmVec2LengthSq(v2(3, 4)), 25},
      {"kmVec2Dot", kmVec2Dot(a, b), 23},
      {"kmVec2Diatance", kmVec2Diatance(v2(0, 0), v2(3, 4)), 5},
      {"kmVec2DAngleTo", kmVec2DAngleTo(v2(1, 0), v2(0, 1)), math.pi / 2},
      {"kmQuaternionNormalizeFactor", kmQuaternionNormalizeFactor(quat(0, 0, 3, 4)), 0.2},
    }
    for _, c in ipairs(numbers) do T.near(c[2], c[3], 1e-6, c[1]) end
    local records = {
      {"kmVec2MultEx", xy(kmVec2MultEx(v2(2, 3), v2(4, 5))), "(8, 15)"},
      {"kmVec2MidPoint", xy(kmVec2MidPoint(v2(0, 0), v2(4, 2))), "(2, 1)"},
      {"kmVec2AddEx", xy(kmVec2AddEx(a, b)), "(6, 8)"},
      {"kmVec2SubtractEx", xy(kmVec2SubtractEx(a, b)), "(-2, -2)"},
      {"kmVec2DivEx", xy(kmVec2DivEx(v2(8, 9), v2(2, 3))), "(4, 3)"},
      {"kmVec2ScaleEx", xy(kmVec2ScaleEx(a, 0.5)), "(1, 1.5)"},
      {"kmVec2NormalizeEx", xy(kmVec2NormalizeEx(v2(0, 5))), "(0, 1)"},
      {"kmQuaternionNormalizeEx", xyzw(kmQuaternionNormalizeEx(quat(0, 0, 3, 4))), "(0, 0, 0.6, 0.8)"},
      {"kmQuaternionScaleEx", xyzw(kmQuaternionScaleEx(quat(1, 2, 3, 4), 2)), "(2, 4, 6, 8)"},
      {"kmQuaternionAddEx", xyzw(kmQuaternionAddEx(quat(1, 2, 3, 4), quat(1, 1, 1, 1))), "(2, 3, 4, 5)"},
      {"kmQuaternionSubEx", xyzw(kmQuaternionSubEx(quat(1, 2, 3, 4), quat(1, 1, 1, 1))), "(0, 1, 2, 3)"},
    }
    for _, c in ipairs(records) do T.eq(c[2], c[3], c[1]) end
    local n = kmVec2NormalizeEx(v2(0, 0))
    T.eq(n.x == n.x and math.abs(n.x) ~= math.huge, false, "a zero vector normalises to no finite value")
    -- Results are new records: the arguments stay as they were.
    T.eq(xy(a) .. xy(b), "(2, 3)(4, 5)")
    T.eq(kmVec2AddEx(a, b) ~= kmVec2AddEx(a, b), true)
  end)
end)

T.case("single precision throughout", function()
  local third = kmVec2ScaleEx(v2(1, 0), 1 / 3).x
  T.eq(third == 1 / 3, false)
  T.near(third, 1 / 3, 1e-7)
  local v = v2(0, 0)
  v.x = 0.1
  T.eq(v.x == 0.1, false)
  T.near(v.x, 0.1, 1e-8)
end)

T.case("fields: read, written, and refused", function()
  T.noLeaks(function()
    local q = quat(1, 2, 3, 4)
    q.w = -4
    T.eq(xyzw(q), "(1, 2, 3, -4)")
    for _, write in ipairs({function() q.x = "x" end, function() local v = v2(1, 1); v.y = {} end}) do
      local ok, message = pcall(write)
      T.eq(ok, false)
      T.eq(T.strip(message):find("invalid type in variable assignment.", 1, true), 1, message)
    end
    T.eq(xyzw(q), "(1, 2, 3, -4)")
  end)
end)

T.case("argument checks: nil and the wrong record are the argument error", function()
  local cases = {
    {function() return kmVec2Length(nil) end, "kmVec2Length", 1},
    {function() return kmVec2Dot(v2(1, 1)) end, "kmVec2Dot", 2},
    {function() return kmVec2Dot(v2(1, 1), quat(1, 1, 1, 1)) end, "kmVec2Dot", 2},
    {function() return kmVec2ScaleEx(v2(1, 1), "x") end, "kmVec2ScaleEx", 2},
    {function() return kmQuaternionAddEx(quat(1, 1, 1, 1), v2(1, 1)) end, "kmQuaternionAddEx", 2},
    {function() return kmVec2Length(v2(1, 1), 1) end, "kmVec2Length", 2},
  }
  for _, c in ipairs(cases) do
    local ok, message = pcall(c[1])
    T.eq(ok, false, c[2])
    message = T.strip(message)
    T.eq(message:find("error in function '" .. c[2] .. "'", 1, true) ~= nil, true, message)
    T.eq(message:find("argument #" .. c[3], 1, true) ~= nil, true, message)
  end
  T.eq(type(math.sqrt), "function")
  T.eq(math.kmVec2Dot, nil)
end)
