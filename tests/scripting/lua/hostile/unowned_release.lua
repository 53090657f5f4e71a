local T = KiteTest
-- A script's release or autorelease of a reference it never took: the one a
-- parent, a running action's manager, a texture cache, a menu, an array or
-- the director holds. Let through, the object is freed while its holder
-- still lists it, and the holder's next use (a draw, an update, the drain,
-- the array's release) touches freed memory. Refused, with a log line naming
-- the class, nothing changes and the holder keeps the object.
--
-- Each case is a test of its own (KITE_RELEASE_CASE names it; the build
-- registers one per case below), so a crash in one does not hide the others.
local said, has = T.said, T.has

local dir = T.dataDir()
T.setBundle(dir)
T.writePng("cached.png", 8, 8)
-- The director runs its first scene from the first frame on.
T.stepFrames(1)

local only = os.getenv("KITE_RELEASE_CASE")
local ran = 0
local function case(key, name, fn)
  if only and only ~= key then return end
  ran = ran + 1
  T.case(name, fn)
end

-- fn's log holds the refusal of `call` for an object of `class`.
local function refused(class, call, fn)
  has(said(fn), class .. ":" .. call .. ": refused")
end

-- Steps frames until `done()` holds, at most `limit` of them.
local function stepUntilDone(done, limit)
  for _ = 1, limit or 30 do
    if done() then return end
    T.stepFrames(1)
  end
  T.eq(done(), true, "reached within the frames")
end

case("sprite_in_scene", "a created sprite added to the scene keeps its parent's reference", function()
  local scene = T.freshScene()
  local sprite = CCSprite:create()
  scene:addChild(sprite)
  T.stepFrames(1)
  local count = sprite:retainCount()
  refused("CCSprite", "release", function() sprite:release() end)
  refused("CCSprite", "autorelease", function() T.eq(sprite:autorelease(), sprite) end)
  T.eq(sprite:retainCount(), count)
  T.stepFrames(2)
  T.eq(sprite:getParent(), scene, "still listed and drawn")
  sprite:removeFromParentAndCleanup(true)
  T.eq(tolua.isnull(sprite), true, "the parent held the last reference")
end)

case("running_action", "a running action keeps its manager's reference", function()
  local scene = T.freshScene()
  local node = CCNode:create()
  scene:addChild(node)
  local action = CCRepeatForever:create(CCRotateBy:create(1, 90))
  node:runAction(action)
  T.stepFrames(1)
  refused("CCRepeatForever", "release", function() action:release() end)
  T.stepFrames(2)
  T.eq(node:numberOfRunningActions(), 1)
  T.eq(action:isDone(), false)
  node:stopAllActions()
  T.eq(tolua.isnull(action), true, "the manager held the last reference")
end)

case("create_autorelease", "create():autorelease() gives no second entry to the pool", function()
  local node = CCNode:create()
  refused("CCNode", "autorelease", function() T.eq(node:autorelease(), node, "the same box back") end)
  T.eq(node:retainCount(), 1)
  T.drainAutorelease()
  T.eq(tolua.isnull(node), true, "the one entry freed it once")
  T.stepFrames(1)
end)

case("callfunc_self", "a CCCallFunc releasing itself in its handler stays alive for its sequence", function()
  local scene = T.freshScene()
  local node = CCNode:create()
  scene:addChild(node)
  local call, text
  call = CCCallFunc:create(function()
    text = said(function()
      call:release()
      call:autorelease()
    end)
  end)
  node:runAction(CCSequence:createWithTwoActions(CCDelayTime:create(0.05), call))
  stepUntilDone(function() return text ~= nil end)
  has(text, "CCCallFunc:release: refused")
  has(text, "CCCallFunc:autorelease: refused")
  T.stepFrames(2)
  T.eq(node:numberOfRunningActions(), 0, "the sequence ended")
  T.eq(tolua.isnull(call), true, "and let go of the call")
end)

case("cached_texture", "a texture from the cache keeps the cache's reference", function()
  local cache = CCTextureCache:sharedTextureCache()
  local texture = cache:addImage("cached.png")
  T.drainAutorelease()
  refused("CCTexture2D", "release", function() texture:release() end)
  T.eq(tolua.isnull(texture), false)
  T.eq(cache:addImage("cached.png"), texture, "the cache still lists it")
  T.eq(cache:textureForKey("cached.png"), texture)
  cache:removeTextureForKey("cached.png")
  T.eq(tolua.isnull(texture), true, "the cache held the last reference")
end)

case("menu_item_tap", "a menu item releasing itself in its tap handler stays in its menu", function()
  local scene = T.freshScene()
  local item = CCMenuItemFont:create("go")
  local text
  item:registerScriptTapHandler(function() text = said(function() item:release() end) end)
  local menu = CCMenu:createWithItem(item)
  scene:addChild(menu)
  T.stepFrames(1)
  item:activate()
  has(text, "CCMenuItemFont:release: refused")
  T.stepFrames(2)
  T.eq(item:getParent(), menu)
  menu:removeFromParentAndCleanup(true)
  T.stepFrames(1)
  T.eq(tolua.isnull(item), true)
end)

case("node_scheduler_callback", "a node releasing itself in its own scheduler callback stays in the scene", function()
  local scene = T.freshScene()
  local node = CCNode:create()
  scene:addChild(node)
  local scheduler = node:getScheduler()
  local text, entry
  entry = scheduler:scheduleScriptFunc(function()
    if text then return end
    text = said(function() node:release() end)
  end, 0, false)
  stepUntilDone(function() return text ~= nil end)
  scheduler:unscheduleScriptEntry(entry)
  has(text, "CCNode:release: refused")
  T.stepFrames(1)
  T.eq(node:getParent(), scene)
  node:removeFromParentAndCleanup(true)
  T.eq(tolua.isnull(node), true)
end)

case("scheduler", "the director's scheduler keeps the director's reference", function()
  local scheduler = CCDirector:sharedDirector():getScheduler()
  local count = scheduler:retainCount()
  refused("CCScheduler", "release", function() scheduler:release() end)
  refused("CCScheduler", "autorelease", function() scheduler:autorelease() end)
  T.eq(scheduler:retainCount(), count)
  T.drainAutorelease()
  T.stepFrames(2)
  T.eq(CCDirector:sharedDirector():getScheduler(), scheduler)
end)

case("running_scene", "the running scene keeps the director's reference", function()
  local scene = T.freshScene()
  local director = CCDirector:sharedDirector()
  refused("CCScene", "release", function() scene:release() end)
  refused("CCScene", "autorelease", function() scene:autorelease() end)
  T.drainAutorelease()
  T.stepFrames(2)
  T.eq(director:getRunningScene(), scene)
  T.freshScene()
  T.eq(tolua.isnull(scene), true, "replaced, it went")
end)

case("array_element", "an array's element keeps the array's reference", function()
  local array = CCArray:create()
  array:retain()
  array:addObject(CCNode:create())
  T.drainAutorelease()
  local element = array:objectAtIndex(0)
  refused("CCNode", "release", function() element:release() end)
  refused("CCNode", "autorelease", function() element:autorelease() end)
  T.drainAutorelease()
  T.eq(array:count(), 1)
  T.eq(element:retainCount(), 1)
  array:release()
  T.eq(tolua.isnull(element), true, "the array held the last reference")
end)

if ran == 0 then T.failOutside("no case named " .. tostring(only)) end
