local T = KiteTest
-- Enter handlers that move nodes while the engine enters them: their parent,
-- their grandparent, a sibling on either side, the scene's whole content, or
-- the node itself, and ones that add or move a node instead. The tree is the
-- only owner of every node (the autorelease pool is drained before the scene
-- runs), so a walk that goes on with a node a handler let go of is a use
-- after free. Afterwards every node left in the running scene runs, no other
-- node does, and each living node heard one more entry than exit exactly
-- when it runs (a freed one as many of each).
local director = CCDirector:sharedDirector()

-- Counts a node's entries and exits; `onEnter(node)` runs at its first entry.
local function counted(events, name, onEnter)
  local node = CCNode:create()
  local e = { enter = 0, exit = 0, node = node }
  events[name] = e
  node:registerScriptHandler(function(event)
    if event.name == "enter" then
      e.enter = e.enter + 1
      if onEnter and e.enter == 1 then onEnter(node) end
    elseif event.name == "exit" then
      e.exit = e.exit + 1
    end
  end)
  return node
end

local function inScene(node, scene)
  while node do
    if node == scene then return true end
    node = node:getParent()
  end
  return false
end

local function consistent(events, scene)
  for name, e in pairs(events) do
    if tolua.isnull(e.node) then
      T.eq(e.enter, e.exit, name .. ": a freed node's entries and exits")
    else
      local running = e.node:isRunning()
      T.eq(running, inScene(e.node, scene), name .. " runs exactly when in the running scene")
      T.eq(e.enter - e.exit, running and 1 or 0, name .. "'s entries less exits")
    end
  end
end

-- Each case builds its tree under `scene` in `events` and returns what it
-- checks once the scene runs. `n` is the table of nodes by name.
local cases = {
  { "a child that removes its parent", function(scene, events, n)
      n.layer = counted(events, "layer")
      n.child = counted(events, "child", function() n.layer:removeFromParentAndCleanup(true) end)
      n.layer:addChild(n.child)
      scene:addChild(n.layer)
      return function()
        T.eq(tolua.isnull(n.layer), true, "the layer was let go of")
        T.eq(tolua.isnull(n.child), true)
        T.eq(scene:getChildrenCount(), 0)
      end
    end },
  { "a grandchild that removes its parent halfway through its siblings", function(scene, events, n)
      n.layer = counted(events, "layer")
      n.mid = counted(events, "mid")
      n.g = counted(events, "g", function() n.mid:removeFromParentAndCleanup(true) end)
      n.g2 = counted(events, "g2")
      n.mid:addChild(n.g)
      n.mid:addChild(n.g2)
      n.layer:addChild(n.mid)
      scene:addChild(n.layer)
      return function()
        T.eq(tolua.isnull(n.mid), true)
        T.eq(tolua.isnull(n.g2), true)
        T.eq(events.g2.enter, 0, "the later grandchild never entered")
        T.eq(n.layer:isRunning(), true)
        T.eq(n.layer:getChildrenCount(), 0)
      end
    end },
  { "a child of a clipping node that removes it", function(scene, events, n)
      n.stencil = counted(events, "stencil")
      n.clip = CCClippingNode:create(n.stencil)
      n.child = counted(events, "child", function() n.clip:removeFromParentAndCleanup(true) end)
      n.clip:addChild(n.child)
      scene:addChild(n.clip)
      return function()
        T.eq(tolua.isnull(n.clip), true)
        T.eq(events.stencil.enter, 0, "the stencil of a clipping node that never ran")
      end
    end },
  { "a child that removes itself", function(scene, events, n)
      n.layer = counted(events, "layer")
      n.child = counted(events, "child", function(self) self:removeFromParentAndCleanup(true) end)
      n.after = counted(events, "after")
      n.layer:addChild(n.child)
      n.layer:addChild(n.after)
      scene:addChild(n.layer)
      return function()
        T.eq(tolua.isnull(n.child), true)
        T.eq(n.after:isRunning(), true)
        T.eq(n.layer:getChildrenCount(), 1)
      end
    end },
  { "a child that removes the sibling before it", function(scene, events, n)
      n.layer = counted(events, "layer")
      n.before = counted(events, "before")
      n.child = counted(events, "child", function() n.before:removeFromParentAndCleanup(true) end)
      n.after = counted(events, "after")
      n.layer:addChild(n.before)
      n.layer:addChild(n.child)
      n.layer:addChild(n.after)
      scene:addChild(n.layer)
      return function()
        T.eq(tolua.isnull(n.before), true)
        T.eq(n.after:isRunning(), true, "the sibling after is not skipped")
        T.eq(n.layer:getChildrenCount(), 2)
      end
    end },
  { "a child that removes the sibling after it", function(scene, events, n)
      n.layer = counted(events, "layer")
      n.child = counted(events, "child", function() n.after:removeFromParentAndCleanup(true) end)
      n.after = counted(events, "after")
      n.layer:addChild(n.child)
      n.layer:addChild(n.after)
      scene:addChild(n.layer)
      return function()
        T.eq(tolua.isnull(n.after), true)
        T.eq(events.after.enter, 0)
        T.eq(n.child:isRunning(), true)
      end
    end },
  { "a grandchild that empties the scene", function(scene, events, n)
      n.layer = counted(events, "layer")
      n.mid = counted(events, "mid")
      n.g = counted(events, "g", function() scene:removeAllChildrenWithCleanup(true) end)
      n.mid:addChild(n.g)
      n.layer:addChild(n.mid)
      scene:addChild(n.layer)
      scene:addChild(counted(events, "other"))
      return function()
        T.eq(tolua.isnull(n.layer), true)
        T.eq(tolua.isnull(n.g), true)
        T.eq(scene:getChildrenCount(), 0)
      end
    end },
  { "a child that adds a sibling", function(scene, events, n)
      n.layer = counted(events, "layer")
      n.child = counted(events, "child", function() n.layer:addChild(counted(events, "newcomer")) end)
      n.layer:addChild(n.child)
      scene:addChild(n.layer)
      return function()
        T.eq(n.layer:getChildrenCount(), 2)
        T.eq(events.newcomer.node:isRunning(), true, "the newcomer entered with its parent")
      end
    end },
  { "a grandchild that moves its parent up to the scene", function(scene, events, n)
      n.layer = counted(events, "layer")
      n.mid = counted(events, "mid")
      n.g = counted(events, "g", function()
        n.mid:removeFromParentAndCleanup(false)
        scene:addChild(n.mid)
      end)
      n.g2 = counted(events, "g2")
      n.mid:addChild(n.g)
      n.mid:addChild(n.g2)
      n.layer:addChild(n.mid)
      scene:addChild(n.layer)
      return function()
        T.eq(n.mid:getParent(), scene)
        T.eq(n.g2:isRunning(), true)
        T.eq(n.layer:getChildrenCount(), 0)
      end
    end },
}

for _, c in ipairs(cases) do
  T.case(c[1] .. " while the scene starts to run", function()
    T.stepFrames(1)  -- a scene runs, which the new one replaces
    local scene = CCScene:create()
    local events = {}
    local check = c[2](scene, events, {})
    director:replaceScene(scene)
    T.drainAutorelease()
    T.stepFrames(2)
    T.eq(director:getRunningScene(), scene)
    check()
    consistent(events, scene)
  end)
end

T.case("a child added to a running layer that removes the layer", function()
  T.stepFrames(1)
  local scene = director:getRunningScene()
  scene:removeAllChildrenWithCleanup(true)
  local events = {}
  local layer = counted(events, "layer")
  scene:addChild(layer)
  T.drainAutorelease()
  local child = counted(events, "child", function() layer:removeFromParentAndCleanup(true) end)
  layer:addChild(child)
  T.eq(tolua.isnull(layer), true)
  T.drainAutorelease()
  T.eq(tolua.isnull(child), true)
  consistent(events, scene)
end)

-- A layer listening to the accelerometer, the keys or touches, removed
-- while it enters, by its own enter handler or by its child's: once let go
-- of, no dispatcher keeps it, nor reaches it with a sample or a key.
local removers = {
  { "its own enter handler", function(layer) return layer end },
  { "its child's enter handler", function(layer)
      local child = CCNode:create()
      layer:addChild(child)
      return child
    end },
}
local listeners = {
  { "the accelerometer", "setAccelerometerEnabled" },
  { "the keys", "setKeypadEnabled" },
  { "touches", "setTouchEnabled" },
}

for _, r in ipairs(removers) do
  for _, l in ipairs(listeners) do
    T.case("a layer listening to " .. l[1] .. " removed by " .. r[1] .. " as it enters", function()
      T.stepFrames(1)
      local scene = director:getRunningScene()
      scene:removeAllChildrenWithCleanup(true)
      local layer = CCLayer:create()
      layer[l[2]](layer, true)
      local heard = 0
      layer:registerScriptAccelerateHandler(function() heard = heard + 1 end)
      layer:registerScriptKeypadHandler(function() heard = heard + 1 end)
      r[2](layer):registerScriptHandler(function(event)
        if event.name == "enter" then layer:removeFromParentAndCleanup(true) end
      end)
      scene:addChild(layer)
      T.eq(layer:isRunning(), false)
      T.eq(scene:getChildrenCount(), 0)
      T.drainAutorelease()
      T.eq(tolua.isnull(layer), true, "nothing holds the layer")
      T.injectAccel(0.1, 0.2, 0.3, 5)
      T.injectKey(kTypeBackClicked)
      T.stepFrames(1)
      T.eq(heard, 0)
    end)
  end
end
