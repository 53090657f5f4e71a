-- Menus, menu items and the parallax node from scripts: taps injected on a
-- running menu, handlers replaced and run nested in a script's own call,
-- the own-type getters, the overload chains, the value copies and the null
-- objects the engine must take without harm.
local T = KiteTest
local said, has = T.saidTagged, T.has

T.stepFrames(1)

local freshScene = T.freshScene

-- A menu at the world's origin holding one 20 x 20 item there; view pixel
-- (32, 32) is on the item.
local function runningMenu(scene, item)
  item:setContentSize(CCSizeMake(20, 20))
  local menu = CCMenu:createWithItem(item)
  menu:setPosition(0, 0)
  scene:addChild(menu)
  T.stepFrames(1)
  return menu
end

-- No script makes a bare item: a label item stands in for one.
local function anItem()
  return CCMenuItemLabel:create(T.makeLabel())
end

local function tap(x, y)
  T.injectTouch(CCTOUCHBEGAN, 1, x or 32, y or 32)
  T.injectTouch(CCTOUCHENDED, 1, x or 32, y or 32)
end

T.case("nothing a case made outlives it", function()
  T.noLeaks(function()
    local item = CCMenuItemFont:create("n")
    item:registerScriptTapHandler(function() end)
    local c = item:getDisabledColor()
    item:setDisabledColor(c)
    local r = item:rect()
    local toggle = CCMenuItemToggle:create(item)
    toggle:getColor()
  end)
end)

T.case("a tap on a running menu's item calls its handler once with the tag", function()
  local scene = freshScene()
  local item = CCMenuItemFont:create("go")
  item:setTag(42)
  local calls = {}
  item:registerScriptTapHandler(function(...) calls[#calls + 1] = {...} end)
  runningMenu(scene, item)
  tap()
  T.eq(#calls, 1)
  T.eq(#calls[1], 1, "one argument")
  T.eq(calls[1][1], 42)
  -- A tap beside the item reaches nothing.
  tap(2, 2)
  T.eq(#calls, 1)
  item:setEnabled(false)
  tap()
  T.eq(#calls, 1, "a disabled item calls nothing")
  item:activate()
  T.eq(#calls, 1, "nor does its activation")
end)

T.case("a second handler replaces the first and lets it go", function()
  local scene = freshScene()
  local item = anItem()
  runningMenu(scene, item)
  local base = T.handlerCount()
  local first, second = 0, 0
  item:registerScriptTapHandler(function() first = first + 1 end)
  T.eq(T.handlerCount(), base + 1)
  item:registerScriptTapHandler(function() second = second + 1 end)
  T.eq(T.handlerCount(), base + 1, "the first handler is released")
  tap()
  T.eq(first, 0)
  T.eq(second, 1)
  item:unregisterScriptTapHandler()
  T.eq(T.handlerCount(), base)
  tap()
  T.eq(second, 1)
  -- Destroying the item gives its handler back too.
  item:registerScriptTapHandler(function() end)
  T.eq(T.handlerCount(), base + 1)
  item:removeFromParentAndCleanup(true)
  item = nil
  T.drainAutorelease()
  T.fullGC()
  T.eq(T.handlerCount(), base)
end)

T.case("a handler may take its own menu and item away during the tap", function()
  local scene = freshScene()
  local item = CCMenuItemFont:create("bye")
  local menu = runningMenu(scene, item)
  local base = T.handlerCount()
  local calls = 0
  item:registerScriptTapHandler(function(tag)
    calls = calls + 1
    item:unregisterScriptTapHandler()
    menu:removeFromParentAndCleanup(true)
  end)
  tap()
  T.eq(calls, 1)
  T.eq(T.handlerCount(), base)
  T.stepFrames(1)
  T.fullGC()
  -- The frame let the menu and its item go: their boxes are refused now.
  T.err(function() item:activate() end, "Attempt to call a cpp-removed object(NULL).")
  tap()
  T.eq(calls, 1)
end)

T.case("activate from a script runs the handler inside the call", function()
  local item = CCMenuItemLabel:create(T.makeLabel())
  item:setTag(7)
  local depth, seen = 0, nil
  item:registerScriptTapHandler(function(tag)
    seen = {tag, depth}
    -- The handler's own calls into the engine keep the outer call intact.
    item:setTag(8)
  end)
  local function caller(a, b, c)
    depth = 1
    item:activate()
    depth = 0
    return a, b, c
  end
  local a, b, c = caller("x", 2, item)
  T.eq(seen[1], 7)
  T.eq(seen[2], 1, "run while the caller's call was open")
  T.eq(a, "x")
  T.eq(b, 2)
  T.eq(rawequal(c, item), true)
  T.eq(item:getTag(), 8)
  -- A handler that raises is reported; the caller goes on.
  item:registerScriptTapHandler(function() error("tap failed") end)
  local ok = pcall(function() item:activate() end)
  T.eq(ok, true)
  item:unregisterScriptTapHandler()
end)

T.case("the own-type getters: the node's own class, or nil and its line", function()
  local empty = CCMenuItemLabel:create(nil)
  local sprites = CCMenuItemSprite:create(nil, nil)
  local cases = {
    {"getLabel", function() return empty:getLabel() end},
    {"getNormalImage", function() return sprites:getNormalImage() end},
    {"getSelectedImage", function() return sprites:getSelectedImage() end},
    {"getDisabledImage", function() return sprites:getDisabledImage() end},
  }
  for _, c in ipairs(cases) do
    local result, n
    local text = said(function() n = select("#", c[2]()); result = c[2]() end)
    T.eq(result, nil, c[1])
    T.eq(n, 1, c[1] .. " gives one result")
    has(text, "(Error): ## " .. c[1] .. " return nil")
  end
  local font = CCMenuItemFont:create("A")
  local label = font:getLabel()
  T.eq(tolua.type(label), "CCLabelTTF")
  T.eq(said(function() font:getLabel() end):find("return nil", 1, true), nil)
  -- Sprites the item made itself: no script box yet, and a plain sprite
  -- sets no type name of its own.
  local files = CCMenuItemImage:create("a.png", "b.png")
  T.eq(tolua.type(files:getNormalImage()), "CCNode")
  T.eq(tolua.type(files:getSelectedImage()), "CCNode")
  -- A node the script already holds comes back as its own box.
  local plain = CCSprite:create()
  local item = CCMenuItemSprite:create(plain, CCSprite:create())
  T.eq(rawequal(item:getNormalImage(), plain), true, "the sprite's own box")
  T.eq(item:getDisabledImage(), nil, "two nodes give no disabled image")
end)

T.case("the overload chains of the sprite and image items", function()
  local a, b, c = CCSprite:create(), CCSprite:create(), CCSprite:create()
  local three = CCMenuItemSprite:create(a, b, c)
  T.eq(rawequal(three:getDisabledImage(), c), true)
  T.argerr(function() return CCMenuItemSprite:create(a) end, "create", 3, "[no object]", "CCNode")
  T.argerr(function() return CCMenuItemSprite:create(a, b, c, a) end, "create", 5, "CCSprite", "[no object]")

  local empty = CCMenuItemImage:create()
  T.eq(tolua.type(empty), "CCMenuItemImage")
  T.eq(empty:getNormalImage(), nil)
  local two = CCMenuItemImage:create("a.png", "b.png")
  T.eq(tolua.type(two), "CCMenuItemImage")
  T.eq(two:getDisabledImage(), nil, "two files give no disabled image")
  T.eq(tolua.type(two:getNormalImage()), "CCNode")
  local all = CCMenuItemImage:create("a.png", "b.png", "c.png")
  T.eq(tolua.type(all:getDisabledImage()), "CCNode")
  T.argerr(function() return CCMenuItemImage:create("a.png") end, "create", 3, "[no object]", "string")
  T.argerr(function() return CCMenuItemImage:create(1, {}) end, "create", 3, "table", "string")
end)

T.case("CCMenu:addChild: z 0 and tag -1 by default, menu items only", function()
  local menu = CCMenu:create()
  local item = anItem()
  menu:addChild(item)
  T.eq(item:getZOrder(), 0)
  T.eq(item:getTag(), -1)
  local tagged = anItem()
  menu:addChild(tagged, 3, 9)
  T.eq(tagged:getZOrder(), 3)
  T.eq(tagged:getTag(), 9)
  T.eq(rawequal(menu:getChildByTag(9), tagged), true)
  T.argerr(function() menu:addChild(CCNode:create()) end, "addChild", 2, "CCNode", "CCMenuItem")
  T.argerr(function() menu:addChild(anItem(), nil) end, "addChild", 3, "nil", "number")
  T.argerr(function() menu:addChild(anItem(), 1, nil) end, "addChild", 4, "nil", "number")
  -- A nil child is the node's own refusal: nothing added, no harm.
  menu:addChild(nil)
  T.eq(menu:getChildrenCount(), 2)
end)

T.case("the grid layouts refuse every script call and reach no layout", function()
  local menu = CCMenu:create()
  local item = anItem()
  item:setPosition(3, 4)
  menu:addChild(item)
  for _, name in ipairs({"alignItemsInColumns", "alignItemsInRows"}) do
    T.argerr(function() menu[name](menu, 1) end, name, 3, "[no object]", "const va_list")
    T.argerr(function() menu[name](menu, 1, nil) end, name, 3, "nil", "value")
    T.argerr(function() menu[name](menu, 1, {}) end, name, 3, "table", "const va_list")
    -- A box made by hand passes the checks: logged, nothing laid out.
    local text = said(function() menu[name](menu, 1, T.fakeBox("va_list")) end)
    has(text, name .. ": a script cannot give an argument list")
    T.eq(item:getPositionX(), 3)
    T.eq(item:getPositionY(), 4)
  end
  menu:alignItemsHorizontallyWithPadding(5)
  T.eq(item:getPositionX(), 0, "the list-free layouts do place it")
end)

T.case("the parallax node's two addChild forms", function()
  local parallax = CCParallaxNode:create()
  local refused = CCNode:create()
  local text = said(function() parallax:addChild(refused, 1, 5) end)
  has(text, "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead")
  T.eq(refused:getParent(), nil)
  T.eq(parallax:getChildrenCount(), 0)
  T.argerr(function() parallax:addChild(CCNode:create()) end, "addChild", 3, "[no object]", "number")
  T.argerr(function() parallax:addChild(CCNode:create(), 1, ccp(0, 0)) end,
           "addChild", 5, "[no object]", "const CCPoint")
  -- A nil child in either form is the parallax node's refusal.
  parallax:addChild(nil, 1, ccp(1, 1), ccp(0, 0))
  parallax:addChild(nil, 1, 5)
  T.eq(parallax:getChildrenCount(), 0)

  -- The children follow the absolute position by their ratio.
  local parent = CCNode:create()
  parent:setPosition(50, 0)
  parallax:setPosition(100, 0)
  parent:addChild(parallax)
  local half, fixed = CCNode:create(), CCNode:create()
  local ratio, offset = ccp(0.5, 1), ccp(10, 0)
  parallax:addChild(half, 0, ratio, offset)
  -- The points are copies: changing them later moves nothing.
  ratio.x, offset.x = 9, 99
  parallax:addChild(fixed, 1, ccp(0, 0), ccp(0, 5))
  T.eq(parallax:getChildrenCount(), 2)
  local steps = {{50, 0, -65, -150, 5}, {70, 8, -75, -170, -3}}
  for _, s in ipairs(steps) do
    parent:setPosition(s[1], s[2])
    parallax:visit()
    T.near(half:getPositionX(), s[3], 1e-3, "half x")
    T.near(fixed:getPositionX(), s[4], 1e-3, "fixed x")
    T.near(fixed:getPositionY(), s[5], 1e-3, "fixed y")
  end
  parallax:removeChild(half, true)
  T.eq(parallax:getChildrenCount(), 1)
  parallax:removeAllChildrenWithCleanup(true)
  T.eq(parallax:getChildrenCount(), 0)
end)

T.case("colours: the disabled colour is a const copy setColor refuses", function()
  local item = CCMenuItemFont:create("c")
  item:setDisabledColor(ccc3(1, 2, 3))
  local disabled = item:getDisabledColor()
  T.eq(tolua.type(disabled), "const ccColor3B")
  T.eq(disabled.r + disabled.g + disabled.b, 6)
  item:setDisabledColor(disabled)
  T.argerr(function() item:setColor(disabled) end, "setColor", 2, "const ccColor3B", "ccColor3B")
  T.argerr(function() item:setColor(nil) end, "setColor", 2, "nil", "value")
  item:setColor(ccc3(10, 20, 30))
  local colour = item:getColor()
  T.eq(tolua.type(colour), "ccColor3B")
  T.eq(colour.g, 20)
  -- The copies are the script's own.
  colour.g = 99
  T.eq(item:getColor().g, 20)
  local again = item:getDisabledColor()
  T.eq(rawequal(again, disabled), false)
  T.eq(again.b, 3)
  -- Each class's setColor reaches its own override.
  local toggle = CCMenuItemToggle:create(CCMenuItemFont:create("t"))
  toggle:setColor(ccc3(4, 5, 6))
  T.eq(toggle:selectedItem():getColor().b, 6)
  local menu = CCMenu:create()
  T.argerr(function() menu:setColor(item:getDisabledColor()) end, "setColor", 2, "const ccColor3B", "ccColor3B")
  menu:setColor(ccc3(7, 8, 9))
  T.eq(menu:getColor().r, 7)
  local r = anItem()
  r:setContentSize(CCSizeMake(10, 6))
  r:setPosition(20, 30)
  local rect = r:rect()
  T.eq(tolua.type(rect), "CCRect")
  T.eq(rect.origin.x, 15)
  T.eq(rect.size.height, 6)
end)

T.case("the toggle's sub-items are its own array", function()
  local first, second = CCMenuItemFont:create("1"), CCMenuItemFont:create("2")
  local toggle = CCMenuItemToggle:create(first)
  local items = toggle:getSubItems()
  T.eq(tolua.type(items), "CCArray")
  T.eq(rawequal(toggle:getSubItems(), items), true)
  items:addObject(second)
  T.eq(items:count(), 2)
  toggle:setSelectedIndex(1)
  T.eq(toggle:getSelectedIndex(), 1)
  T.eq(rawequal(toggle:selectedItem(), second), true)
  toggle:activate()
  T.eq(toggle:getSelectedIndex(), 0, "activation steps to the next, wrapping")
  toggle:addSubItem(CCMenuItemFont:create("3"))
  T.eq(items:count(), 3)
  -- A nil array would be kept and the next sub-item added to none.
  T.argerr(function() toggle:setSubItems(nil) end, "setSubItems", 2, "nil", "value")
  T.eq(items:count(), 3)
  local fresh = CCArray:create()
  fresh:addObject(CCMenuItemFont:create("x"))
  toggle:setSubItems(fresh)
  T.eq(rawequal(toggle:getSubItems(), fresh), true)
  toggle:addSubItem(CCMenuItemFont:create("y"))
  T.eq(fresh:count(), 2)
end)

T.case("the font item's class-wide defaults reach later items only", function()
  local size, name = CCMenuItemFont:fontSize(), CCMenuItemFont:fontName()
  local before = CCMenuItemFont:create("before")
  CCMenuItemFont:setFontSize(40)
  T.eq(CCMenuItemFont:fontSize(), 40)
  CCMenuItemFont:setFontName("Serif")
  T.eq(CCMenuItemFont:fontName(), "Serif")
  local after = CCMenuItemFont:create("after")
  T.eq(after:fontSizeObj(), 40)
  T.eq(after:fontNameObj(), "Serif")
  T.eq(before:fontSizeObj(), size)
  T.eq(before:fontNameObj(), name)
  -- The size is unsigned: a negative one saturates at 0.
  CCMenuItemFont:setFontSize(-3)
  T.eq(CCMenuItemFont:fontSize(), 0)
  after:setFontSizeObj(12)
  T.eq(after:fontSizeObj(), 12)
  after:setFontNameObj(nil)
  T.eq(after:fontNameObj(), "")
  CCMenuItemFont:setFontSize(size)
  CCMenuItemFont:setFontName(name)
  T.argerr(function() CCMenuItemFont.setFontSize(CCMenuItemFont) end, "setFontSize", 2, "[no object]", "number")
end)

T.case("null objects the engine takes without harm", function()
  T.eq(CCMenu:createWithArray(nil):getChildrenCount(), 0)
  T.eq(CCMenu:createWithItem(nil):getChildrenCount(), 0)
  local toggle = CCMenuItemToggle:create(nil)
  T.eq(toggle:selectedItem(), nil)
  toggle:activate()
  toggle:selected()
  toggle:addSubItem(nil)
  local label = CCMenuItemLabel:create(nil)
  label:setString("x")
  label:setColor(ccc3(1, 1, 1))
  label:setEnabled(false)
  label:setLabel(nil)
  local sprite = CCMenuItemSprite:create(nil, nil, nil)
  sprite:setColor(ccc3(1, 1, 1))
  sprite:selected()
  sprite:setEnabled(false)
  sprite:setNormalImage(nil)
  local image = CCMenuItemImage:create()
  image:setNormalSpriteFrame(nil)
  image:setSelectedSpriteFrame(nil)
  image:setDisabledSpriteFrame(nil)
  T.eq(image:getNormalImage(), nil)
  T.eq(tolua.type(CCMenuItemAtlasFont:create("1", nil, 8, 8, 48)), "nil")
  T.eq(tolua.type(CCMenuItemFont:create(nil)), "CCMenuItemFont")
  local parallax = CCParallaxNode:create()
  parallax:removeChild(nil, true)
  T.eq(parallax:getChildrenCount(), 0)
end)
