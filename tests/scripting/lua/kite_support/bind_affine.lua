-- Affine transforms: makers, applications, composition and inversion, each
-- result a new copy that leaves its arguments alone.
local T = KiteTest

local function apply(t, x, y)
  local p = CCPointApplyAffineTransform(ccp(x, y), t)
  return p.x, p.y
end

local function fields(t) return {t.a, t.b, t.c, t.d, t.tx, t.ty} end

T.case("composition order decides where a point goes", function()
  local id = CCAffineTransformMakeIdentity()
  local move = CCAffineTransformTranslate(id, 10, 0)
  local grow = CCAffineTransformScale(id, 2, 2)
  local cases = {
    -- transform, point in, point out
    {CCAffineTransformConcat(move, grow), {1, 0}, {22, 0}},
    {CCAffineTransformConcat(grow, move), {1, 0}, {12, 0}},
    {CCAffineTransformMake(1, 0, 0, 1, 10, 20), {1, 2}, {11, 22}},
    {CCAffineTransformRotate(id, math.pi / 2), {1, 0}, {0, 1}},
    {CCAffineTransformTranslate(grow, 1, 1), {0, 0}, {2, 2}},   -- in the input space
  }
  for i, c in ipairs(cases) do
    local x, y = apply(c[1], c[2][1], c[2][2])
    T.near(x, c[3][1], 1e-6, "x " .. i)
    T.near(y, c[3][2], 1e-6, "y " .. i)
  end
  local s = CCSizeApplyAffineTransform(CCSize(3, 4), CCAffineTransformMake(1, 0, 0, 1, 10, 20))
  T.eq(s.width, 3); T.eq(s.height, 4)
  local r = CCRectApplyAffineTransform(CCRect(0, 0, 2, 1), CCAffineTransformRotate(id, math.pi / 2))
  T.near(r.origin.x, -1, 1e-6); T.near(r.origin.y, 0, 1e-6)
  T.near(r.size.width, 1, 1e-6); T.near(r.size.height, 2, 1e-6)
end)

T.case("a transform and its inverse make the identity", function()
  local t = CCAffineTransformTranslate(CCAffineTransformScale(CCAffineTransformMakeIdentity(), 2, 3), 5, -7)
  local back = CCAffineTransformConcat(t, CCAffineTransformInvert(t))
  local want = {1, 0, 0, 1, 0, 0}
  for i, v in ipairs(fields(back)) do T.near(v, want[i], 1e-6, "field " .. i) end
  local x, y = apply(CCAffineTransformInvert(t), apply(t, 4, 9))
  T.near(x, 4, 1e-5); T.near(y, 9, 1e-5)
  local singular = CCAffineTransformInvert(CCAffineTransformMake(0, 0, 0, 0, 1, 1))
  T.eq(singular.a ~= singular.a or math.abs(singular.a) == math.huge, true)
end)

T.case("equality, field writes and independent results", function()
  local a = CCAffineTransformMake(1, 2, 3, 4, 5, 6)
  local b = __CCAffineTransformMake(1, 2, 3, 4, 5, 6)
  T.eq(CCAffineTransformEqualToTransform(a, b), true)
  b.ty = 6.0001
  T.eq(CCAffineTransformEqualToTransform(a, b), false)
  b.tx = 2.5
  T.eq(b.tx, 2.5)
  local ok, message = pcall(function() b.tx = "far" end)
  T.eq(ok, false)
  T.eq(T.strip(message):match("^[^\n]*"), "invalid type in variable assignment.")
  local moved = CCAffineTransformTranslate(a, 1, 1)
  moved.a = 99
  T.eq(a.a, 1)
  T.eq(a.tx, 5)
  local p = ccp(1, 1)
  local q = __CCPointApplyAffineTransform(p, a)
  T.eq(rawequal(p, q), false)
  T.eq(p.x, 1)
end)

T.case("each name of a pair raises its own error", function()
  local t = CCAffineTransformMakeIdentity()
  T.argerr(function() CCAffineTransformMake(1, 2, 3, 4, 5) end, "CCAffineTransformMake", 6, "[no object]", "number")
  T.argerr(function() __CCAffineTransformMake(1, 2, 3, 4, 5) end, "__CCAffineTransformMake", 6, "[no object]", "number")
  T.argerr(function() CCPointApplyAffineTransform(nil, t) end, "CCPointApplyAffineTransform", 1, "nil", "value")
  T.argerr(function() __CCSizeApplyAffineTransform(CCSize(1, 1), nil) end, "__CCSizeApplyAffineTransform", 2, "nil", "value")
  T.argerr(function() CCAffineTransformInvert(ccp(1, 1)) end, "CCAffineTransformInvert", 1, "CCPoint", "const CCAffineTransform")
end)

T.case("collected transforms go back", function()
  T.fullGC()
  local base = T.poolInUse("CCAffineTransform")
  for i = 1, 100 do CCAffineTransformMake(i, 0, 0, 1, 0, 0) end
  T.fullGC()
  T.eq(T.poolInUse("CCAffineTransform"), base)
end)
