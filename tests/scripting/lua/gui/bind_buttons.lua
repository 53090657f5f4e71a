-- The push buttons from scripts: the create chain decided by the arguments,
-- the two background types, per-state titles, colours and labels, the colour
-- copies under the const twin that only setColor takes, the getter that logs
-- its nil, the member whose errors carry the engine's misspelt name, and
-- numbers narrowed as the engine stores them.
local T = KiteTest
local said, has = T.saidTagged, T.has

T.setBundle(T.dataDir())
T.writePng("bg.png", 12, 12, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff)
T.stepFrames(1)
local Normal, Highlighted = CCControlStateNormal, CCControlStateHighlighted

T.case("create: the form the arguments select", function()
  local bg = CCScale9Sprite:create("bg.png")
  local label = T.makeLabel()
  local cases = {
    {"none", {}, function() end},
    {"background", {bg}, function(b) T.eq(b:getBackgroundSpriteForState(Normal) == bg, true) end},
    {"title, font, size", {"Go", "Arial", 14}, function(b)
      T.eq(b:getTitleForState(Normal):getCString(), "Go")
      T.eq(b:getTitleTTFSizeForState(Normal), 14)
    end},
    {"nil title", {nil, nil, 10, n = 3}, function(b) T.eq(b:getTitleForState(Normal):getCString(), "") end},
    {"label, background", {label, bg}, function(b)
      T.eq(b:getTitleLabelForState(Normal) == label, true)
      T.eq(b:getBackgroundSpriteForState(Normal) == bg, true)
    end},
  }
  for _, case in ipairs(cases) do
    local b = CCControlButton:create(unpack(case[2], 1, case[2].n or #case[2]))
    T.eq(tolua.type(b), "CCControlButton", case[1])
    case[3](b)
  end
  T.eq(tolua.type(CCControlButton:node()), "CCControlButton")
  T.raises(function() CCControlButton:create("Go", "Arial") end, "error in function 'create'.")
  T.raises(function() CCControlButton:create(T.makeTouch()) end, "error in function 'create'.")
  T.raises(function() CCControlButton:node(1) end, "error in function 'node'.")
end)

T.case("the sprite button's backgrounds are plain sprites", function()
  local sprite = CCSprite:create("bg.png")
  local b = CCControlSpriteButton:create(sprite)
  T.eq(tolua.type(b), "CCControlSpriteButton")
  local back = b:getBackgroundSpriteForState(Normal)
  T.eq(tolua.type(back), "CCSprite")
  T.eq(back == sprite, true)
  -- A nine-slice sprite is no background of it.
  local nine = CCScale9Sprite:create("bg.png")
  T.raises(function() CCControlSpriteButton:create(nine, nine) end,
           "error in function 'create'.")
  T.eq(CCControlSpriteButton.setTitleFontWeightForState, nil)
  T.eq(type(CCControlButton.setTitleFontWeightForState), "function")
  T.eq(tolua.type(CCControlSpriteButton:create("t", "Arial", 12)), "CCControlSpriteButton")
end)

T.case("colour getters hand out const copies that only setColor takes", function()
  for _, class in ipairs({CCControlButton, CCControlSpriteButton}) do
    local b = class:create()
    local getters = {
      function() return b:getTitleColorForState(Normal) end,
      function() return b:getTitleStrokeColor() end,
      function() return b:getTitleShadowColor() end,
    }
    for i, get in ipairs(getters) do
      local c = get()
      T.eq(tolua.type(c), "const ccColor3B", "getter " .. i)
      b:setColor(c)
    end
    local c = b:getTitleColorForState(Normal)
    T.raises(function() b:setTitleColorForState(c, Normal) end, "error in function 'setTitleColorForState'.")
    T.raises(function() b:setTitleStrokeColor(c) end, "error in function 'setTitleStrokeColor'.")
    T.raises(function() b:setTitleShadowColor(c) end, "error in function 'setTitleShadowColor'.")
    T.raises(function() b:setTitleColorForState(nil, Normal) end, "error in function 'setTitleColorForState'.")
    -- Each call a fresh copy: changing one leaves the button as it was.
    local fresh = ccc3(10, 20, 30)
    b:setTitleColorForState(fresh, Highlighted)
    local got = b:getTitleColorForState(Highlighted)
    got.r = 99
    local again = b:getTitleColorForState(Highlighted)
    T.same({again.r, again.g, again.b}, {10, 20, 30})
  end
end)

T.case("getTitleLabelForState: own type, or nil with a line", function()
  local b = CCControlButton:create()
  -- Made with a label for Normal, which a nil takes away.
  b:setTitleLabelForState(nil, Normal)
  local text = said(function() T.eq(b:getTitleLabelForState(Highlighted), nil) end)
  has(text, "(Error): ## getTitleLabelForState return nil")
  local label = T.makeLabel()
  b:setTitleLabelForState(label, Normal)
  -- A state without its own label falls back to Normal's.
  local got
  text = said(function() got = b:getTitleLabelForState(Highlighted) end)
  T.eq(tolua.type(got), "CCLabelTTF")
  T.eq(text:find("return nil", 1, true), nil)
end)

T.case("the shadow size's errors carry the engine's name", function()
  local b = CCControlButton:create()
  T.raises(function() b:setTitleShadowSize("x") end, "error in function 'setTitleShadoweSize'.")
  T.selferr(function() CCControlButton.setTitleShadowSize(nil, 2) end, "setTitleShadoweSize")
  b:setTitleShadowSize(3.9)
  T.eq(b:getTitleShadowSize(), 3)
end)

T.case("numbers as the engine keeps them", function()
  for _, class in ipairs({CCControlButton, CCControlSpriteButton}) do
    local b = class:create()
    -- (setter, arguments, getter, expected)
    local cases = {
      {"setOpacity", {300}, "getOpacity", {44}},
      {"setOpacity", {255.9}, "getOpacity", {255}},
      {"setMargins", {3.7, -2.2}, function() return b:getHorizontalMargin(), b:getVerticalMargin() end, {3, -2}},
      {"setTitleStrokeSize", {2.5}, "getTitleStrokeSize", {2}},
      {"setTitleShadowOpacity", {0.5}, "getTitleShadowOpacity", {0.5}},
      {"setTitleTTFSizeForState", {12.5, Highlighted}, function() return b:getTitleTTFSizeForState(Highlighted) end,
       {12.5}},
    }
    for _, case in ipairs(cases) do
      b[case[1]](b, unpack(case[2]))
      local get = case[3]
      local got
      if type(get) == "string" then got = {b[get](b)} else got = {get()} end
      T.same(got, case[4], tolua.type(b) .. " " .. case[1])
    end
  end
end)

T.case("titles, fonts and sizes per state", function()
  local b = CCControlButton:create("Go", "Arial", 12)
  b:setTitleForState(CCString:create("Stop"), Highlighted)
  T.eq(b:getTitleForState(Highlighted):getCString(), "Stop")
  T.eq(b:getTitleForState(Normal):getCString(), "Go")
  b:setTitleTTFForState("Courier", Highlighted)
  T.eq(b:getTitleTTFForState(Highlighted), "Courier")
  b:setTitleFontWeightForState(700, Normal)
  b:setPreferredSize(CCSizeMake(100, 40))
  local size = b:getPreferredSize()
  T.same({size.width, size.height}, {100, 40})
  b:setLabelAnchorPoint(ccp(0, 1))
  local anchor = b:getLabelAnchorPoint()
  T.same({anchor.x, anchor.y}, {0, 1})
  T.raises(function() b:setPreferredSize(nil) end, "error in function 'setPreferredSize'.")
  T.raises(function() b:setLabelAnchorPoint(nil) end, "error in function 'setLabelAnchorPoint'.")
  -- Nil objects reach the engine as null; it decides.
  b:setTitleForState(nil, Highlighted)
  b:setBackgroundSpriteForState(nil, Highlighted)
  b:setTitleLabelForState(nil, Highlighted)
  b:setBackgroundSpriteFrameForState(nil, Highlighted)
end)

T.case("nothing a case made outlives it", function()
  -- What earlier cases left to the next frames goes first.
  CCDirector:sharedDirector():replaceScene(CCScene:create())
  T.stepFrames(3)
  T.fullGC()
  T.stepFrames(1)
  T.noLeaks(function()
    for _, class in ipairs({CCControlButton, CCControlSpriteButton}) do
      local b = class:create("Go", "Arial", 12)
      b:setColor(b:getTitleColorForState(Normal))
      b:setTitleStrokeColor(ccc3(1, 2, 3))
      b:getPreferredSize()
      b:getLabelAnchorPoint()
      b:addTargetWithActionForControlEvents(function() end, 32)
    end
  end)
end)
