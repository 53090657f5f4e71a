local T = KiteTest
-- Numbers a hostile script hands the text labels where a label turns a float
-- into an integer: the shadow opacity (0..1) becomes the alpha of the shadow
-- action's colour. NaN is refused, the label keeping what it had; anything
-- outside 0..1, infinities and 1e30 among them, is taken as the nearer end;
-- each with a log line. Frames drawn after must not reach an undefined
-- conversion, which the sanitizers stop the run on. The glyph-cache label
-- is tried in glyph mode and in fallback mode, where it hands its settings
-- on: a character outside the basic plane, spelt as two 3-byte surrogates
-- (the engine's UTF-8 reader keeps 16 bits of a 4-byte one), is two units
-- neither of which its cache can take.
local nan, inf = 0 / 0, 1 / 0
local SHADOW = 16448001
local red = ccc3(255, 0, 0)
local EMOJI = "\237\160\189\237\184\128"
T.stepFrames(1)

local function logged(fn)
  T.logLines(true)
  fn()
  return table.concat(T.logLines(true), "\n")
end

-- name, maker, whether the label runs the shadow action on itself (the
-- glyph-cache label's fallback runs it instead)
local labels = {
  {"a system-font label", function() return CCLabelTTF:create("ab", "Arial", 20) end, true},
  {"a glyph-cache label", function() return CCLabelFTC:create("ab", "Arial", 20) end, true},
  {"a glyph-cache label in fallback mode", function()
    local label = CCLabelFTC:create("a" .. EMOJI, "Arial", 20)
    T.eq(label:getChildrenCount(), 1, "the fallback child")
    return label
  end, false},
}

-- given, kept (after 0.25), a part of the log line (nil: none)
local opacities = {
  {nan, 0.25, "that is not a number is refused; it stays 0.25"},
  {1e30, 1, "of 1e+30 is out of 0..1; 1 is taken"},
  {-1e30, 0, "of -1e+30 is out of 0..1; 0 is taken"},
  {inf, 1, "of inf is out of 0..1; 1 is taken"},
  {-inf, 0, "of -inf is out of 0..1; 0 is taken"},
  {2 ^ 40, 1, "is out of 0..1; 1 is taken"},
  {1.5, 1, "of 1.5 is out of 0..1; 1 is taken"},
  {-0.5, 0, "of -0.5 is out of 0..1; 0 is taken"},
  {0.75, 0.75, nil},
  {0, 0, nil},
  {1, 1, nil},
}

for _, l in ipairs(labels) do
  T.case(l[1] .. ": shadow opacities that are not a number or outside 0..1", function()
    local scene = T.freshScene()
    local label = l[2]()
    scene:addChild(label)
    for _, o in ipairs(opacities) do
      local what = "enableShadow(" .. tostring(o[1]) .. ")"
      label:enableShadow(red, 2, 0.25, true)
      local said = logged(function() label:enableShadow(red, 2, o[1], true) end)
      if o[3] then
        T.has(said, tolua.type(label) .. ": a shadow opacity ", what)
        T.has(said, o[3], what)
      else
        T.eq(said:find("shadow opacity", 1, true), nil, what .. ": nothing said")
      end
      if l[3] then
        -- What it kept: the same values again, not forced, change nothing.
        local before = label:getActionByTag(SHADOW)
        T.eq(before ~= nil, true, what .. ": a shadow action")
        label:enableShadow(red, 2, o[2], false)
        T.eq(rawequal(before, label:getActionByTag(SHADOW)), true, what .. ": kept " .. o[2])
      end
      T.stepFrames(1)
    end
    label:disableShadow(true)
    T.eq(label:getActionByTag(SHADOW), nil)
    T.stepFrames(1)
  end)
end

T.case("the glyph-cache label hands its fallback the opacity it kept, and takes it back to its glyphs", function()
  local scene = T.freshScene()
  local label = CCLabelFTC:create("a" .. EMOJI, "Arial", 20)
  scene:addChild(label)
  label:enableShadow(red, 2, 0.25, true)
  T.has(logged(function() label:enableShadow(red, 2, nan, true) end), "it stays 0.25")
  T.stepFrames(1)
  label:setString("ab")
  T.eq(label:getChildrenCount() > 1, true, "glyphs again")
  local shadow = label:getActionByTag(SHADOW)
  T.eq(shadow ~= nil, true, "the shadow comes back on the glyphs")
  label:enableShadow(red, 2, 0.25, false)
  T.eq(rawequal(shadow, label:getActionByTag(SHADOW)), true, "with 0.25")
  T.stepFrames(2)
end)
