-- The progress timer and the text field from scripts: the timer's defaults,
-- clamps and narrowed numbers, colours and points that go out as copies and
-- the plain or const records each setter takes, a timer without a sprite,
-- and the text field's two creates, texts and nil arguments.
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("quad.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()

local said, has = T.saidTagged, T.has

local function sprite()
  return CCSprite:createWithTexture(CCTextureCache:sharedTextureCache():addImage("quad.png"))
end

T.case("a new timer: radial at 0 percent, until it is told otherwise", function()
  local t = CCProgressTimer:create(sprite())
  T.eq(tolua.type(t), "CCProgressTimer")
  T.eq(t:getType(), kCCProgressTimerTypeRadial)
  T.eq(t:getPercentage(), 0)
  T.eq(tolua.type(t:getSprite()), "CCSprite")
  t:setType(kCCProgressTimerTypeBar)
  T.eq(t:getType(), 1)
  -- any int is kept as given, and a kind the timer does not know draws nothing
  for _, kind in ipairs({5, -1, 2.9}) do
    t:setType(kind)
    T.eq(t:getType(), math.floor(kind) == kind and kind or 2, tostring(kind))
  end
  scene:addChild(t)
  T.stepFrames(1)
  t:removeFromParentAndCleanup(true)
end)

T.case("the timer's numbers", function()
  local t = CCProgressTimer:create(sprite())
  local cases = {
    -- setter, value, getter, expected
    {"setPercentage", 150, "getPercentage", 100},
    {"setPercentage", -5, "getPercentage", 0},
    {"setPercentage", 33.3, "getPercentage", 33.299999237060547},
    {"setOpacity", 300, "getOpacity", 44},
    {"setOpacity", -1, "getOpacity", 255},
    {"setOpacity", 255.9, "getOpacity", 255},
  }
  for _, c in ipairs(cases) do
    t[c[1]](t, c[2])
    T.eq(t[c[3]](t), c[4], c[1] .. "(" .. c[2] .. ")")
  end
  t:setOpacityModifyRGB(true)
  T.eq(t:isOpacityModifyRGB(), false, "the timer never modifies its colours by opacity")
  t:setReverseDirection(true)
  T.eq(t:isReverseDirection(), true)
  t:setReverseDirection(false)
  t:setReverseProgress(true)
  T.eq(t:isReverseDirection(), true)
end)

T.case("colours: a const copy out, taken back by setColor only", function()
  local t = CCProgressTimer:create(sprite())
  t:setColor(ccc3(10, 20, 30))
  local a, b = t:getColor(), t:getColor()
  T.eq(tolua.type(a), "const ccColor3B")
  T.eq(rawequal(a, b), false)
  T.eq(a.r, 10); T.eq(b.g, 20); T.eq(b.b, 30)
  a.r = 99
  T.eq(b.r, 10, "the second copy unchanged")
  T.eq(t:getColor().r, 10, "the timer unchanged")
  t:setColor(a)
  T.eq(t:getColor().r, 99, "setColor takes the const copy")
  T.eq(t:getSprite():getColor().r, 99, "the sprite's colour")
  local field = CCTextFieldTTF:textFieldWithPlaceHolder("p", "Serif", 12)
  T.argerr(function() field:setColorSpaceHolder(a) end, "setColorSpaceHolder", 2, "const ccColor3B",
           "ccColor3B")
  T.argerr(function() field:setColorSpaceHolder(nil) end, "setColorSpaceHolder", 2, "nil", "value")
  field:setColorSpaceHolder(ccc3(1, 2, 3))
  local held = field:getColorSpaceHolder()
  T.eq(tolua.type(held), "ccColor3B")
  held.g = 200
  T.eq(field:getColorSpaceHolder().g, 2, "a copy")
  field:setColorSpaceHolder(held)
  T.eq(field:getColorSpaceHolder().g, 200)
end)

T.case("points: copies out, plain points in", function()
  local t = CCProgressTimer:create(sprite())
  local cases = {
    -- getter, setter
    {"getMidpoint", "setMidpoint"},
    {"getBarChangeRate", "setBarChangeRate"},
  }
  for _, c in ipairs(cases) do
    local p = ccp(0.25, 0.75)
    t[c[2]](t, p)
    p.x = 9
    local got = t[c[1]](t)
    T.near(got.x, 0.25, 1e-6, c[2] .. " took a copy")
    got.y = 5
    T.near(t[c[1]](t).y, 0.75, 1e-6, c[1] .. " gave a copy")
    T.eq(rawequal(t[c[1]](t), t[c[1]](t)), false)
    T.argerr(function() t[c[2]](t, nil) end, c[2], 2, "nil", "value")
    T.argerr(function() t[c[2]](t, T.fakeBox("const CCPoint")) end, c[2], 2, "const CCPoint", "CCPoint")
  end
  t:setAnchorPoint(ccp(0, 1))
  T.eq(t:getAnchorPoint().y, 1, "the node's own anchor")
  T.argerr(function() t:setAnchorPoint(nil) end, "setAnchorPoint", 2, "nil", "value")
end)

T.case("a timer without a sprite", function()
  local t = CCProgressTimer:create(nil)
  T.eq(t:getSprite(), nil)
  t:setColor(ccc3(1, 2, 3))
  t:setOpacity(7)
  local c = t:getColor()
  T.eq(c.r, 255); T.eq(c.g, 255); T.eq(c.b, 255)
  T.eq(t:getOpacity(), 255)
  t:setPercentage(40)
  t:setSprite(nil)
  scene:addChild(t)
  T.stepFrames(1)
  t:setSprite(sprite())
  T.eq(tolua.type(t:getSprite()), "CCSprite")
  T.stepFrames(1)
  t:removeFromParentAndCleanup(true)
end)

T.case("textFieldWithPlaceHolder: (text, font, size), then (text, size, alignment, font, size)", function()
  local a = CCTextFieldTTF:textFieldWithPlaceHolder("name", "Serif", 12)
  T.eq(tolua.type(a), "CCTextFieldTTF")
  T.eq(a:getPlaceHolder(), "name")
  T.eq(a:getString(), "")
  local b = CCTextFieldTTF:textFieldWithPlaceHolder("name", CCSizeMake(40, 16), kCCTextAlignmentRight, "Serif", 12)
  T.eq(tolua.type(b), "CCTextFieldTTF")
  T.eq(b:getPlaceHolder(), "name")
  T.argerr(function() return CCTextFieldTTF:textFieldWithPlaceHolder("name") end, "textFieldWithPlaceHolder", 3,
           "[no object]", "const CCSize")
  T.argerr(function() return CCTextFieldTTF:textFieldWithPlaceHolder("name", "Serif") end,
           "textFieldWithPlaceHolder", 3, "string", "const CCSize")
  T.argerr(function() return CCTextFieldTTF:textFieldWithPlaceHolder("name", CCSizeMake(1, 1), 0, "Serif") end,
           "textFieldWithPlaceHolder", 6, "[no object]", "number")
  -- an alignment outside the names is kept and drawn without harm
  local odd = CCTextFieldTTF:textFieldWithPlaceHolder("x", CCSizeMake(40, 16), 7, "Serif", 12)
  odd:setString("typed")
  scene:addChild(odd)
  T.stepFrames(1)
  odd:removeFromParentAndCleanup(true)
end)

T.case("the field's text: its own string, counted in characters; nil is empty", function()
  local f = CCTextFieldTTF:textFieldWithPlaceHolder("hint", "Serif", 12)
  f:setString("h\195\169llo")  -- five characters, six bytes
  T.eq(f:getString(), "h\195\169llo")
  T.eq(f:getCharCount(), 5)
  f:setString(nil)
  T.eq(f:getString(), "")
  T.eq(f:getCharCount(), 0)
  f:setPlaceHolder(nil)
  T.eq(f:getPlaceHolder(), "")
  f:setPlaceHolder("again")
  T.eq(f:getPlaceHolder(), "again")
  local made = CCTextFieldTTF:textFieldWithPlaceHolder(nil, nil, 12)
  T.eq(made:getPlaceHolder(), "")
  T.eq(made:getString(), "")
  made = CCTextFieldTTF:textFieldWithPlaceHolder(nil, CCSizeMake(10, 10), 0, nil, 12)
  T.eq(made:getPlaceHolder(), "")
  -- the label members the text field inherits reach it
  f:setFontSize(3)
  T.eq(f:getFontSize(), 3)
end)

T.case("the field and the keyboard", function()
  local f = CCTextFieldTTF:textFieldWithPlaceHolder("hint", "Serif", 12)
  scene:addChild(f)
  T.eq(type(f:attachWithIME()), "boolean")
  T.eq(type(f:detachWithIME()), "boolean")
  f:removeFromParentAndCleanup(true)
end)
