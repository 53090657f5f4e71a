local T = KiteTest
-- Exit handlers that remove nodes while the engine removes them: their own
-- node, a sibling, their parent, every child at once, or the whole scene by
-- replacing it. Each node's only owner is its parent (the autorelease pool
-- is drained first), so a removal that lets go of a node too early is a
-- use after free; each removal must give exactly one exit event per node.
local director = CCDirector:sharedDirector()

local stage = T.emptiedScene

-- A node whose handler counts its exits and then runs `onExit(node)`.
local function counted(exits, name, onExit)
  local node = CCNode:create()
  exits[name] = 0
  node:registerScriptHandler(function(event)
    if event.name ~= "exit" then return end
    exits[name] = exits[name] + 1
    if onExit then onExit(node) end
  end)
  return node
end

local function once(exits)
  for name, n in pairs(exits) do T.eq(n, 1, name .. "'s exit events") end
end

local removals = {
  { "removeChild", function(parent, node) parent:removeChild(node, true) end },
  { "removeAllChildrenWithCleanup", function(parent) parent:removeAllChildrenWithCleanup(true) end },
  { "removeFromParentAndCleanup", function(_, node) node:removeFromParentAndCleanup(true) end },
}

for _, r in ipairs(removals) do
  local how, remove = r[1], r[2]

  T.case("a node that removes itself on exit, through " .. how, function()
    local scene = stage()
    local exits = {}
    local node = counted(exits, "node", function(n) n:removeFromParentAndCleanup(true) end)
    scene:addChild(node)
    T.drainAutorelease()
    remove(scene, node)
    once(exits)
    T.eq(tolua.isnull(node), true, "the scene was its only owner")
    T.eq(scene:getChildrenCount(), 0)
  end)

  T.case("a node that removes its sibling on exit, through " .. how, function()
    local scene = stage()
    local exits = {}
    local later = counted(exits, "sibling")
    local first = counted(exits, "first", function() later:removeFromParentAndCleanup(true) end)
    scene:addChild(first)
    scene:addChild(later)
    T.drainAutorelease()
    remove(scene, first)
    T.eq(exits.first, 1)
    T.eq(exits.sibling, 1, "the sibling's exit")
    T.eq(tolua.isnull(later), true)
    if how == "removeAllChildrenWithCleanup" then T.eq(scene:getChildrenCount(), 0) end
  end)

  T.case("a child that removes its parent on exit, through " .. how, function()
    local scene = stage()
    local exits = {}
    local layer = counted(exits, "layer")
    local child = counted(exits, "child", function() layer:removeFromParentAndCleanup(true) end)
    layer:addChild(child)
    scene:addChild(layer)
    T.drainAutorelease()
    remove(scene, layer)
    once(exits)
    T.eq(tolua.isnull(layer), true)
    T.eq(tolua.isnull(child), true)
    T.eq(scene:getChildrenCount(), 0)
  end)
end

T.case("a child whose exit takes away the parent it is being removed from", function()
  local scene = stage()
  local exits = {}
  local layer = counted(exits, "layer")
  local child = counted(exits, "child", function() layer:removeFromParentAndCleanup(true) end)
  local other = counted(exits, "other")
  layer:addChild(child)
  layer:addChild(other)
  scene:addChild(layer)
  T.drainAutorelease()
  -- The layer's removal of its child frees the layer itself halfway.
  layer:removeChild(child, true)
  once(exits)
  T.eq(tolua.isnull(layer), true)
  T.eq(tolua.isnull(child), true)
  T.eq(tolua.isnull(other), true)
end)

T.case("an exit handler that adds a node while all children leave keeps it", function()
  local scene = stage()
  local exits = {}
  local newcomer
  local node = counted(exits, "node", function()
    newcomer = CCNode:create()
    scene:addChild(newcomer)
  end)
  scene:addChild(node)
  T.drainAutorelease()
  scene:removeAllChildrenWithCleanup(true)
  once(exits)
  T.eq(scene:getChildrenCount(), 1)
  T.eq(newcomer:getParent(), scene)
  T.eq(newcomer:isRunning(), true)
end)

T.case("a node that replaces the scene from its exit handler", function()
  local scene = stage()
  local exits = {}
  local node = counted(exits, "node", function(n)
    director:replaceScene(CCScene:create())
    n:removeFromParentAndCleanup(true)
  end)
  scene:addChild(node)
  T.drainAutorelease()
  scene:removeChild(node, true)
  once(exits)
  T.stepFrames(2)
  T.eq(director:getRunningScene() ~= scene, true, "the new scene runs")
end)

T.case("a node that replaces the scene again while the scene itself leaves", function()
  local scene = stage()
  local exits = {}
  local node = counted(exits, "node", function(n)
    director:replaceScene(CCScene:create())
    n:removeFromParentAndCleanup(true)
  end)
  scene:addChild(node)
  T.drainAutorelease()
  director:replaceScene(CCScene:create())
  T.stepFrames(3)
  once(exits)
  T.eq(tolua.isnull(node), true)
  T.eq(director:getRunningScene() ~= nil, true)
end)
