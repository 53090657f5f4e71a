-- The floating csprite text from scripts, over a small package served from
-- the run's data folder: its box, the content forms, the alignment numbers
-- seen in the glyphs' places after the load, RegisterTo once only and with
-- or without an action, and the texts that are never shown (removed before
-- the load, a nil parent) or whose parent only the text still holds (ASan
-- watches).
--
-- Glyphs: "g_t" is 8 x 12, "g_s" 4 x 4. With a space of 2 the line "ts" is
-- 16 wide and 12 high, centred on the text's position: the tall glyph at
-- x -4, the short one at x 4, its centre at y 4 (top), 0 (centre) or -4
-- (bottom).
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.buildCsprite([[
scale 100
texture png 32x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite g_t loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,8,12 offset=0,0 orig=8,12
sprite g_s loop=0 delay=100 sort=0,0
frame tex=0 px=16,0,4,4 offset=0,0 orig=4,4
]], "res/glyphs.csprite")
T.servePack("/res")
local package = "res/glyphs.csprite"
T.stepFrames(1)

-- A text of `content` ({text, prefix} or {name}) registered to `parent`,
-- after `setup(text)`; the load waited for.
local function shown(parent, content, setup)
  local text = CCSpriteSpecialFont:create()
  text:AddContent(unpack(content))
  text:SetHorzSpace(2)
  if setup then setup(text) end
  text:RegisterTo(parent, package, ccp(20, 30))
  T.stepUntil(function() return text:getParent() ~= nil end)
  return text
end

-- The glyphs' places, "x,y" each, in content order.
local function places(text)
  local out = {}
  for i = 0, text:getChildrenCount() - 1 do
    local glyph = tolua.cast(text:getChildren():objectAtIndex(i), "CCNode")
    out[#out + 1] = glyph:getPositionX() .. "," .. glyph:getPositionY()
  end
  return table.concat(out, " ")
end

T.case("create gives a box of the text's own class and its members", function()
  local text = CCSpriteSpecialFont:create()
  T.eq(tolua.type(text), "CCSpriteSpecialFont")
  T.eq(text:getTypeName(), "CCSpriteSpecialFont")
  T.eq(CCSpriteSpecialFont.SFVA_CENTER, 1)
  T.eq(CCSpriteSpecialFont.SFVA_COUNT, 3)
  T.argerr(function() CCSpriteSpecialFont:create(1) end, "create", 2, "number", "[no object]")
end)

T.case("the vertical alignment takes 0, 1 and 2; other numbers leave it", function()
  local parent = CCNode:create()
  parent:retain()
  local cases = {
    {{}, "-4,0 4,4"},
    {{1}, "-4,0 4,0"},
    {{1.9}, "-4,0 4,0"},
    {{2}, "-4,0 4,-4"},
    {{2, 3}, "-4,0 4,-4"},
    {{2, -1}, "-4,0 4,-4"},
    {{1, 0}, "-4,0 4,4"},
  }
  for _, c in ipairs(cases) do
    local text = shown(parent, {"ts", "g_"}, function(t)
      for _, a in ipairs(c[1]) do t:SetVerticalAlign(a) end
    end)
    T.eq(places(text), c[2], "aligned " .. table.concat(c[1], ", "))
  end
  T.has(T.said(function() CCSpriteSpecialFont:create():SetVerticalAlign(3) end), "no alignment 3")
  T.argerr(function() CCSpriteSpecialFont:create():SetVerticalAlign("top") end, "SetVerticalAlign", 2,
           "string", "number")
  parent:release()
end)

T.case("AddContent takes one name, or a text and a prefix", function()
  local parent = CCNode:create()
  parent:retain()
  local cases = {
    -- Each glyph is followed by the space: one alone stands left of centre.
    {{{"g_t"}}, "-1,0"},
    {{{"tst", "g_"}}, "-9,0 -1,4 7,0"},
    {{{"g_s"}, {"t", "g_"}}, "-6,4 2,0"},
    -- A name the package lacks ends the line there.
    {{{"tx", "g_"}, {"g_s"}}, "-1,0"},
  }
  for _, c in ipairs(cases) do
    local text = shown(parent, c[1][1], function(t)
      for i = 2, #c[1] do t:AddContent(unpack(c[1][i])) end
    end)
    T.eq(places(text), c[2])
  end
  local text = CCSpriteSpecialFont:create()
  T.raises(function() text:AddContent("a", "b", "c") end, "error in function 'AddContent'.")
  T.raises(function() text:AddContent(1, {}) end, "error in function 'AddContent'.")
  T.raises(function() text:AddContent() end, "error in function 'AddContent'.")
  -- nil passes as no text, which the text refuses with a line.
  T.has(T.said(function() text:AddContent(nil) end), "no name")
  T.has(T.said(function() text:AddContent("4", nil) end), "no prefix")
  T.selferr(function() CCSpriteSpecialFont.AddContent(nil, "g_t") end, "AddContent")
  parent:release()
end)

T.case("RegisterTo: once, with or without an action", function()
  local first, second = CCNode:create(), CCNode:create()
  first:retain()
  second:retain()
  local text = CCSpriteSpecialFont:create()
  text:AddContent("t", "g_")
  text:RegisterTo(first, package, ccp(5, 6), CCMoveBy:create(10, ccp(100, 0)))
  text:RegisterTo(second, "res/other.csprite", ccp(50, 60))
  T.stepUntil(function() return text:getParent() ~= nil end)
  T.eq(rawequal(text:getParent(), first), true, "the first parent")
  T.eq(text:getPositionY(), 6, "the first position")
  T.eq(text:numberOfRunningActions(), 1, "the first action runs")
  T.eq(second:getChildrenCount(), 0)
  -- No action: nothing runs.
  local plain = shown(first, {"t", "g_"})
  T.eq(plain:numberOfRunningActions(), 0)
  local refused = {
    {function() text:RegisterTo(first, package, ccp(0, 0), 1) end, 5, "number", "CCAction"},
    {function() text:RegisterTo(first, package, nil) end, 4, "nil", "value"},
    {function() text:RegisterTo(first, package) end, 4, "[no object]", "CCPoint"},
    {function() text:RegisterTo(first, package, T.fakeBox("const CCPoint")) end, 4, "const CCPoint", "CCPoint"},
    {function() text:RegisterTo(first, {}, ccp(0, 0)) end, 3, "table", "string"},
    {function() text:RegisterTo(ccp(0, 0), package, ccp(0, 0)) end, 2, "CCPoint", "CCNode"},
    {function() text:RegisterTo(first, package, ccp(0, 0), nil, 1) end, 6, "number", "[no object]"},
  }
  for _, c in ipairs(refused) do
    T.argerr(c[1], "RegisterTo", c[2], c[3], c[4])
  end
  T.selferr(function() CCSpriteSpecialFont.RegisterTo(nil, first, package, ccp(0, 0)) end, "RegisterTo")
  first:release()
  second:release()
end)

T.case("texts that are never shown", function()
  local parent = CCNode:create()
  parent:retain()
  -- Removed before its package arrives: dropped, and the text lets go of
  -- itself once the load has ended.
  local removed = CCSpriteSpecialFont:create()
  removed:retain()
  removed:AddContent("ts", "g_")
  removed:RegisterTo(parent, package, ccp(0, 0), CCFadeOut:create(1))
  removed:removeFromParent()
  T.stepUntil(function() return removed:retainCount() == 1 end)
  T.eq(removed:getParent(), nil)
  T.eq(parent:getChildrenCount(), 0)
  T.eq(removed:numberOfRunningActions(), 0)
  removed:release()
  -- A nil parent registers nothing: a later RegisterTo still counts.
  local orphan = CCSpriteSpecialFont:create()
  orphan:AddContent("t", "g_")
  local count = orphan:retainCount()
  T.has(T.said(function() orphan:RegisterTo(nil, package, ccp(0, 0)) end), "RegisterTo: no parent")
  T.eq(orphan:retainCount(), count, "nothing held for a load")
  orphan:retain()
  orphan:RegisterTo(parent, package, ccp(0, 0))
  T.stepUntil(function() return orphan:getParent() ~= nil end)
  orphan:release()
  parent:release()
end)

T.case("a parent the script let go of before the load", function()
  local text = CCSpriteSpecialFont:create()
  text:AddContent("ts", "g_")
  local parent = CCNode:create()
  text:RegisterTo(parent, package, ccp(0, 0))
  -- The frame's pool would free the parent; the text holds it.
  T.drainAutorelease()
  T.eq(tolua.isnull(parent), false)
  T.eq(tolua.isnull(text), false)
  -- Once the load has ended the text joins the parent and lets go of it,
  -- and of itself: the parent, which nothing else holds, goes, and the text
  -- with it.
  T.stepUntil(function() return tolua.isnull(text) end)
  T.eq(tolua.isnull(parent), true)
end)
