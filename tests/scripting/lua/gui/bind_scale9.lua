-- The nine-slice sprite from scripts: the overload chain of create decided
-- by the arguments alone, the frame creators, the new sprite of
-- resizableSpriteWithCapInsets, value copies that refuse nil, and the
-- colour copy that every colour setter of the controls takes.
local T = KiteTest

T.setBundle(T.dataDir())
T.writePng("nine.png", 12, 12, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff)
T.stepFrames(1)
local frame = CCSpriteFrame:createWithTexture(CCTextureCache:sharedTextureCache():addImage("nine.png"),
                                             CCRectMake(0, 0, 12, 12))
CCSpriteFrameCache:sharedSpriteFrameCache():addSpriteFrame(frame, "nine-frame")

local function insets(s)
  local r = s:getCapInsets()
  return string.format("%g,%g,%g,%g", r.origin.x, r.origin.y, r.size.width, r.size.height)
end
local function size(s)
  local z = s:getOriginalSize()
  return string.format("%gx%g", z.width, z.height)
end

T.case("create: the form the arguments select", function()
  -- (arguments, original size, cap insets); an empty cap rectangle is the
  -- sprite's own default of thirds.
  local cases = {
    {"file", {"nine.png"}, "12x12"},
    {"insets, file", {CCRectMake(2, 2, 8, 8), "nine.png"}, "12x12", "2,2,8,8"},
    {"file, rect", {"nine.png", CCRectMake(0, 0, 6, 6)}, "6x6"},
    {"file, rect, insets", {"nine.png", CCRectMake(0, 0, 12, 6), CCRectMake(3, 1, 6, 4)}, "12x6", "3,1,6,4"},
    {"none", {}, "0x0"},
  }
  for _, case in ipairs(cases) do
    local s = CCScale9Sprite:create(unpack(case[2]))
    T.eq(tolua.type(s), "CCScale9Sprite", case[1])
    T.eq(size(s), case[3], case[1])
    if case[4] then T.eq(insets(s), case[4], case[1]) end
  end
end)

T.case("create: argument lists no form takes", function()
  local rect = CCRectMake(0, 0, 1, 1)
  for what, call in pairs({
    -- Rectangles refuse nil, so no form fits.
    ["file, nil"] = function() return CCScale9Sprite:create("nine.png", nil) end,
    ["two files"] = function() return CCScale9Sprite:create("nine.png", "nine.png") end,
    ["a rectangle alone"] = function() return CCScale9Sprite:create(rect) end,
    ["one too many"] = function() return CCScale9Sprite:create("nine.png", rect, rect, 1) end,
  }) do
    T.raises(call, "error in function 'create'.", what)
  end
end)

T.case("the frame creators: one argument, then with insets", function()
  local a = CCScale9Sprite:createWithSpriteFrame(frame)
  local b = CCScale9Sprite:createWithSpriteFrame(frame, CCRectMake(4, 4, 4, 4))
  local c = CCScale9Sprite:createWithSpriteFrameName("nine-frame")
  local d = CCScale9Sprite:createWithSpriteFrameName("nine-frame", CCRectMake(1, 1, 10, 10))
  for _, s in ipairs({a, b, c, d}) do T.eq(size(s), "12x12") end
  T.eq(insets(b), "4,4,4,4")
  T.eq(insets(d), "1,1,10,10")
  T.raises(function() CCScale9Sprite:createWithSpriteFrame(frame, nil) end,
           "error in function 'createWithSpriteFrame'.")
  T.raises(function() CCScale9Sprite:createWithSpriteFrameName("nine-frame", "x") end,
           "error in function 'createWithSpriteFrameName'.")
end)

T.case("resizableSpriteWithCapInsets makes a new sprite and leaves self", function()
  local s = CCScale9Sprite:create(CCRectMake(2, 2, 8, 8), "nine.png")
  local r = s:resizableSpriteWithCapInsets(CCRectMake(5, 5, 2, 2))
  T.eq(tolua.type(r), "CCScale9Sprite")
  T.eq(rawequal(r, s), false)
  T.eq(insets(r), "5,5,2,2")
  T.eq(insets(s), "2,2,8,8")
  T.eq(size(r), "12x12")
end)

T.case("values: insets, sizes, opacity, colour copies", function()
  local s = CCScale9Sprite:create("nine.png")
  s:setInsetLeft(2.5)
  T.eq(s:getInsetLeft(), 2.5)
  s:setPreferredSize(CCSizeMake(40, 20))
  local p = s:getPreferredSize()
  T.same({p.width, p.height}, {40, 20})
  s:setContentSize(CCSizeMake(30, 10))
  T.raises(function() s:setContentSize(nil) end, "error in function 'setContentSize'.")
  T.raises(function() s:setPreferredSize(nil) end, "error in function 'setPreferredSize'.")
  s:setOpacity(300)
  T.eq(s:getOpacity(), 44)
  local c = s:getColor()
  T.eq(tolua.type(c), "ccColor3B")
  c.r, c.g, c.b = 9, 8, 7
  s:setColor(c)
  -- The plain copy passes the setters that want "ccColor3B" only, too.
  local button = CCControlButton:create()
  button:setTitleColorForState(c, CCControlStateNormal)
  button:setTitleStrokeColor(c)
  button:setTitleShadowColor(c)
  local back = button:getTitleColorForState(CCControlStateNormal)
  T.same({back.r, back.g, back.b}, {9, 8, 7})
  local again = s:getColor()
  T.same({again.r, again.g, again.b}, {9, 8, 7})
end)

T.case("nothing a case made outlives it", function()
  -- What earlier cases left to the next frames goes first.
  CCDirector:sharedDirector():replaceScene(CCScene:create())
  T.stepFrames(3)
  T.fullGC()
  T.stepFrames(1)
  T.noLeaks(function()
    local s = CCScale9Sprite:create("nine.png", CCRectMake(0, 0, 12, 12), CCRectMake(4, 4, 4, 4))
    local r = s:resizableSpriteWithCapInsets(s:getCapInsets())
    r:setColor(s:getColor())
    r:setPreferredSize(s:getPreferredSize())
  end)
end)
