-- The four labels from scripts: which create each call reaches, with the
-- bitmap-font label's defaults; the system-font labels' setters, which
-- render again at the next frame (counted texture uploads) and whose
-- dimensions the glyph-cache label does not keep; the shadow and stroke
-- switches with their update flag (absent, a boolean, nil, anything else)
-- seen through the effect actions they replace or stop; colour copies; and
-- nil texts and file names, which the labels refuse with a line.
local T = KiteTest
local dir = os.getenv("KITE_LABEL_DATA")
local FONT = "DejaVu Sans"
local BMFONT = dir .. "/equal.fnt"
local CHARMAP = dir .. "/charmap.png"
local SHADOW, STROKE = 16448001, 16448002

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()

local function onStage(node)
  scene:addChild(node)
  return node
end

T.case("the character-map label: a configuration file, or a map with its cells", function()
  local a = CCLabelAtlas:create("0123", dir .. "/charmap_v1.plist")
  T.eq(tolua.type(a), "CCLabelAtlas")
  T.eq(a:getString(), "0123")
  local b = CCLabelAtlas:create("45", CHARMAP, 16, 24, 48)
  T.eq(b:getContentSize().width, 32, "two cells of 16")
  b:setString("4567")
  T.eq(b:getString(), "4567")
  T.eq(b:getContentSize().width, 64)
  T.eq(tolua.type(b:getTexture()), "CCTexture2D")
  T.argerr(function() return CCLabelAtlas:create("1", CHARMAP, 16, 24) end, "create", 6, "[no object]", "number")
  local made
  T.eq(T.said(function() made = CCLabelAtlas:create(nil, dir .. "/charmap_v1.plist") end) ~= "", true, "nil text logged")
  T.eq(made, nil)
  T.eq(T.said(function() made = CCLabelAtlas:create("1", nil) end) ~= "", true, "nil file logged")
  T.eq(made, nil)
end)

T.case("the bitmap-font label: create's forms and defaults", function()
  T.eq(kCCLabelAutomaticWidth, -1)
  local text = "AB CD EF"
  -- no wrapping width: one line of 8 glyphs of 6
  local plain = CCLabelBMFont:create(text, BMFONT)
  T.eq(plain:getContentSize().width, 48)
  T.eq(plain:getContentSize().height, 12)
  local wrapped = CCLabelBMFont:create(text, BMFONT, 20)
  T.eq(wrapped:getContentSize().height, 36, "three lines in 20")
  local right = CCLabelBMFont:create(text, BMFONT, 20, kCCTextAlignmentRight)
  T.eq(right:getContentSize().height, 36)
  local offset = CCLabelBMFont:create(text, BMFONT, -1, 0, ccp(0, 0))
  T.eq(offset:getContentSize().width, 48, "five arguments: the form with an offset")
  local empty = CCLabelBMFont:create()
  T.eq(empty:getString(), "")
  T.argerr(function() return CCLabelBMFont:create(text, BMFONT, 20, 0, nil) end, "create", 6, "nil", "[no object]")
  T.argerr(function() return CCLabelBMFont:create(text, BMFONT, "wide") end, "create", 4, "string", "number")
  -- an alignment needs a width before it
  T.argerr(function() return CCLabelBMFont:create(text, BMFONT, nil, 1) end, "create", 4, "nil", "number")
  -- a nil font file: a line, and a label without a font that shows nothing
  local made
  T.has(T.said(function() made = CCLabelBMFont:create("A", nil) end), "assertion failed")
  T.eq(made:getFntFile(), "")
  T.eq(made:getContentSize().width, 0)
end)

T.case("the bitmap-font label's setters", function()
  local l = CCLabelBMFont:create("AB", BMFONT)
  l:setString("ABCD")
  T.eq(l:getString(), "ABCD")
  T.eq(l:getContentSize().width, 24)
  l:setString("ABC", true)
  T.eq(l:getString(), "ABC")
  l:setCString("A")
  T.eq(l:getString(), "A")
  T.eq(l:getFntFile(), BMFONT)
  l:setColor(ccc3(1, 2, 3))
  local a, b = l:getColor(), l:getColor()
  T.eq(rawequal(a, b), false, "a new colour each call")
  a.r = 9
  T.eq(l:getColor().r, 1)
  l:setOpacity(-1)
  T.eq(l:getOpacity(), 255)
  T.argerr(function() l:setAnchorPoint(nil) end, "setAnchorPoint", 2, "nil", "value")
  T.argerr(function() l:setString("A", 1) end, "setString", 3, "number", "[no object]")
  CCLabelBMFont:purgeCachedData()
end)

T.case("system-font create: the forms from the highest down", function()
  for _, class in ipairs({CCLabelTTF, CCLabelFTC}) do
    local name = tolua.type(class.create(class))
    local three = class:create("Kite", FONT, 20)
    T.eq(tolua.type(three), name)
    T.eq(three:getFontSize(), 20, name)
    T.eq(three:getFontName(), FONT, name)
    T.eq(three:getString(), "Kite", name)
    local five = class:create("Kite", FONT, 18, CCSizeMake(60, 30), kCCTextAlignmentRight)
    T.eq(five:getHorizontalAlignment(), kCCTextAlignmentRight, name)
    local six = class:create("Kite", FONT, 18, CCSizeMake(60, 30), kCCTextAlignmentCenter,
                             kCCVerticalTextAlignmentBottom)
    T.eq(six:getVerticalAlignment(), kCCVerticalTextAlignmentBottom, name)
    T.eq(class:create():getString(), "", name)
    T.argerr(function() return class:create("Kite", FONT, 20, CCSizeMake(1, 1)) end, "create", 6, "[no object]",
             "number")
    -- a nil text is an empty one, a nil font name the default font
    T.eq(class:create(nil, FONT, 20):getString(), "", name .. ": nil text")
    T.eq(class:create("Kite", nil, 20):getString(), "Kite", name .. ": nil font")
  end
  T.has(T.said(function() CCLabelTTF:create("Kite", nil, 20) end), "the font name must not be null")
  local ttf = CCLabelTTF:create("Kite", FONT, 18, CCSizeMake(60, 30), 1, 2)
  local d = ttf:getDimensions()
  T.same({d.width, d.height}, {60, 30}, "six arguments keep the dimensions")
end)

T.case("dimensions: the system-font label keeps them, the glyph-cache label does not", function()
  local cases = {{CCLabelTTF, 100, 50}, {CCLabelFTC, 0, 0}}
  for _, c in ipairs(cases) do
    local l = c[1]:create("Kite", FONT, 16)
    l:setDimensions(CCSizeMake(100, 50))
    l:setFontWeight(700)
    local d = l:getDimensions()
    T.same({d.width, d.height}, {c[2], c[3]}, tolua.type(l))
    T.eq(tolua.type(d), "CCSize")
    T.eq(rawequal(d, l:getDimensions()), false, "a copy each call")
    T.argerr(function() l:setDimensions(nil) end, "setDimensions", 2, "nil", "value")
  end
end)

T.case("alignments take any int", function()
  for _, class in ipairs({CCLabelTTF, CCLabelFTC}) do
    local l = class:create("Kite", FONT, 16)
    l:setHorizontalAlignment(2.9)
    T.eq(l:getHorizontalAlignment(), 2, tolua.type(l))
    l:setVerticalAlignment(1)
    T.eq(l:getVerticalAlignment(), 1, tolua.type(l))
    l:setFontName("DejaVu Serif")
    T.eq(l:getFontName(), "DejaVu Serif")
  end
end)

T.case("a new font size renders again at the next frame; the same size does not", function()
  local l = onStage(CCLabelTTF:create("Kite", FONT, 16))
  T.stepFrames(1)
  local steps = {
    {"a new size", function() l:setFontSize(22) end, 1},
    {"the same size", function() l:setFontSize(22) end, 0},
    {"a new name", function() l:setFontName("DejaVu Serif") end, 1},
    {"new dimensions", function() l:setDimensions(CCSizeMake(80, 40)) end, 1},
    {"a new alignment", function() l:setHorizontalAlignment(kCCTextAlignmentRight) end, 1},
  }
  for _, s in ipairs(steps) do
    local before = T.glCount("glTexImage2D")
    s[2]()
    T.stepFrames(1)
    T.eq(T.glCount("glTexImage2D") - before, s[3], s[1])
  end
  l:removeFromParentAndCleanup(true)
end)

T.case("enableShadow's update flag: absent or true renews the action, false or nil only when changed", function()
  local red = ccc3(255, 0, 0)
  for _, class in ipairs({CCLabelTTF, CCLabelFTC}) do
    local l = onStage(class:create("Kite", FONT, 16))
    local name = tolua.type(l)
    T.eq(select("#", l:enableShadow(red, 2, 0.5)), 0, name .. ": no results")
    local first = l:getActionByTag(SHADOW)
    T.eq(first ~= nil, true, name .. ": a shadow action")
    local steps = {
      {"false, nothing changed", function() l:enableShadow(red, 2, 0.5, false) end, false},
      {"nil, nothing changed", function() l:enableShadow(red, 2, 0.5, nil) end, false},
      {"absent", function() l:enableShadow(red, 2, 0.5) end, true},
      {"true, with values after it", function() l:enableShadow(red, 2, 0.5, true, "ignored", {}) end, true},
      {"false, a new size", function() l:enableShadow(red, 3, 0.5, false) end, true},
    }
    for _, s in ipairs(steps) do
      local before = l:getActionByTag(SHADOW)
      s[2]()
      T.eq(not rawequal(before, l:getActionByTag(SHADOW)), s[3], name .. ": " .. s[1])
    end
    T.argerr(function() l:enableShadow(red, 2, 0.5, 1) end, "enableShadow", 5, "number", "boolean")
    T.argerr(function() l:enableShadow(nil, 2, 0.5) end, "enableShadow", 2, "nil", "value")
    T.argerr(function() l:enableStroke(red, "x") end, "enableStroke", 3, "string", "number")
    T.argerr(function() l:disableShadow("yes") end, "disableShadow", 2, "string", "boolean")
    T.selferr(function() class.disableStroke(nil) end, "disableStroke")
    l:removeFromParentAndCleanup(true)
  end
end)

T.case("disableStroke stops the stroke action at once; with false it only clears the flag", function()
  local blue = ccc3(0, 0, 255)
  local l = onStage(CCLabelTTF:create("Kite", FONT, 16))
  l:enableStroke(blue, 1)
  T.eq(l:getActionByTag(STROKE) ~= nil, true, "stroking")
  l:disableStroke(false)
  T.eq(l:getActionByTag(STROKE) ~= nil, true, "false leaves the action")
  l:enableStroke(blue, 1, false)
  l:disableStroke()
  T.eq(l:getActionByTag(STROKE), nil, "absent stops it")
  l:enableShadow(blue, 1, 1)
  l:disableShadow(nil, "ignored")
  T.eq(l:getActionByTag(SHADOW) ~= nil, true, "nil is false")
  l:disableShadow(true)
  T.eq(l:getActionByTag(SHADOW), nil)
  -- an empty label takes no effect action
  local empty = onStage(CCLabelTTF:create("", FONT, 16))
  empty:enableStroke(blue, 1)
  T.eq(empty:getActionByTag(STROKE), nil, "no text, no action")
  l:removeFromParentAndCleanup(true)
  empty:removeFromParentAndCleanup(true)
end)
