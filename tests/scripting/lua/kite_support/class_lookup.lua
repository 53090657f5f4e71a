-- Member lookup on boxes and class tables through the real packages, with
-- classes that scripts change while boxes of them are in use: whatever the
-- lookup keeps must never hide a change. Also the quick self check for
-- derived classes, removed objects at every depth, peer fields, and the
-- plain boxes of value copies with their collection.
local T = KiteTest

-- One box per depth below CCNode, where getTag lives; kept past the
-- autorelease pool's drain, released at the end of the case.
local function boxes()
  local list = {
    CCNode:create(),                                             -- 0
    CCSprite:create(),                                           -- 1
    CCLayerColor:create(ccc4(1, 2, 3, 4)),                       -- 2
    CCTransitionProgressInOut:create(1, CCScene:create()),      -- 4
  }
  for i, b in ipairs(list) do
    b:retain()
    b:setTag(10 + i)
  end
  return list
end

local function release(list)
  for _, b in ipairs(list) do b:release() end
  T.drainAutorelease()
end

-- Each case changes classes and puts them back, in a pcall so that a failure
-- does not leave a probe behind for the next case.
local function withRestore(fn)
  local ok, err = pcall(fn)
  for _, cls in ipairs({CCNode, CCSprite, CCLayerColor}) do
    rawset(cls, "probe", nil)
    rawset(cls, "probe2", nil)
  end
  rawset(CCSprite, "getTag", nil)
  if not ok then error(err, 0) end
end

T.case("members stored into a class table are found at once below it", function()
  local list = boxes()
  withRestore(function()
    for _, b in ipairs(list) do b:getTag() end  -- every box has been looked up once
    function CCNode:probe() return 7 end
    rawset(CCNode, "probe2", function(self) return self:getTag() * 2 end)
    for i, b in ipairs(list) do
      T.eq(b:probe(), 7, tolua.type(b))
      T.eq(b:probe2(), 2 * (10 + i), tolua.type(b))
    end
    -- Taken away again: gone for every box.
    CCNode.probe = nil
    rawset(CCNode, "probe2", nil)
    for _, b in ipairs(list) do
      T.eq(b.probe, nil, tolua.type(b))
      T.eq(b.probe2, nil, tolua.type(b))
    end
  end)
  release(list)
end)

T.case("a member replaced on a derived class shadows the base's for that class only", function()
  local list = boxes()
  local node, sprite = list[1], list[2]
  withRestore(function()
    T.eq(sprite:getTag(), 12)
    local cases = {
      {"assignment", function(f) CCSprite.getTag = f end, function() CCSprite.getTag = nil end},
      {"rawset", function(f) rawset(CCSprite, "getTag", f) end,
       function() rawset(CCSprite, "getTag", nil) end},
    }
    for _, c in ipairs(cases) do
      local name, replace, restore = c[1], c[2], c[3]
      replace(function() return -1 end)
      T.eq(sprite:getTag(), -1, name)
      T.eq(node:getTag(), 11, name)
      T.eq(list[3]:getTag(), 13, name .. ": a sibling class keeps the base's")
      restore()
      T.eq(sprite:getTag(), 12, name .. ": the base's member again")
    end
    -- Replacing the base's own member reaches every depth.
    local original = CCNode.getTag
    CCNode.getTag = function() return 99 end
    local ok, err = pcall(function()
      for _, b in ipairs(list) do T.eq(b:getTag(), 99, tolua.type(b)) end
    end)
    CCNode.getTag = original
    if not ok then error(err, 0) end
    for i, b in ipairs(list) do T.eq(b:getTag(), 10 + i, tolua.type(b)) end
  end)
  release(list)
end)

T.case("storing into a class table keeps the member to that class and those below", function()
  local list = boxes()
  withRestore(function()
    -- tolua++'s own event called itself through the base class until the
    -- stack overflowed.
    CCLayerColor.probe = function() return "layer" end
    function CCSprite:probe2() return "sprite" end
    T.eq(rawget(CCLayerColor, "probe") ~= nil, true)
    T.eq(list[3]:probe(), "layer")
    T.eq(list[2]:probe2(), "sprite")
    T.eq(list[1].probe, nil, "the base does not see it")
    T.eq(CCLayer.probe, nil)
    -- A class table still answers only its own names.
    T.eq(CCLayerColor.setTouchEnabled, nil)
    T.eq(type(list[3].setTouchEnabled), "function")
  end)
  release(list)
end)

T.case("classes far down a long chain, and classes with variables, see changes at once", function()
  -- CCFadeOutDownTiles sits ten tables down from the root, CCPoint has
  -- variables: both take the lookup that reads each level as it is, not
  -- the one written out per level.
  local tiles = CCFadeOutDownTiles:create(ccg(2, 2), 1)
  local point = ccp(3, 4)
  tiles:retain()
  tiles:setTag(5)
  local ok, err = pcall(function()
    T.eq(tiles:getTag(), 5)
    rawset(CCAction, "probe", function() return "action" end)
    T.eq(tiles:probe(), "action", "a member stored far up")
    CCFadeOutDownTiles.getTag = function() return -5 end
    T.eq(tiles:getTag(), -5, "shadowed on the class itself")
    CCFadeOutDownTiles.getTag = nil
    T.eq(tiles:getTag(), 5, "the base's again")
    T.eq(point:equals(ccp(3, 4)), true)
    rawset(CCPoint, "probe", function(self) return self.x + self.y end)
    T.eq(point:probe(), 7, "a member beside the variables")
    T.eq(point.x, 3, "the variables still read")
  end)
  rawset(CCAction, "probe", nil)
  rawset(CCPoint, "probe", nil)
  rawset(CCFadeOutDownTiles, "getTag", nil)
  tiles:release()
  if not ok then error(err, 0) end
  T.eq(tiles.probe, nil)
  T.eq(point.probe, nil)
end)

T.case("a removed object's box raises the removed-object error at every depth", function()
  local list = {}
  for _, make in ipairs({
    function() return CCNode:create() end,
    function() return CCSprite:create() end,
    function() return CCLayerColor:create(ccc4(1, 2, 3, 4)) end,
    function() return CCTransitionProgressInOut:create(1, CCScene:create()) end,
  }) do
    local b = make()
    b:getTag()  -- looked up while alive
    list[#list + 1] = b
  end
  list[4].mine = 5  -- a box with a peer table
  T.drainAutorelease()
  for _, b in ipairs(list) do
    local what = tolua.type(b)
    T.eq(tolua.isnull(b), true, what)
    T.err(function() return b:getTag() end, "Attempt to call a cpp-removed object(NULL).")
    T.err(function() return b.mine end, "Attempt to call a cpp-removed object(NULL).")
    T.err(function() b.mine = 1 end, "Attempt to call a cpp-removed object(NULL).")
    T.selferr(function() return CCNode.getTag(b) end, "getTag")
  end
  -- The message names the script line, as the native events' did.
  local ok, message = pcall(function() return list[4]:getTag() end)
  T.eq(ok, false)
  T.eq(message:find("class_lookup.lua:%d+: Attempt") ~= nil, true, message)
  -- A class whose very first lookup meets a removed box (no other case uses
  -- this one): the same error, at the same line.
  local fresh = CCTransitionProgressOutIn:create(1, CCScene:create())
  T.drainAutorelease()
  ok, message = pcall(function() return fresh:getTag() end)
  T.eq(ok, false)
  T.eq(message:find("class_lookup.lua:%d+: Attempt") ~= nil, true, message)
end)

T.case("fields stored on a box hide members and stay with that box", function()
  local list = boxes()
  local sprite, other = list[2], CCSprite:create()
  sprite.note = "kept"
  sprite.getTag = function() return "field" end
  T.eq(sprite.note, "kept")
  T.eq(sprite.getTag(), "field")
  T.eq(other.note, nil)
  T.eq(other:getTag(), -1, "another sprite has its member")
  T.eq(CCNode.getTag(sprite), 12, "the member itself is unchanged")
  -- A peer set through tolua.setpeer is read too, and cleared with nil.
  local node = list[1]
  tolua.setpeer(node, {getTag = function() return "peer" end})
  T.eq(node.getTag(), "peer")
  tolua.setpeer(node, nil)
  T.eq(node:getTag(), 11)
  release(list)
end)

T.case("the self check accepts derived boxes and refuses others as before", function()
  local list = boxes()
  for i, b in ipairs(list) do
    T.eq(CCNode.getTag(b), 10 + i, tolua.type(b))
    CCNode.setTag(b, 20 + i)
    T.eq(b:getTag(), 20 + i, tolua.type(b))
  end
  T.eq(CCLayer.isTouchEnabled(list[3]), false)
  -- Not derived from the member's class: argument 1 is refused.
  T.argerr(function() return CCLayer.isTouchEnabled(list[2]) end, "isTouchEnabled", 1,
           "CCSprite", "CCLayer")
  T.argerr(function() return CCNode.setTag(ccp(1, 2), 1) end, "setTag", 1, "CCPoint", "CCNode")
  T.argerr(function() return CCNode.setTag({}, 1) end, "setTag", 1, "table", "CCNode")
  release(list)
end)

T.case("a static member takes its own class table only", function()
  local sprite = CCSprite:create()
  T.eq(tolua.type(sprite), "CCSprite")
  T.eq(tolua.type(CCSprite.create(CCSprite)), "CCSprite")
  -- Each refused first argument, with the type the error gives for it.
  local refused = {
    {CCNode, "class CCNode"},        -- the base's table
    {CCLabelTTF, "class CCLabelTTF"}, -- a derived class's table
    {sprite, "CCSprite"},            -- a box of the class itself
    {{}, "table"},                   -- a table that is no class
    {nil, "nil"},
  }
  for _, r in ipairs(refused) do
    T.argerr(function() return CCSprite.create(r[1]) end, "create", 1, r[2], "CCSprite")
  end
  T.argerr(function() return CCSprite.create() end, "create", 1, "[no object]", "CCSprite")
  T.drainAutorelease()
end)

T.case("a box made at an object's first push is the one every later push finds", function()
  local list = CCArray:create()
  list:retain()
  list:addObject(CCSprite:create())
  -- Its first box gone, the sprite comes back under the array's declared
  -- type in a new box; casts and later pushes must find that box.
  T.fullGC()
  local plain = list:objectAtIndex(0)
  T.eq(tolua.type(plain), "CCObject")
  plain.mark = "kept"
  T.eq(rawequal(list:objectAtIndex(0), plain), true)
  local sprite = tolua.cast(plain, "CCSprite")
  T.eq(rawequal(sprite, plain), true)
  T.eq(tolua.type(plain), "CCSprite")
  T.eq(sprite:getTag(), -1)
  -- Never back up the tree: a push under the base keeps the derived type.
  local again = list:objectAtIndex(0)
  T.eq(rawequal(again, plain), true)
  T.eq(tolua.type(again), "CCSprite")
  T.eq(again.mark, "kept")
  list:removeAllObjects()
  T.drainAutorelease()
  T.eq(tolua.isnull(again), true)
  T.raises(function() return again:getTag() end, "Attempt to call a cpp-removed object(NULL).")
  list:release()
end)

T.case("a member that accepted a derived box still checks every box after it", function()
  local list = boxes()
  local layer = CCLayer:create()
  local gradient = CCLayerGradient:create(ccc4(1, 2, 3, 4), ccc4(5, 6, 7, 8))
  -- One member, boxes of changing classes in turn: each refused box comes
  -- right after an accepted one of another class, which the member may
  -- have kept in mind, and a refused box is refused again at once.
  local calls = {
    {list[3], true}, {list[2], false}, {list[2], false}, {gradient, true}, {list[4], false},
    {layer, true}, {list[1], false}, {list[3], true}, {gradient, true}, {list[2], false},
  }
  for i, c in ipairs(calls) do
    local box, accepted = c[1], c[2]
    local what = i .. ": " .. tolua.type(box)
    if accepted then
      T.eq(CCLayer.isTouchEnabled(box), false, what)
    else
      T.argerr(function() return CCLayer.isTouchEnabled(box) end, "isTouchEnabled", 1,
               tolua.type(box), "CCLayer")
    end
  end
  release(list)
end)

T.case("value copies are plain boxes that their class collects once", function()
  T.fullGC()
  local base = T.poolInUse("CCPoint")
  local kept = {}
  for i = 1, 100 do kept[i] = ccp(i, -i) end
  T.eq(T.poolInUse("CCPoint"), base + 100)
  T.eq(kept[7].x + kept[7].y, 0)
  kept[7].x = 3
  T.eq(kept[7].x, 3, "a copy's variable is written")
  kept[8].note = "field"
  T.eq(kept[8].note, "field", "a copy keeps a script field")
  -- Handed to the collector a second time: still collected once.
  tolua.takeownership(kept[9])
  kept = nil
  T.fullGC()
  T.eq(T.poolInUse("CCPoint"), base)
  -- A value made afterwards at the same address is collected as well.
  for i = 1, 100 do ccp(i, i) end
  T.fullGC()
  T.eq(T.poolInUse("CCPoint"), base)
end)
