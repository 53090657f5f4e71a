-- The camera and the atlas node from scripts: the camera's three-number
-- getters and their placeholders, its class-only eye distance, the dirty
-- flag each setter leaves, the offset's refusal of nil, and the lives of
-- cameras a script makes (new is the script's to release, new_local gives
-- its one reference to the collector, so an array that took it keeps it);
-- the atlas node's colour copies, quad count and a missing tile file.
local T = KiteTest
local dir = os.getenv("KITE_LABEL_DATA")
local EPS = 1.1920928955078125e-07

T.case("the getters overwrite their three placeholders", function()
  local cam = CCCamera:new_local()
  local x, y, z = cam:getEyeXYZ(0, 0, 0)
  T.eq(x, 0); T.eq(y, 0); T.eq(z, EPS, "the eye of a new camera")
  T.eq(select("#", cam:getEyeXYZ(5, 5, 5)), 3)
  T.same({cam:getCenterXYZ(7, 8, 9)}, {0, 0, 0}, "centre")
  T.same({cam:getUpXYZ(7, 8, 9)}, {0, 1, 0}, "up")
  cam:setUpXYZ(0, 0, 1)
  T.same({cam:getUpXYZ(4, 4, 4)}, {0, 0, 1}, "up after setUpXYZ")
  cam:setEyeXYZ(1.5, -2, 3)
  T.same({cam:getEyeXYZ(0, 0, 0)}, {1.5, -2, 3}, "eye after setEyeXYZ")
  cam:setCenterXYZ(0.25, 0, -1)
  T.same({cam:getCenterXYZ(0, 0, 0)}, {0.25, 0, -1}, "centre after setCenterXYZ")
  T.argerr(function() return cam:getEyeXYZ(0, 0) end, "getEyeXYZ", 4, "[no object]", "number")
  T.argerr(function() return cam:getUpXYZ(0, "x", 0) end, "getUpXYZ", 3, "string", "number")
  cam:restore()
  T.same({cam:getEyeXYZ(0, 0, 0)}, {0, 0, EPS}, "restore puts back a new camera's eye")
  T.has(cam:description(), "<CCCamera | center = (0.00,0.00,0.00)>")
end)

T.case("getZEye belongs to the class", function()
  T.eq(CCCamera:getZEye(), EPS)
  T.argerr(function() return CCCamera.getZEye(CCCamera:new_local()) end, "getZEye", 1, "CCCamera", "CCCamera")
end)

T.case("the dirty flag after each setter", function()
  local cam = CCCamera()
  T.eq(cam:isDirty(), false, "new")
  local steps = {
    {"setEyeXYZ", function() cam:setEyeXYZ(0, 0, 5) end, true},
    {"locate", function() cam:locate() end, false},
    {"setScale", function() cam:setScale(2) end, false},
    {"offset beyond 0.001", function() cam:setOffset(ccp(0.01, 0)) end, true},
    {"setDirty(false)", function() cam:setDirty(false) end, false},
    {"offset within 0.001", function() cam:setOffset(ccp(0.0105, 0.0005)) end, false},
    {"setCenterXYZ", function() cam:setCenterXYZ(1, 0, 0) end, true},
    {"restore", function() cam:restore() end, false},
    {"setUpXYZ", function() cam:setUpXYZ(0, 0, 1) end, true},
    {"setDirty(false)", function() cam:setDirty(false) end, false},
    {"offset within 0.001 (dirty stays)", function() cam:setDirty(true); cam:setOffset(ccp(0.0101, 0)) end, true},
  }
  for _, s in ipairs(steps) do
    s[2]()
    T.eq(cam:isDirty(), s[3], s[1])
  end
  T.eq(cam:getScale(), 2)
end)

T.case("setOffset wants a live point", function()
  local cam = CCCamera()
  T.argerr(function() cam:setOffset(nil) end, "setOffset", 2, "nil", "value")
  T.argerr(function() cam:setOffset(ccc3(1, 2, 3)) end, "setOffset", 2, "ccColor3B", "CCPoint")
  T.selferr(function() CCCamera.setOffset(nil, ccp(1, 1)) end, "setOffset")
end)

T.case("the constructors push registered cameras, errors name new", function()
  -- new is not collected: the script releases it.
  local makers = {{"new", function() return CCCamera:new() end, true},
                  {"new_local", function() return CCCamera:new_local() end},
                  {".call", function() return CCCamera() end}}
  for _, m in ipairs(makers) do
    local cam = m[2]()
    T.eq(tolua.type(cam), "CCCamera", m[1])
    T.eq(cam:retainCount(), 1, m[1])
    if m[3] then cam:release() end
  end
  T.argerr(function() return CCCamera:new(1) end, "new", 2, "number", "[no object]")
  T.argerr(function() return CCCamera:new_local(1) end, "new", 2, "number", "[no object]")
end)

T.case("a new_local camera an array took survives the collection of its box", function()
  local held = CCArray:create()
  held:retain()
  T.noLeaks(function()
    local cam = CCCamera:new_local()
    cam:setScale(3)
    held:addObject(cam)
    cam = nil
    T.fullGC()
    local again = held:objectAtIndex(0)
    T.eq(tolua.cast(again, "CCCamera"):getScale(), 3, "still there")
    T.eq(again:retainCount(), 1, "the array's reference alone")
    held:removeAllObjects()
  end)
  held:release()
end)

T.case("a camera from new lives until released; one from new_local goes with its box", function()
  T.noLeaks(function()
    local cam = CCCamera:new()
    T.fullGC()
    T.eq(cam:getScale(), 1, "new: not collected")
    cam:release()
    T.raises(function() cam:getScale() end, "cpp-removed object")
  end, "new")
  T.noLeaks(function()
    local cam = CCCamera:new_local()
    cam:setEyeXYZ(1, 1, 1)
  end, "new_local")
end)

T.case("the atlas node", function()
  local node = CCAtlasNode:create(dir .. "/charmap.png", 16, 24, 10)
  T.eq(tolua.type(node), "CCAtlasNode")
  T.eq(tolua.type(node:getTexture()), "CCTexture2D")
  T.eq(tolua.type(node:getTextureAtlas()), "CCTextureAtlas")
  node:setColor(ccc3(10, 20, 30))
  local a, b = node:getColor(), node:getColor()
  T.eq(rawequal(a, b), false, "a copy each call")
  T.same({a.r, a.g, a.b}, {10, 20, 30})
  a.r = 200
  T.eq(node:getColor().r, 10, "changing the copy leaves the node")
  node:setQuadsToDraw(4)
  T.eq(node:getQuadsToDraw(), 4)
  node:setQuadsToDraw(-1)
  T.eq(node:getQuadsToDraw(), 0, "a negative count is 0")
  node:setOpacity(300)
  T.eq(node:getOpacity(), 44, "an opacity is cut to a byte")
  node:setOpacityModifyRGB(false)
  T.eq(node:isOpacityModifyRGB(), false)
  node:setTexture(nil)
  T.eq(node:getTexture(), nil, "nil texture passes")
  T.eq(T.said(function() T.eq(CCAtlasNode:create(nil, 16, 24, 10), nil, "nil tile") end) ~= "", true,
       "a nil tile file is logged")
  T.eq(CCAtlasNode:create(dir .. "/charmap.png", 0, 24, 10), nil, "a zero-width tile")
  T.eq(CCAtlasNode:create(dir .. "/charmap.png", 16, 24, 4294967296), nil, "more items than an atlas holds")
end)

T.case("an atlas node told to draw more quads than it holds draws what it has", function()
  local node = CCAtlasNode:create(dir .. "/charmap.png", 16, 24, 4)
  CCDirector:sharedDirector():getRunningScene():addChild(node)
  node:setQuadsToDraw(4294967295)
  T.stepFrames(2)
  node:removeFromParentAndCleanup(true)
end)
