-- Angles: conversions in single precision, arithmetic across the two kinds
-- through Lua's operators, comparisons within one kind, the unary forms, and
-- who owns each new value.
local T = KiteTest


T.case("conversions and mixed arithmetic", function()
  T.noLeaks(function()
    local cases = {
      {"Radian(pi) in degrees", Radian(math.pi):valueDegrees(), 180},
      {"Degree(90) in radians", Degree:new_local(90):valueRadians(), 1.5707964},
      {"Radian(1) + Degree(180)", (Radian(1) + Degree(180)):valueRadians(), 4.1415930},
      {"Degree(10) + Radian(1)", (Degree(10) + Radian(1)):valueDegrees(), 67.2957764},
      {"Radian(2) * 3", (Radian(2) * 3):valueRadians(), 6},
      {"Radian(2) * Radian(3)", (Radian(2) * Radian(3)):valueRadians(), 6},
      {"Radian(1) / 4", (Radian(1) / 4):valueRadians(), 0.25},
      {"Degree(10) - Degree(4)", (Degree(10) - Degree(4)):valueDegrees(), 6},
      {"Radian(4) - Degree(180)", (Radian(4) - Degree(180)):valueRadians(), 0.8584073},
      {"Radian() is 0", Radian():valueRadians(), 0},
      {"Radian:new() is 0", Radian:new_local():valueRadians(), 0},
      {"Radian from a Degree", Radian:new_local(Degree(180)):valueRadians(), 3.1415927},
    }
    for _, c in ipairs(cases) do T.near(c[2], c[3], 2e-7 * math.max(1, math.abs(c[3])), c[1]) end
  end)
end)

T.case("comparisons within one kind; across kinds the argument error", function()
  T.noLeaks(function()
    T.eq(Radian(1) == Radian(1), true)
    T.eq(Radian(1) < Radian(2), true)
    T.eq(Radian(2) <= Radian(1), false)
    T.eq(Degree(3) <= Degree(3), true)
    for _, op in ipairs({".lt", ".le", ".eq"}) do
      T.raises(function() return Radian[op](Radian(1), Degree(1)) end, "error in function '" .. op .. "'.", op)
    end
  end)
end)

T.case("unary forms: .add hands back the same value, .sub its negation", function()
  T.noLeaks(function()
    local r = Radian(2)
    T.eq(rawequal(Radian[".add"](r), r), true)
    T.eq(Radian[".sub"](r):valueRadians(), -2)
    T.eq(Degree[".sub"](Degree(5)):valueDegrees(), -5)
    -- A number on the left has no route to the angle's members.
    T.raises(function() return 3 * Radian(2) end, "Attempt to perform operation on an invalid operand")
  end)
end)

T.case("results are the script's; new from a Degree is not", function()
  local before = T.poolInUse("Radian")
  local a, b = Radian(1), Radian:new(2)
  local owned = {a, b, a + b}
  a, b = nil, nil
  T.eq(T.poolInUse("Radian"), before + 3)
  owned = nil
  T.fullGC()
  T.eq(T.poolInUse("Radian"), before)
  -- Nothing frees this one unless the script hands it over.
  local kept = Radian:new(Degree(90))
  T.fullGC()
  T.eq(T.poolInUse("Radian"), before + 1)
  tolua.takeownership(kept)
  kept = nil
  T.fullGC()
  T.eq(T.poolInUse("Radian"), before)
end)
