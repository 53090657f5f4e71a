local T = KiteTest
-- A script's release of a reference that is not its own: the last one of a
-- value Lua's collector owns (a CCSizeMake size), or one that only an
-- autorelease pool's entries hold. Let through, the object is freed and the
-- collector or the pool's drain then frees it a second time; refused, with a
-- log line, the holder gives it back as usual. A release of a reference the
-- script took with retain, or of one that leaves a reference, goes ahead.
local said, has = T.said, T.has

local function refused(obj)
  local before = obj:retainCount()
  has(said(function() obj:release() end), "CCObject:release: refused")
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
