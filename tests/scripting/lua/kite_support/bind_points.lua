-- Point arithmetic: results are new points, lines and segments meet or not,
-- the smoothing spring writes its velocity back.
local T = KiteTest

local function xy(p) return p.x, p.y end

T.case("point results", function()
  local a, b = ccp(1, 2), ccp(3, -4)
  local cases = {
    -- name, result, expected x, y
    {"ccpNeg", ccpNeg(a), -1, -2},
    {"ccpAdd", ccpAdd(a, b), 4, -2},
    {"ccpSub", ccpSub(a, b), -2, 6},
    {"ccpMult", ccpMult(a, 2.5), 2.5, 5},
    {"ccpMidpoint", ccpMidpoint(a, b), 2, -1},
    {"ccpPerp", ccpPerp(a), -2, 1},
    {"ccpRPerp", ccpRPerp(a), 2, -1},
    {"ccpProject", ccpProject(ccp(2, 2), ccp(1, 0)), 2, 0},
    {"ccpRotate", ccpRotate(a, b), 11, 2},
    {"ccpUnrotate", ccpUnrotate(a, b), -5, 10},
    {"ccpNormalize", ccpNormalize(ccp(3, 4)), 0.6, 0.8},
    {"ccpForAngle", ccpForAngle(math.pi / 2), 0, 1},
    {"ccpClamp", ccpClamp(ccp(5, -5), ccp(0, 0), ccp(2, 2)), 2, 0},
    {"ccpFromSize", ccpFromSize(CCSize(7, 8)), 7, 8},
    {"ccpLerp", ccpLerp(ccp(0, 0), ccp(10, 20), 0.25), 2.5, 5},
    {"ccpCompMult", ccpCompMult(a, b), 3, -8},
    {"ccpRotateByAngle", ccpRotateByAngle(ccp(2, 1), ccp(1, 1), math.pi), 0, 1},
    {"ccpIntersectPoint", ccpIntersectPoint(ccp(0, 0), ccp(2, 2), ccp(0, 2), ccp(2, 0)), 1, 1},
    {"ccpIntersectPoint parallel", ccpIntersectPoint(ccp(0, 0), ccp(1, 0), ccp(0, 1), ccp(1, 1)), 0, 0},
  }
  for _, c in ipairs(cases) do
    T.eq(tolua.type(c[2]), "CCPoint", c[1])
    local x, y = xy(c[2])
    T.near(x, c[3], 1e-5, c[1] .. " x")
    T.near(y, c[4], 1e-5, c[1] .. " y")
  end
  local s = ccpAdd(a, b)
  s.x = 100
  T.eq(a.x, 1); T.eq(b.x, 3)
end)

T.case("number results", function()
  local a, b = ccp(1, 2), ccp(3, -4)
  local cases = {
    {"ccpDot", ccpDot(a, b), -5},
    {"ccpCross", ccpCross(a, b), -10},
    {"ccpLengthSQ", ccpLengthSQ(b), 25},
    {"ccpDistanceSQ", ccpDistanceSQ(a, b), 40},
    {"ccpLength", ccpLength(b), 5},
    {"ccpDistance", ccpDistance(ccp(0, 0), ccp(3, 4)), 5},
    {"ccpToAngle", ccpToAngle(ccp(0, 1)), math.pi / 2},
    {"clampf swapped bounds", clampf(15, 10, 0), 10},
    {"clampf inside", clampf(5, 10, 0), 5},
    {"clampf below", clampf(-1, 0, 10), 0},
    {"ccpAngleSigned", ccpAngleSigned(ccp(1, 0), ccp(0, 1)), 1.5707963},
    {"ccpAngleSigned reversed", ccpAngleSigned(ccp(0, 1), ccp(1, 0)), -1.5707963},
    {"ccpAngle", ccpAngle(ccp(1, 0), ccp(0, 1)), 1.5707963},
  }
  for _, c in ipairs(cases) do T.near(c[2], c[3], 1e-5, c[1]) end
  T.eq(ccpAngle(ccp(1, 0), ccp(2, 0)), 0)
  T.eq(ccpFuzzyEqual(ccp(0, 0), ccp(1, 1), 1), true)
  T.eq(ccpFuzzyEqual(ccp(0, 0), ccp(1, 1.01), 1), false)
end)

T.case("lines and segments", function()
  local A, C, D = ccp(0, 0), ccp(0, 1), ccp(1, 1)
  local cases = {
    -- A, B, C, D, s, t, hit, S, T
    {A, A, C, D, 5, 7, false, 5, 7},                             -- no direction: seeds back
    {A, ccp(1, 0), C, D, 0, 0, false, -1, nil},                  -- parallel: undivided S
    {A, ccp(1, 0), ccp(2, 0), ccp(3, 0), 0, 0, true, 0, 0},      -- on one straight line
    {A, ccp(2, 2), ccp(0, 2), ccp(2, 0), 0, 0, true, 0.5, 0.5},
  }
  for i, c in ipairs(cases) do
    local hit, S, Tv = ccpLineIntersect(c[1], c[2], c[3], c[4], c[5], c[6])
    T.eq(hit, c[7], "case " .. i)
    T.near(S, c[8], 1e-6, "S " .. i)
    if c[9] then T.near(Tv, c[9], 1e-6, "T " .. i) end
  end
  T.eq(ccpSegmentIntersect(ccp(0, 0), ccp(1, 0), ccp(1, 0), ccp(1, 5)), true)   -- touching ends
  T.eq(ccpSegmentIntersect(ccp(0, 0), ccp(1, 0), ccp(2, -1), ccp(2, 1)), false)
  T.argerr(function() ccpLineIntersect(A, A, C, D, 5) end, "ccpLineIntersect", 6, "[no object]", "number")
end)

T.case("ccpSmooth writes the velocity and returns a new point", function()
  local current, target, velocity = ccp(0, 0), ccp(10, 0), ccp(0, 0)
  local r = ccpSmooth(current, target, velocity, 1, 0.1)
  T.eq(rawequal(r, current), false)
  T.eq(velocity.x > 0, true)
  T.eq(r.x > 0 and r.x < 10, true)
  T.eq(current.x, 0)
  T.argerr(function() ccpSmooth(nil, target, velocity, 1, 0.1) end, "ccpSmooth", 1, "nil", "value")
  T.argerr(function() ccpSmooth(current, target, nil, 1, 0.1) end, "ccpSmooth", 3, "nil", "value")
  T.argerr(function() ccpSmooth(current, target, T.fakeBox("const CCPoint"), 1, 0.1) end,
           "ccpSmooth", 3, "const CCPoint", "CCPoint")
end)

T.case("wrong kinds raise each function's own error", function()
  T.argerr(function() ccpAdd(ccp(1, 1), 2) end, "ccpAdd", 2, "number", "const CCPoint")
  T.argerr(function() ccpMult(ccp(1, 1), ccp(1, 1)) end, "ccpMult", 2, "CCPoint", "number")
  T.argerr(function() ccpNeg(ccp(1, 1), 1) end, "ccpNeg", 2, "number", "[no object]")
  T.argerr(function() ccpLength(nil) end, "ccpLength", 1, "nil", "value")
  T.argerr(function() ccpFromSize(ccp(1, 1)) end, "ccpFromSize", 1, "CCPoint", "const CCSize")
end)
