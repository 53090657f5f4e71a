local T = KiteTest
-- Links a script sets between objects that do not own each other: a node's
-- parent link to a node that does not hold it, a particle system's batch
-- node, a trail's source node, a clipping node's stencil. A link to an
-- object the script then lets go of must not be followed into freed memory,
-- and a link that closes a circle (a node its own ancestor, a stencil that
-- draws its clipping node) is refused with a log line: followed, it never
-- ends.
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)
local tex = CCTextureCache:sharedTextureCache():addImage("tex.png")
local said, has = T.said, T.has

local stage = T.emptiedScene

-- A node the case holds itself, released at its end.
local function held()
  local node = CCNode:create()
  node:retain()
  return node
end

T.case("a parent link to a node that goes is cleared with it", function()
  local node = held()
  node:setParent(CCNode:create())
  T.drainAutorelease()
  T.eq(node:getParent(), nil)
  local p = node:convertToWorldSpace(ccp(1, 2))
  T.same({p.x, p.y}, {1, 2})
  node:release()
end)

T.case("a parent link moves the node's world place while both live, in either order of release", function()
  for _, parentFirst in ipairs({true, false}) do
    local node, parent = held(), held()
    T.drainAutorelease()  -- each is the case's alone
    parent:setPosition(10, 0)
    node:setParent(parent)
    T.eq(node:getParent(), parent)
    T.eq(node:convertToWorldSpace(ccp(0, 0)).x, 10)
    if parentFirst then
      parent:release()
      T.eq(node:getParent(), nil)
      node:release()
    else
      node:release()
      parent:release()
    end
  end
end)

local circles = {
  {"itself", function(a) return a end},
  {"a node whose parent is this one", function(a)
    local b = CCNode:create()
    b:setParent(a)
    return b
  end},
  {"a link three nodes round", function(a)
    local b, c = CCNode:create(), CCNode:create()
    b:setParent(a)
    c:setParent(b)
    return c
  end},
  {"its own child", function(a)
    local child = CCNode:create()
    a:addChild(child)
    return child
  end},
}

for _, c in ipairs(circles) do
  T.case("setParent to " .. c[1] .. " is refused", function()
    local a = CCNode:create()
    local parent = c[2](a)
    has(said(function() a:setParent(parent) end), "can't be its own ancestor")
    T.eq(a:getParent(), nil)
    local p = a:convertToWorldSpace(ccp(3, 4))
    T.same({p.x, p.y}, {3, 4})
    T.drainAutorelease()
  end)
end

T.case("a particle system takes no batch node that does not hold it", function()
  local scene = stage()
  local sun = CCParticleSun:create()
  scene:addChild(sun)
  has(said(function() sun:setBatchNode(CCParticleBatchNode:createWithTexture(tex, 10)) end),
      "the batch node does not hold the system")
  T.eq(sun:getBatchNode(), nil)
  T.drainAutorelease()  -- the batch node goes
  T.stepFrames(3)
  scene:removeChild(sun, true)
  T.stepFrames(1)
end)

T.case("a particle system that outlives its batch node draws on its own", function()
  local scene = stage()
  local batch = CCParticleBatchNode:createWithTexture(tex, 10)
  local sun = CCParticleSun:create()
  batch:addChild(sun)
  T.eq(tolua.isnull(sun:getBatchNode()), false)
  -- The script holds the system past its batch node.
  sun:retain()
  batch = nil
  T.drainAutorelease()
  T.eq(sun:getBatchNode(), nil)
  T.eq(sun:getParent(), nil)
  scene:addChild(sun)
  sun:release()
  T.stepFrames(3)
  scene:removeChild(sun, true)
  T.stepFrames(1)
end)

T.case("a trail holds its source node", function()
  local scene = stage()
  local sprite = CCSprite:createWithTexture(tex)
  scene:addChild(sprite)
  local source = CCNode:create()
  source:setPosition(5, 5)
  sprite:runAction(CCActionTrail:create(source))
  source = nil
  T.drainAutorelease()
  T.stepFrames(5)
  sprite:stopAllActions()
  -- And a copy holds it as well.
  local trail = CCActionTrail:create(CCNode:create())
  local copy = tolua.cast(trail:copyWithZone(nil), "CCActionTrail")
  sprite:runAction(copy)
  copy:release()
  trail = nil
  T.drainAutorelease()
  T.stepFrames(3)
  scene:removeChild(sprite, true)
  T.stepFrames(1)
end)

local stencils = {
  {"the clipping node itself", function(clip) return clip end},
  {"its parent", function(clip, scene)
    local parent = CCNode:create()
    scene:addChild(parent)
    clip:removeFromParentAndCleanup(false)
    parent:addChild(clip)
    return parent
  end},
  {"the scene", function(_, scene) return scene end},
  {"a clipping node whose stencil is this one", function(clip, scene)
    local other = CCClippingNode:create()
    other:setStencil(clip)
    scene:addChild(other)
    return other
  end},
  {"an ancestor of another clipping node's stencil that is this one", function(clip)
    local holder = CCNode:create()
    local other = CCClippingNode:create(clip)
    holder:addChild(other)
    return holder
  end},
}

for _, s in ipairs(stencils) do
  T.case("setStencil to " .. s[1] .. " is refused", function()
    local scene = stage()
    local clip = CCClippingNode:create()
    scene:addChild(clip)
    clip:addChild(CCSprite:createWithTexture(tex))
    local stencil = s[2](clip, scene)
    has(said(function() clip:setStencil(stencil) end), "the stencil draws the clipping node itself")
    T.stepFrames(2)
    scene:removeAllChildrenWithCleanup(true)
    T.stepFrames(1)
  end)
end

T.case("a clipping node cannot be added under its own stencil", function()
  local scene = stage()
  local stencil = CCSprite:createWithTexture(tex)
  local clip = CCClippingNode:create(stencil)
  has(said(function() stencil:addChild(clip) end), "a node can't be added under itself")
  T.eq(clip:getParent(), nil)
  scene:addChild(clip)
  T.stepFrames(2)
  -- The stencil may still take other children, and change.
  stencil:addChild(CCSprite:createWithTexture(tex))
  clip:setStencil(CCSprite:createWithTexture(tex))
  T.stepFrames(2)
  scene:removeChild(clip, true)
  T.stepFrames(1)
end)
