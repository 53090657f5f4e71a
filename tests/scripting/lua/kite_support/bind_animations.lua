-- Animation frames, animations and the animation cache from scripts: which
-- create a call reaches and with what delay and loops, frames a script makes
-- (new, new_local, the class call) and what their delete and collector give
-- up, so that an animation never keeps a freed frame, the copies a script
-- owns, the cache's lookups and its purge.
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("cells.png", 8, 4, 0xff0000ff, 0x00ff00ff, 0xff0000ff, 0x00ff00ff)

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local tex = CCTextureCache:sharedTextureCache():addImage("cells.png")
local REMOVED = "Attempt to call a cpp-removed object(NULL)."

-- Two sprite frames, the left and right halves of the picture.
local function spriteFrames()
  local list = CCArray:create()
  list:addObject(CCSpriteFrame:createWithTexture(tex, CCRectMake(0, 0, 4, 4)))
  list:addObject(CCSpriteFrame:createWithTexture(tex, CCRectMake(4, 0, 4, 4)))
  return list
end

-- A frame of `units` delay units over the first sprite frame, made by `make`.
local function frame(make, units)
  local f = make(CCAnimationFrame)
  f:initWithSpriteFrame(spriteFrames():objectAtIndex(0), units, nil)
  return f
end

local function holding(...)
  local list = CCArray:create()
  for _, f in ipairs({...}) do list:addObject(f) end
  return list
end

T.case("createWithSpriteFrames: an array alone has delay 0; a delay reaches the other form", function()
  local cases = {
    {"array alone", function() return CCAnimation:createWithSpriteFrames(spriteFrames()) end, 0},
    {"array and 0.1", function() return CCAnimation:createWithSpriteFrames(spriteFrames(), 0.1) end, 0.1},
  }
  for _, c in ipairs(cases) do
    local anim = c[2]()
    T.eq(tolua.type(anim), "CCAnimation", c[1])
    T.near(anim:getDelayPerUnit(), c[3], 1e-6, c[1])
    T.eq(anim:getLoops(), 1, c[1])
    T.eq(anim:getFrames():count(), 2, c[1])
    T.eq(anim:getTotalDelayUnits(), 2, c[1])
  end
  T.argerr(function() return CCAnimation:createWithSpriteFrames(spriteFrames(), "x") end,
           "createWithSpriteFrames", 3, "string", "number")
end)

T.case("create: none, or frames with delay and loops", function()
  local empty = CCAnimation:create()
  T.eq(empty:getFrames():count(), 0)
  local anim = CCAnimation:create(holding(frame(CCAnimationFrame.new_local, 1), frame(CCAnimationFrame.new_local, 3)),
                                  0.25, 3)
  T.eq(anim:getLoops(), 3)
  T.eq(anim:getDelayPerUnit(), 0.25)
  T.eq(anim:getDuration(), 1, "four units of a quarter")
  T.eq(CCAnimation:create(CCArray:create(), 0.1, -1):getLoops(), 0, "a negative loop count is 0")
  T.argerr(function() return CCAnimation:create(CCArray:create()) end, "create", 3, "[no object]", "number")
  T.argerr(function() return CCAnimation:create(CCArray:create(), 0.1, 1, 1) end, "create", 5, "number",
           "[no object]")
end)

T.case("the frame constructors push registered frames with one reference", function()
  T.noLeaks(function()
    for _, make in ipairs({CCAnimationFrame.new_local, function() return CCAnimationFrame() end}) do
      local f = make(CCAnimationFrame)
      T.eq(tolua.type(f), "CCAnimationFrame")
      T.eq(f:retainCount(), 1)
      T.eq(f:getDelayUnits(), 0)
      T.eq(f:getSpriteFrame(), nil)
    end
    local f = CCAnimationFrame:new()
    T.eq(f:retainCount(), 1)
    f:delete()
  end)
  T.argerr(function() return CCAnimationFrame:new(1) end, "new", 2, "number", "[no object]")
  T.argerr(function() return CCAnimationFrame:new_local({}) end, "new", 2, "table", "[no object]")
end)

T.case("a new_local frame in an animation survives its box's collection and plays", function()
  local sprite = CCSprite:createWithTexture(tex)
  scene:addChild(sprite)
  local second = spriteFrames():objectAtIndex(1)
  local anim
  do
    local f = CCAnimationFrame:new_local()
    f:initWithSpriteFrame(second, 1, nil)
    anim = CCAnimation:create(holding(f), 0.05, 1)
    anim:retain()
  end
  -- the list the frame came in goes, then the frame's box
  T.drainAutorelease()
  T.fullGC()
  T.eq(anim:getFrames():objectAtIndex(0):retainCount(), 1, "the animation's reference alone")
  sprite:runAction(CCAnimate:create(anim))
  T.stepFrames(2)
  T.eq(sprite:isFrameDisplayed(second), true, "the frame played")
  sprite:removeFromParentAndCleanup(true)
  anim:release()
end)

T.case("delete gives up Lua's reference once; the box works while an animation holds the frame", function()
  T.noLeaks(function()
    local f = frame(CCAnimationFrame.new, 2)
    local anim = CCAnimation:create(holding(f), 0.1, 1)
    anim:retain()
    T.drainAutorelease()
    T.eq(f:retainCount(), 2, "Lua's and the animation's")
    f:delete()
    T.eq(f:retainCount(), 1, "the animation's")
    T.eq(f:getDelayUnits(), 2, "the box still works")
    T.has(T.said(function() f:delete() end), "nothing released")
    T.eq(f:retainCount(), 1, "a second delete releases nothing")
    anim:release()
    T.raises(function() f:getDelayUnits() end, REMOVED, "the frame went with the animation")
    T.raises(function() f:delete() end, REMOVED, "delete after the frame went")
  end)
  T.noLeaks(function()
    -- a new_local frame deleted while held, then collected: one release only
    local held = holding(frame(CCAnimationFrame.new_local, 1))
    held:retain()
    held:objectAtIndex(0):delete()
    T.fullGC()
    T.eq(held:objectAtIndex(0):retainCount(), 1, "the array's reference")
    T.eq(T.poolInUse("CCAnimationFrame"), 0, "no frame counted as Lua's")
    held:release()
  end)
  T.selferr(function() CCAnimationFrame.delete(nil) end, "delete")
  T.argerr(function() CCAnimationFrame:new_local():delete(1) end, "delete", 2, "number", "[no object]")
end)

T.case("frame setters", function()
  local f = CCAnimationFrame()
  local sf = spriteFrames():objectAtIndex(1)
  f:setSpriteFrame(sf)
  T.eq(rawequal(f:getSpriteFrame(), sf), true)
  f:setDelayUnits(1.5)
  T.eq(f:getDelayUnits(), 1.5)
  local info = CCDictionary:create()
  f:setUserInfo(info)
  T.eq(rawequal(f:getUserInfo(), info), true)
  local copy = f:copyWithZone(nil)
  T.eq(tolua.cast(copy, "CCAnimationFrame"):getDelayUnits(), 1.5)
  copy:release()
end)

T.case("copy: distinct animations the script owns", function()
  T.noLeaks(function()
    local anim = CCAnimation:createWithSpriteFrames(spriteFrames(), 0.1)
    local a, b = anim:copy(), anim:copy()
    T.eq(tolua.type(a), "CCAnimation")
    T.eq(rawequal(a, b), false)
    T.eq(a:retainCount(), 1); T.eq(b:retainCount(), 1)
    T.drainAutorelease()
    T.eq(a:getFrames():count(), 2, "not autoreleased")
    a:release(); b:release()
  end)
end)

T.case("animation setters", function()
  local anim = CCAnimation:create()
  anim:addSpriteFrame(spriteFrames():objectAtIndex(0))
  anim:addSpriteFrameWithTexture(tex, CCRectMake(0, 0, 2, 2))
  anim:addSpriteFrameWithFileName("cells.png")
  T.eq(anim:getFrames():count(), 3)
  anim:setDelayPerUnit(0.5); T.eq(anim:getDelayPerUnit(), 0.5)
  anim:setLoops(4); T.eq(anim:getLoops(), 4)
  anim:setRestoreOriginalFrame(true); T.eq(anim:getRestoreOriginalFrame(), true)
  anim:setFrames(CCArray:create()); T.eq(anim:getFrames():count(), 0)
  T.argerr(function() anim:addSpriteFrameWithTexture(tex, nil) end, "addSpriteFrameWithTexture", 3, "nil", "value")
  -- nil names and objects reach the engine, which logs and adds nothing
  local said = T.said(function()
    anim:addSpriteFrameWithFileName(nil)
  end)
  T.eq(said ~= "", true, "logged")
  T.eq(anim:getFrames():count(), 0)
end)

T.case("the cache: names, nil and unknown names", function()
  local cache = CCAnimationCache:sharedAnimationCache()
  T.eq(rawequal(cache, CCAnimationCache:sharedAnimationCache()), true, "one box")
  local anim = CCAnimation:createWithSpriteFrames(spriteFrames())
  cache:addAnimation(anim, "walk")
  T.eq(rawequal(cache:animationByName("walk"), anim), true)
  T.eq(cache:animationByName("never added"), nil)
  local said = T.said(function()
    T.eq(cache:animationByName(nil), nil, "nil name")
    cache:addAnimation(nil, "nothing")
    cache:addAnimation(anim, nil)
    cache:removeAnimationByName(nil)
    cache:addAnimationsWithFile(nil)
  end)
  T.eq(said ~= "", true, "logged")
  T.eq(cache:animationByName("nothing"), nil)
  cache:removeAnimationByName("walk")
  T.eq(cache:animationByName("walk"), nil)
  T.argerr(function() cache:addAnimation(anim) end, "addAnimation", 3, "[no object]", "string")
end)

T.case("purge clears the old box; the next cache is new and empty", function()
  local cache = CCAnimationCache:sharedAnimationCache()
  cache:addAnimation(CCAnimation:create(), "kept")
  CCAnimationCache:purgeSharedAnimationCache()
  T.raises(function() cache:animationByName("kept") end, REMOVED)
  local fresh = CCAnimationCache:sharedAnimationCache()
  T.eq(rawequal(fresh, cache), false)
  T.eq(fresh:animationByName("kept"), nil)
end)
