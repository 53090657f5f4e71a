-- A picture of the buttons as scripts build them, in the 64 x 64 view whose
-- centre is the world's origin, under a layer scaled to a quarter (the scene
-- is 256 x 256 points):
--   three push buttons sharing one nine-slice background, a 48-pixel image
--     of red, green, blue and yellow quadrants cut at 8 and 16 pixels from
--     its top left (not the default thirds): the stretched middle is red,
--     and the green and yellow of the right and bottom caps keep their
--     24 pixels (6 in the view) whatever the size, where a lost inset would
--     stretch them; preferred sizes 100 x 40 (top left), 200 x 60 (middle,
--     highlighted: its title turns cyan) and 60 x 60 (bottom left), each
--     with a title;
--   a selected check button (white box, green tick) at the bottom right;
--   an edit box showing its placeholder along the bottom.
local T = KiteTest
T.setBundle(T.dataDir())
T.writePng("quads.png", 48, 48, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff)
T.writePng("box.png", 16, 16, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff)
T.writePng("tick.png", 8, 8, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff)
T.writePng("field.png", 12, 12, 0x404040ff, 0x404040ff, 0x404040ff, 0x404040ff)

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local back = CCLayerColor:create(ccc4(30, 30, 50, 255), 64, 64)
back:setPosition(-32, -32)
scene:addChild(back)
local layer = CCLayer:create()
layer:setAnchorPoint(ccp(0, 0))
layer:setScale(0.25)
layer:setPosition(0, 0)
scene:addChild(layer)

local function button(title, w, h, x, y)
  local b = CCControlButton:create(title, "Arial", 28)
  b:setBackgroundSpriteForState(CCScale9Sprite:create(CCRectMake(8, 8, 8, 8), "quads.png"), CCControlStateNormal)
  b:setTitleColorForState(ccc3(255, 255, 255), CCControlStateNormal)
  b:setTitleColorForState(ccc3(0, 255, 255), CCControlStateHighlighted)
  b:setPreferredSize(CCSizeMake(w, h))
  b:setPosition(x, y)
  layer:addChild(b)
  return b
end
button("A", 100, 40, -70, 95)
local middle = button("B", 200, 60, 0, 30)
button("C", 60, 60, -90, -50)
middle:setHighlighted(true)

local textures = CCTextureCache:sharedTextureCache()
local check = CCControlCheckButton:create(T.makeLabel(), CCSprite:createWithTexture(textures:addImage("box.png")),
                                          CCSprite:createWithTexture(textures:addImage("tick.png")))
check:setScale(3)
check:setPosition(80, -50)
check:setSelected(true)
layer:addChild(check)

local field = CCEditBox:create(CCSizeMake(220, 36), CCScale9Sprite:create("field.png"))
field:setPlaceHolder("name")
field:setPlaceholderFontColor(ccc3(255, 200, 0))
field:setPosition(0, -105)
layer:addChild(field)

T.case("three buttons on one nine-slice background, a check button and an edit box", function()
  T.eq(middle:isHighlighted(), true)
  T.eq(check:isSelected(), true)
  T.stepFrames(2)
  T.matchGolden("bind_buttons")
end)
