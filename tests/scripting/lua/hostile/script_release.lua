local T = KiteTest
-- A script's release of a reference that is not its own: the last one of a
-- value Lua's collector owns (a CCSizeMake size), or one that only an
-- autorelease pool's entries hold. Let through, the object is freed and the
-- collector or the pool's drain then frees it a second time; refused, with a
-- log line, the holder gives it back as usual. A release of a reference the
-- script holds goes ahead: one it took with retain, or the one a new or a
-- copy handed it. (unowned_release.lua has the references other engine
-- holders keep.)
local said, has = T.said, T.has

local function refused(obj)
  local before = obj:retainCount()
  has(said(function() obj:release() end), ":release: refused")
  T.eq(tolua.isnull(obj), false, "still alive")
  T.eq(obj:retainCount(), before, "nothing released")
end

local function released(obj, count)
  T.eq(said(function() obj:release() end), "", "no log line")
  if count == 0 then
    T.eq(tolua.isnull(obj), true, "freed by the release")
  else
    T.eq(obj:retainCount(), count)
  end
end

-- Values Lua owns: each is collected once the script drops it.
local values = {
  {"CCSizeMake", function() return CCSizeMake(3, 4) end},
  {"CCRectMake", function() return CCRectMake(1, 2, 3, 4) end},
  {"ccp", function() return ccp(1, 2) end},
}

for _, v in ipairs(values) do
  T.case(string.format("a release of %s's only reference is refused; the collector frees it once", v[1]), function()
    local owned = T.ownedTotal()
    local value = v[2]()
    refused(value)
    refused(value)
    value = nil
    T.fullGC()
    T.eq(T.ownedTotal(), owned, "collected")
  end)

  T.case(string.format("%s retained by the script is released back to the collector's reference", v[1]), function()
    local owned = T.ownedTotal()
    local value = v[2]()
    value:retain()
    released(value, 1)
    refused(value)
    value = nil
    T.fullGC()
    T.eq(T.ownedTotal(), owned, "collected")
  end)
end

-- Engine objects whose references are pool entries: `make` answers the object
-- and the count of its references that the script took itself.
local pooled = {
  {"a created node", function() return CCNode:create(), 0 end},
  {"a node autoreleased twice", function()
    local node = CCNode:create()
    node:retain()
    node:autorelease()
    return node, 0
  end},
  {"a retained node", function()
    local node = CCNode:create()
    node:retain()
    return node, 1
  end},
  {"an array retained twice", function()
    local array = CCArray:create()
    array:retain()
    array:retain()
    return array, 2
  end},
}

for _, p in ipairs(pooled) do
  T.case(string.format("%s: the script's releases go ahead, those of pool entries are refused", p[1]), function()
    local obj, own = p[2]()
    local count = obj:retainCount()
    for i = 1, own do released(obj, count - i) end
    refused(obj)
    T.drainAutorelease()
    T.eq(tolua.isnull(obj), true, "the drain gave back the last reference")
  end)
end

T.case("a copy is the script's: its release frees it", function()
  released(CCSizeMake(3, 4):copy(), 0)
end)

T.case("after the drain a retained node's release frees it, and one held by a parent is released", function()
  local node, parent = CCNode:create(), CCNode:create()
  node:retain()
  parent:retain()
  T.drainAutorelease()
  released(node, 0)
  node = CCNode:create()
  parent:addChild(node)
  node:retain()
  T.drainAutorelease()
  released(node, 1)
  T.eq(node:getParent(), parent)
  parent:release()
  T.eq(tolua.isnull(node), true, "the parent held the last reference")
end)

-- Objects a constructor hands the script with their one reference: `new`
-- then `release` frees each, its box emptied (also a value's, which the
-- script host never records); `new` then `autorelease` hands the reference
-- to the pool, whose drain frees it.
local made = {
  {"CCCamera", function() return CCCamera:new() end},
  {"CCParticleSystemQuad", function() return CCParticleSystemQuad:new() end},
  {"CCAnimationFrame", function() return CCAnimationFrame:new() end},
  {"CCPoint", function() return CCPoint:new(1, 2) end},
  {"CCSize", function() return CCSize:new(3, 4) end},
  {"CCRect", function() return CCRect:new(1, 2, 3, 4) end},
  {"a copy", function() return CCDelayTime:create(1):copy() end},
  {"copyWithZone", function() return CCDelayTime:create(1):copyWithZone(nil) end},
  {"an array's copy", function() return CCArray:create():copyWithZone(nil) end},
}

for _, m in ipairs(made) do
  T.case(string.format("%s: new then release frees it, and a second release has no box to reach", m[1]), function()
    T.noLeaks(function()
      local obj = m[2]()
      T.eq(obj:retainCount(), 1)
      released(obj, 0)
      T.raises(function() obj:release() end, "cpp-removed")
    end)
  end)

  T.case(string.format("%s: new then autorelease hands it to the pool; a second autorelease is refused", m[1]), function()
    T.noLeaks(function()
      local obj = m[2]()
      T.eq(said(function() T.eq(obj:autorelease(), obj) end), "", "no log line")
      has(said(function() obj:autorelease() end), ":autorelease: refused")
      refused(obj)
      T.drainAutorelease()
      T.eq(tolua.isnull(obj), true, "the drain freed it once")
    end)
  end)

  T.case(string.format("%s: new and a retain take two releases", m[1]), function()
    T.noLeaks(function()
      local obj = m[2]()
      obj:retain()
      released(obj, 1)
      obj:retain()
      released(obj, 1)
      released(obj, 0)
    end)
  end)
end

T.case("releases beyond the retains are refused, whichever box of the object they come through", function()
  local scene = T.freshScene()
  local node = CCNode:create()
  scene:addChild(node, 0, 7)
  node:retain()
  node:retain()
  node = nil
  T.fullGC()
  T.drainAutorelease()
  T.stepFrames(1)
  -- A new box of the same object: the script's two references are on the
  -- object, not on the box it took them through.
  local again = scene:getChildByTag(7)
  released(again, 2)
  released(again, 1)
  refused(again)
  T.eq(again:getParent(), scene)
  again:removeFromParentAndCleanup(true)
  T.eq(tolua.isnull(again), true)
end)

T.case("a retained array element is released through the element the array hands back", function()
  local array = CCArray:create()
  array:retain()
  local node = CCNode:create()
  node:retain()
  array:addObject(node)
  node = nil
  T.fullGC()
  T.drainAutorelease()
  local element = array:objectAtIndex(0)
  released(element, 1)
  refused(element)
  array:release()
  T.eq(tolua.isnull(element), true)
end)

-- Refused, the point lives on for the collector, which frees it once (the
-- sanitizers watch the collection).
T.case("a new point handed to the collector with tolua.takeownership is not released by the script too", function()
  local point = CCPoint:new(1, 2)
  tolua.takeownership(point)
  refused(point)
  T.eq(point.x, 1)
  point = nil
  T.fullGC()
end)

T.case("an animation frame the script released is not deleted from under the animation that holds it", function()
  local frame = CCAnimationFrame:new()
  local animation = CCAnimation:create()
  animation:retain()
  animation:getFrames():addObject(frame)
  released(frame, 1)
  has(said(function() frame:delete() end), "CCAnimationFrame:delete: refused")
  T.eq(frame:retainCount(), 1)
  T.eq(animation:getFrames():count(), 1)
  T.drainAutorelease()
  animation:release()
  T.eq(tolua.isnull(frame), true, "the animation held the last reference")
end)
