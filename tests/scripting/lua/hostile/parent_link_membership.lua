local T = KiteTest
-- One truth for where a node is: in at most one children array, its parent
-- link naming that array's owner. A script's setParent on a child is the
-- removal it implies; setters that would point at a node drawing their own
-- node are refused with a log line naming the class and setter.

local stage = T.emptiedScene
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)
local said, has = T.said, T.has

-- A node whose handler counts its exits and runs `onExit(node)`.
local function counted(onExit)
  local node = CCNode:create()
  local exits = {n = 0}
  node:registerScriptHandler(function(event)
    if event.name ~= "exit" then return end
    exits.n = exits.n + 1
    if onExit then onExit(node) end
  end)
  return node, exits
end

T.case("after setParent(nil) the old parent no longer holds the child, and another may take it", function()
  local scene = stage()
  local a, b, c = CCNode:create(), CCNode:create(), CCNode:create()
  scene:addChild(c)
  a:addChild(b)
  b:setParent(nil)
  T.eq(a:getChildrenCount(), 0)
  T.eq(b:getParent(), nil)
  a:removeChild(b, true)  -- not a child any more: nothing
  c:addChild(b)
  T.eq(a:getChildrenCount(), 0)
  T.eq(c:getChildrenCount(), 1)
  T.eq(b:getParent(), c)
  T.drainAutorelease()
  T.eq(tolua.isnull(b), false, "c holds it")
end)

local moves = {
  {"nil", function() return nil end},
  {"a node that does not hold it", function() return CCNode:create() end},
}
for _, m in ipairs(moves) do
  T.case("setParent(" .. m[1] .. ") on a running child is its removal: one exit, no cleanup", function()
    local scene = stage()
    local node, exits = counted()
    node:runAction(CCDelayTime:create(100))
    scene:addChild(node)
    T.stepFrames(1)
    local parent = m[2]()
    node:setParent(parent)
    T.eq(exits.n, 1)
    T.eq(node:isRunning(), false)
    T.eq(scene:getChildrenCount(), 0)
    T.eq(node:getParent(), parent)
    T.eq(node:numberOfRunningActions(), 1, "no cleanup")
    -- The script may still place it: the pool, not the old parent, holds it now.
    node:setParent(nil)
    scene:addChild(node)
    T.eq(node:getParent(), scene)
    T.eq(node:isRunning(), true)
    T.stepFrames(1)
    scene:removeChild(node, true)
  end)
end

T.case("an exit handler that sets the parent itself during setParent(nil) leaves one removal", function()
  local scene = stage()
  local node, exits = counted(function(n) n:setParent(nil) end)
  scene:addChild(node)
  node:setParent(nil)
  T.eq(exits.n, 1)
  T.eq(scene:getChildrenCount(), 0)
  T.eq(node:getParent(), nil)
end)

T.case("setParent to a node the child draws is refused before anything moves", function()
  local scene = stage()
  local node = CCNode:create()
  local below = CCNode:create()
  node:addChild(below)
  scene:addChild(node)
  has(said(function() node:setParent(below) end), "can't be its own ancestor")
  T.eq(node:getParent(), scene)
  T.eq(node:isRunning(), true)
  -- Through a kept link too: the render texture draws its sprite.
  local r = CCRenderTexture:create(8, 8)
  local s = CCSprite:create("tex.png")
  r:setSprite(s)
  has(said(function() r:setParent(s) end), "can't be its own ancestor")
  T.eq(r:getParent(), nil)
  scene:removeChild(node, true)
end)

-- A menu item shows its label and images as children: the item itself or
-- one of its ancestors cannot become one, and the item keeps what it had.
local itemSetters = {
  {"CCMenuItemSprite::setNormalImage", "getNormalImage", "setNormalImage"},
  {"CCMenuItemSprite::setSelectedImage", "getSelectedImage", "setSelectedImage"},
  {"CCMenuItemSprite::setDisabledImage", "getDisabledImage", "setDisabledImage"},
}
for _, s in ipairs(itemSetters) do
  T.case(s[1] .. " refuses the item and its ancestors", function()
    local item = CCMenuItemSprite:create(CCSprite:create("tex.png"), CCSprite:create("tex.png"),
                                         CCSprite:create("tex.png"))
    local before = item[s[2]](item)
    local top = CCSprite:create("tex.png")
    local menu = CCMenu:create()
    top:addChild(menu)
    menu:addChild(item)
    for _, node in ipairs({item, menu, top}) do
      has(said(function() item[s[3]](item, node) end), s[1] .. ": the image draws the menu item itself")
      T.eq(item[s[2]](item), before)
    end
    T.eq(top:isVisible(), true)
  end)
end

T.case("CCMenuItemLabel::setLabel refuses the item and its ancestors", function()
  local label = CCLabelTTF:create("a", "Arial", 12)
  local item = CCMenuItemLabel:create(label)
  local top = CCLabelTTF:create("b", "Arial", 12)
  top:addChild(item)
  for _, node in ipairs({item, top}) do
    has(said(function() item:setLabel(node) end), "CCMenuItemLabel::setLabel: the label draws the menu item itself")
    T.eq(item:getLabel(), label)
  end
end)

T.case("a toggle keeps showing its sub-item when the next one is its ancestor", function()
  local first = CCMenuItemFont:create("a")
  local toggle = CCMenuItemToggle:create(first)
  local top = CCMenuItemSprite:create(CCSprite:create("tex.png"), nil)
  toggle:getSubItems():addObject(top)  -- the array is the toggle's own
  top:addChild(toggle)
  has(said(function() toggle:setSelectedIndex(1) end),
      "CCMenuItemToggle::setSelectedIndex: the sub-item draws the toggle itself")
  T.eq(toggle:getSelectedIndex(), 0)
  T.eq(first:getParent(), toggle)
  has(said(function() toggle:addSubItem(top) end), "CCMenuItemToggle::addSubItem")
  toggle:getSubItems():removeAllObjects()
end)

T.case("a switch cannot be added under its own images or labels", function()
  local scene = stage()
  local on, off = CCSprite:create("tex.png"), CCSprite:create("tex.png")
  local onLabel = CCLabelTTF:create("on", "Arial", 8)
  local sw = CCControlSwitch:create(CCSprite:create("tex.png"), on, off, CCSprite:create("tex.png"), onLabel, nil)
  for _, node in ipairs({on, off, onLabel}) do
    scene:addChild(node)
    has(said(function() node:addChild(sw) end), "a node can't be added under itself")
    T.eq(sw:getParent(), nil)
    scene:removeChild(node, false)
  end
  scene:addChild(sw)
  sw:setOn(false)
  T.stepFrames(20)
  T.eq(sw:isOn(), false)
  scene:removeChild(sw, true)
end)
