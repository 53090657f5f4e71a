-- A picture of menus, a parallax node and a draw node as scripts build
-- them, in the 64 x 64 view whose centre is the world's origin:
--   top row, a menu: a text item "Go", an image item made from sprite
--     frames (red over green) and a toggle of two image items (blue, then
--     yellow) moved to its yellow one by a tap;
--   middle row, a parallax node with a green bar (ratio 0.5, offset -20)
--     and a blue bar (ratio 0, offset 4) whose parent the script moved 16
--     points to the right: the green bar follows half of it, to x -12, the
--     blue one stays at x 4;
--   bottom row, a draw node: an orange dot, a cyan segment and a white
--     rectangle with a red border.
local T = KiteTest
T.setBundle(T.dataDir())
T.writePng("frames.png", 16, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff)
local textures = CCTextureCache:sharedTextureCache()
local sheet = textures:addImage("frames.png")
local function frame(x, y)
  return CCSpriteFrame:createWithTexture(sheet, CCRectMake(x, y, 8, 4))
end

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local back = CCLayerColor:create(ccc4(30, 30, 50, 255), 64, 64)
back:setPosition(-32, -32)
scene:addChild(back)

-- The menu, on the top row.
CCMenuItemFont:setFontSize(12)
local label = CCMenuItemFont:create("Go")
label:setPosition(-20, 22)
local image = CCMenuItemImage:create()
image:setNormalSpriteFrame(frame(0, 0))
image:setSelectedSpriteFrame(frame(8, 0))
image:setScale(1.5)
image:setPosition(0, 22)
local function swatch(x, y)
  local item = CCMenuItemImage:create()
  item:setNormalSpriteFrame(frame(x, y))
  item:setScale(1.5)
  return item
end
local toggle = CCMenuItemToggle:create(swatch(0, 4))
toggle:addSubItem(swatch(8, 4))
toggle:setPosition(20, 22)
local menu = CCMenu:create()
menu:setPosition(0, 0)
for _, item in ipairs({label, image, toggle}) do menu:addChild(item) end
scene:addChild(menu)
T.stepFrames(1)
-- View pixel (52, 10) is world (20, 22), the toggle's centre.
T.injectTouch(CCTOUCHBEGAN, 1, 52, 10)
T.injectTouch(CCTOUCHENDED, 1, 52, 10)

-- The parallax node, on the middle row.
local function bar(x, y)
  local s = CCSprite:createWithSpriteFrame(frame(x, y))
  s:setAnchorPoint(ccp(0, 0))
  return s
end
local parent = CCNode:create()
scene:addChild(parent)
local parallax = CCParallaxNode:create()
parent:addChild(parallax)
parallax:addChild(bar(8, 0), 0, ccp(0.5, 0), ccp(-20, 0))
parallax:addChild(bar(0, 4), 1, ccp(0, 0), ccp(4, 0))
T.stepFrames(1)
parent:setPosition(16, 0)

-- The draw node, on the bottom row.
local draw = CCDrawNode:create()
draw:drawDot(ccp(-20, -20), 5, ccc4f(1, 0.5, 0, 1))
draw:drawSegment(ccp(-8, -26), ccp(4, -14), 2, ccc4f(0, 1, 1, 1))
draw:drawRectangle(CCRectMake(12, -26, 14, 10), ccc4f(1, 1, 1, 1), 1, ccc4f(1, 0, 0, 1))
scene:addChild(draw)

T.case("menus, a parallax node and a draw node as scripts build them", function()
  T.eq(toggle:getSelectedIndex(), 1, "the tap moved the toggle")
  T.stepFrames(2)
  T.matchGolden("bind_menus")
end)

T.case("the picture shows the toggle's state and the parallax move", function()
  toggle:setSelectedIndex(0)
  T.stepFrames(1)
  T.eq(pcall(T.matchGolden, "bind_menus"), false, "the blue sub-item differs")
  toggle:setSelectedIndex(1)
  parent:setPosition(0, 0)
  T.stepFrames(1)
  T.eq(pcall(T.matchGolden, "bind_menus"), false, "the unmoved parent differs")
  parent:setPosition(16, 0)
  T.stepFrames(1)
  T.matchGolden("bind_menus")
end)
