-- Check and radio buttons from scripts: the two create forms, null objects
-- the engine takes without harm, colour copies under the const twin, and
-- radio groups where selecting one clears the others of its group.
local T = KiteTest
local said, has = T.saidTagged, T.has

T.setBundle(T.dataDir())
T.writePng("box.png", 8, 8, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff)
T.writePng("tick.png", 8, 8, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff)
local director = CCDirector:sharedDirector()
T.stepFrames(1)
local Normal = CCControlStateNormal

local textures = CCTextureCache:sharedTextureCache()
local function parts()
  return T.makeLabel(), CCSprite:createWithTexture(textures:addImage("box.png")),
         CCSprite:createWithTexture(textures:addImage("tick.png"))
end

T.case("create: none, or a label and two sprites; anything else raises", function()
  for _, class in ipairs({CCControlCheckButton, CCControlRadioButton}) do
    local name = class == CCControlCheckButton and "CCControlCheckButton" or "CCControlRadioButton"
    T.eq(tolua.type(class:create()), name)
    local label, bg, tick = parts()
    local b = class:create(label, bg, tick)
    T.eq(tolua.type(b), name)
    T.eq(b:getSelectedSprite() == tick, true, name)
    T.eq(tolua.type(b:getBackgroundSpriteForState(Normal)), "CCSprite")
    T.raises(function() class:create(label) end, "error in function 'create'.")
    T.raises(function() class:create(label, bg, tick, tick) end, "error in function 'create'.")
    T.raises(function() class:create("a", "b", "c") end, "error in function 'create'.")
  end
end)

T.case("null objects reach the engine, which logs and carries on", function()
  local b
  local text = said(function() b = CCControlCheckButton:create(nil, nil, nil) end)
  T.eq(tolua.type(b), "CCControlCheckButton")
  has(text, "assertion failed")
  b:setTitleForState(nil, Normal)
  b:setTitleLabelForState(nil, Normal)
  b:setBackgroundSpriteForState(nil, Normal)
  b:setSelectedSprite(nil)
  b:setSelected(true)
  b:setSelected(false)
  T.stepFrames(1)
end)

T.case("titles, colours and numbers", function()
  local b = CCControlCheckButton:create(parts())
  b:setTitleForState(CCString:create("On"), Normal)
  T.eq(b:getTitleForState(Normal):getCString(), "On")
  local c = b:getTitleColorForState(Normal)
  T.eq(tolua.type(c), "const ccColor3B")
  T.raises(function() b:setTitleColorForState(c, Normal) end, "error in function 'setTitleColorForState'.")
  b:setColor(c)
  b:setTitleColorForState(ccc3(1, 2, 3), Normal)
  local back = b:getTitleColorForState(Normal)
  T.same({back.r, back.g, back.b}, {1, 2, 3})
  b:setOpacity(300)
  T.eq(b:getOpacity(), 44)
  b:setTextInterval(4.8)
  T.eq(b:getTextInterval(), 4)
  b:setTitleTTFSizeForState(13.5, Normal)
  T.eq(b:getTitleTTFSizeForState(Normal), 13.5)
  b:setTitleLabelForState(nil, Normal)
  local text = said(function() T.eq(b:getTitleLabelForState(CCControlStateDisabled), nil) end)
  has(text, "(Error): ## getTitleLabelForState return nil")
end)

T.case("selecting a radio button clears the others of its group", function()
  local scene = CCScene:create()
  director:replaceScene(scene)
  T.stepFrames(1)
  local layer = CCLayer:create()
  scene:addChild(layer)
  local function radio(group)
    local r = CCControlRadioButton:create(parts())
    r:setGroupID(group)
    layer:addChild(r)
    return r
  end
  local first, second, other = radio(3), radio(3), radio(4)
  T.eq(second:getGroupID(), 3)
  T.stepFrames(1)
  first:setSelected(true)
  other:setSelected(true)
  second:setSelected(true)
  T.same({first:isSelected(), second:isSelected(), other:isSelected()}, {false, true, true})
  -- Without a parent a radio button is in no group's way.
  local loose = CCControlRadioButton:create(parts())
  loose:setGroupID(3)
  loose:setSelected(true)
  T.same({loose:isSelected(), second:isSelected()}, {true, true})
end)

T.case("a value-changed handler that reads the button it is called for", function()
  local b = CCControlCheckButton:create(parts())
  local seen = {}
  b:addTargetWithActionForControlEvents(function(event, sender)
    seen[#seen + 1] = string.format("%d %s %s", event, tolua.type(sender), tostring(sender:isSelected()))
  end, CCControlEventValueChanged)
  T.sendControlEvents(b, CCControlEventValueChanged)
  T.same(seen, {"256 CCControlCheckButton false"})
end)

T.case("nothing a case made outlives it", function()
  -- What earlier cases left to the next frames goes first.
  CCDirector:sharedDirector():replaceScene(CCScene:create())
  T.stepFrames(3)
  T.fullGC()
  T.stepFrames(1)
  T.noLeaks(function()
    local b = CCControlRadioButton:create(parts())
    b:setColor(b:getTitleColorForState(Normal))
    b:addTargetWithActionForControlEvents(function() end, CCControlEventValueChanged)
    b:setSelected(true)
  end)
end)
