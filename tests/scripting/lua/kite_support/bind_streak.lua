-- The motion streak from scripts: which create a call reaches (a path, a
-- texture or nil in sixth place), the colour it refuses, the copies its
-- colour and blend getters hand out, the opacity it does not keep (a line
-- each time) and the ribbon it grows behind a moving head.
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("streak.png", 4, 4, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff)

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local white = ccc3(255, 255, 255)

T.case("create reaches the path or the texture form by its sixth argument", function()
  local tex = CCTextureCache:sharedTextureCache():addImage("streak.png")
  local cases = {
    {"a path", "streak.png", function(t) return tolua.type(t) == "CCTexture2D" end},
    {"a texture", tex, function(t) return rawequal(t, tex) end},
    {"nil", nil, function(t) return t == nil end},
  }
  for _, c in ipairs(cases) do
    local s = CCMotionStreak:create(0.5, 1, 4, white, c[2])
    T.eq(tolua.type(s), "CCMotionStreak", c[1])
    T.eq(c[3](s:getTexture()), true, c[1] .. ": its texture")
  end
  -- nil was given explicitly above; absent is the path form's missing text
  T.argerr(function() return CCMotionStreak:create(0.5, 1, 4, white) end, "create", 6, "[no object]", "string")
end)

T.case("create's errors come from the path form", function()
  local cases = {
    {"nil colour", {0.5, 1, 4, nil, "streak.png"}, 5, "nil", "value"},
    {"a number for the colour", {0.5, 1, 4, 7, "streak.png"}, 5, "number", "const ccColor3B"},
    {"a table in sixth place", {0.5, 1, 4, white, {}}, 6, "table", "string"},
    {"one too many", {0.5, 1, 4, white, "streak.png", 1}, 7, "number", "[no object]"},
  }
  for _, c in ipairs(cases) do
    local a = c[2]
    T.argerr(function() return CCMotionStreak:create(a[1], a[2], a[3], a[4], a[5], a[6]) end,
             "create", c[3], c[4], c[5])
  end
end)

T.case("the colour and the blend function come back as copies", function()
  T.noLeaks(function()
    -- Shown while it is used, and taken out again.
    local s = CCMotionStreak:create(0.5, 1, 4, ccc3(1, 2, 3), nil)
    scene:addChild(s)
    local a, b = s:getColor(), s:getColor()
    T.eq(rawequal(a, b), false, "two copies")
    T.same({a.r, a.g, a.b}, {b.r, b.g, b.b})
    a.g = 99
    T.eq(s:getColor().g, 2, "the copy is not the streak's")
    s:setColor(a)
    T.eq(s:getColor().g, 99, "setColor is")
    s:tintWithColor(ccc3(9, 9, 9))
    local blend = ccBlendFunc()
    blend.src, blend.dst = 1, 0x303
    s:setBlendFunc(blend)
    local got = s:getBlendFunc()
    T.eq(tolua.type(got), "ccBlendFunc")
    T.same({got.src, got.dst}, {1, 0x303})
    got.src = 0
    T.eq(s:getBlendFunc().src, 1, "a copy")
    s:removeFromParentAndCleanup(true)
  end)
end)

T.case("opacity is not kept: each call says so", function()
  local s = CCMotionStreak:create(0.5, 1, 4, white, nil)
  local value
  local line = T.said(function() s:setOpacity(100) end)
  T.has(line, "assertion failed:(false) Set opacity no supported")
  line = T.said(function() value = s:getOpacity() end)
  T.has(line, "assertion failed:(false) Opacity no supported")
  T.eq(value, 0)
  s:setOpacityModifyRGB(true)
  T.eq(s:isOpacityModifyRGB(), false)
end)

T.case("the flags", function()
  local s = CCMotionStreak:create(0.5, 1, 4, white, nil)
  for _, f in ipairs({{"setFastMode", "isFastMode"},
                      {"setStartingPositionInitialized", "isStartingPositionInitialized"}}) do
    s[f[1]](s, true)
    T.eq(s[f[2]](s), true, f[2])
    s[f[1]](s, false)
    T.eq(s[f[2]](s), false, f[2])
  end
end)

T.case("the head moves and reset drops the ribbon", function()
  local s = CCMotionStreak:create(2, 1, 4, white, "streak.png")
  scene:addChild(s)
  local before = T.glCount("glDrawArrays")
  for i = 1, 4 do
    s:setPosition(ccp(10 * i, 10))
    T.stepFrames(1)
  end
  T.eq(T.glCount("glDrawArrays") > before, true, "a ribbon was drawn")
  T.argerr(function() s:setPosition(nil) end, "setPosition", 2, "nil", "value")
  s:reset()
  before = T.glCount("glDrawArrays")
  T.stepFrames(1)
  T.eq(T.glCount("glDrawArrays"), before, "nothing after reset")
  s:removeFromParentAndCleanup(true)
end)
