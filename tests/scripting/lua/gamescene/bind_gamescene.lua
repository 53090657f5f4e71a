-- The game scene and its render groups from scripts: groups made on demand,
-- picking by point into new PickObject records, screen to world points,
-- group visibility and cameras, and the render-to-texture helper's states.
-- The scene is never visited here, so its visible world rectangle is the
-- one it starts with, (0, 0, 16383, 16383): screen (x, y) is world
-- (x, 16383 - y), and picks land where the test puts them.
local T = KiteTest
local TOP = 16383

-- A node of size 10 x 10 at the world origin in `group`, with a pick type
-- and a pick info.
local function pickable(scene, group, pickType, pickInfo)
  local node = CCNode:create()
  node:setContentSize(CCSizeMake(10, 10))
  node:setPickType(pickType)
  node:setPickInfo(pickInfo)
  scene:addToRenderGroup(node, group)
  return node
end

-- The (type, info) pairs of a pick, sorted so the scene's order of equal
-- places does not matter. Mask 0 also takes the render groups themselves,
-- pick type 0 and pick info 0: they are left out here.
local function picked(list)
  local out = {}
  for i, p in ipairs(list) do
    T.eq(tolua.type(p), "PickObject", "entry " .. i)
    if p.pick_info ~= 0 then out[#out + 1] = p.pick_type .. ":" .. p.pick_info end
  end
  table.sort(out)
  return out
end

T.case("addToRenderGroup makes a group once, with z 0 and tag 0 by default", function()
  local scene = CCGameScene:create()
  T.eq(tolua.type(scene), "CCGameScene")
  T.eq(scene:getRenderGroup(61), nil)
  local a, b = CCNode:create(), CCNode:create()
  scene:addToRenderGroup(a, 61)
  local group = scene:getRenderGroup(61)
  T.eq(tolua.type(group), "CCRenderGroup")
  T.eq(group:getGroupID(), 61)
  T.eq(a:getZOrder(), 0)
  T.eq(a:getTag(), 0)
  scene:addToRenderGroup(b, 61, 7, 9)
  T.eq(addr(scene:getRenderGroup(61)), addr(group), "the second call reuses the group")
  T.eq(group:getChildrenCount(), 2)
  T.eq(b:getZOrder(), 7)
  T.eq(b:getTag(), 9)
  T.eq(addr(b:getParent()), addr(group))
end)

T.case("a negative group id adds nothing and makes no group", function()
  local scene = CCGameScene:create()
  local before = scene:getChildrenCount()
  local node = CCNode:create()
  local said = T.said(function() scene:addToRenderGroup(node, -1) end)
  T.has(said, "no group has the id -1")
  T.eq(scene:getChildrenCount(), before)
  T.eq(scene:getRenderGroup(-1), nil)
  T.eq(node:getParent(), nil)
end)

T.case("screenToWorld gives a new point the script owns, from the top-left corner", function()
  local scene = CCGameScene:create()
  local before = T.poolInUse("CCPoint")
  local p = scene:screenToWorld(0, 0)
  T.eq(tolua.type(p), "CCPoint")
  T.eq(p.x, 0)
  T.eq(p.y, TOP)
  local q = scene:screenToWorld(10, 20)
  T.eq(q.x, 10)
  T.eq(q.y, TOP - 20)
  T.eq(T.poolInUse("CCPoint"), before + 2)
  p, q = nil, nil
  T.fullGC()
  T.eq(T.poolInUse("CCPoint"), before)
end)

T.case("intersectQuery filters by mask; mask 0 takes every pick type", function()
  local scene = CCGameScene:create()
  pickable(scene, 60, 6, 1)
  pickable(scene, 60, 8, 2)
  local cases = {
    {mask = 4, want = {"6:1"}},
    {mask = 8, want = {"8:2"}},
    {mask = 0, want = {"6:1", "8:2"}},
    {mask = 1, want = {}},
  }
  for _, c in ipairs(cases) do
    T.same(picked(scene:intersectQuery(5, TOP - 5, c.mask)), c.want, "mask " .. c.mask)
  end
  T.same(scene:intersectQuery(50, TOP - 50, 14), {}, "a point beside both")
  local all = scene:intersectQuery(5, TOP - 5, 0)
  T.eq(#all, 3, "mask 0: both nodes and the first group")
end)

T.case("terrain and interface groups are never picked", function()
  local scene = CCGameScene:create()
  for i, group in ipairs({100, 30, 88, 122}) do pickable(scene, group, 1, i) end
  T.same(scene:intersectQuery(5, TOP - 5, 1), {})
  pickable(scene, 87, 1, 9)
  pickable(scene, 123, 1, 10)
  T.same(picked(scene:intersectQuery(5, TOP - 5, 1)), {"1:10", "1:9"})
end)

T.case("a PickObject keeps its values after its node goes; fields convert as integers", function()
  local scene = CCGameScene:create()
  local node = pickable(scene, 60, 6, 42)
  local hits = scene:intersectQuery(5, TOP - 5, 2)
  T.eq(#hits, 1)
  node:removeFromParentAndCleanup(true)
  node = nil
  T.drainAutorelease()
  T.fullGC()
  local p = hits[1]
  T.eq(p.pick_type, 6)
  T.eq(p.pick_info, 42)
  p.pick_type = 3.7
  T.eq(p.pick_type, 3)
  p.pick_info = -2.9
  T.eq(p.pick_info, -2)
  T.raises(function() p.pick_type = "x" end, "invalid type in variable assignment")
  T.eq(p.pick_type, 3)
end)

T.case("the pick records are the script's: collected with their table", function()
  local scene = CCGameScene:create()
  scene:retain()
  pickable(scene, 60, 1, 1)
  pickable(scene, 60, 1, 2)
  T.noLeaks(function()
    local hits = scene:intersectQuery(5, TOP - 5, 1)
    T.eq(#hits, 2)
  end)
  scene:release()
end)

T.case("intersectQuery refuses bad arguments", function()
  local scene = CCGameScene:create()
  T.argerr(function() return scene:intersectQuery("x", 0, 0) end, "intersectQuery", 2, "string", "number")
  T.argerr(function() return scene:intersectQuery(0, 0, {}) end, "intersectQuery", 4, "table", "number")
  T.argerr(function() return scene:intersectQuery(0, 0, 0, 0) end, "intersectQuery", 5, "number", "[no object]")
  T.argerr(function() return CCGameScene.intersectQuery(CCNode:create(), 0, 0, 0) end,
           "intersectQuery", 1, "CCNode", "CCGameScene")
  T.selferr(function() return CCGameScene.intersectQuery(T.freedBox("CCGameScene"), 0, 0, 0) end, "intersectQuery")
end)

T.case("setGroupVisibleExcept leaves the named group as it was", function()
  local scene = CCGameScene:create()
  scene:addToRenderGroup(CCNode:create(), 61)
  local ui = scene:getRenderGroup(100)
  T.eq(tolua.type(ui), "CCRenderGroup", "the scene makes the interface group")
  local function others(visible)
    local children = scene:getChildren()
    for i = 0, children:count() - 1 do
      local g = tolua.cast(children:objectAtIndex(i), "CCRenderGroup")
      if g:getGroupID() ~= 100 then T.eq(g:isVisible(), visible, "group " .. g:getGroupID()) end
    end
  end
  scene:setGroupVisibleExcept(100, false)
  others(false)
  T.eq(ui:isVisible(), true)
  ui:setVisible(false)
  scene:setGroupVisibleExcept(100, true)
  others(true)
  T.eq(ui:isVisible(), false)
end)

T.case("render groups: need-sort and the custom camera", function()
  local group = CCRenderGroup:create(5)
  T.eq(tolua.type(group), "CCRenderGroup")
  T.eq(group:getGroupID(), 5)
  local sort = group:isNeedSort()
  group:setNeedSort(not sort)
  T.eq(group:isNeedSort(), not sort)
  T.eq(group:getCustomCamera(), nil)
  T.eq(group:isUseCustomCamera(), false)
  group:setUseCustomCamera(true)
  T.eq(group:isUseCustomCamera(), true)
  local camera = group:getCustomCamera()
  T.eq(tolua.type(camera), "CCCamera")
  group:setCustomCamera(nil)
  T.eq(addr(group:getCustomCamera()), addr(camera), "nil changes nothing")
  group:setUseCustomCamera(false)
  T.eq(group:getCustomCamera(), nil)
  T.eq(tolua.isnull(camera), true, "the group's camera went with it")
end)

T.case("the scene's camera: setCamera with nil or the same camera changes nothing", function()
  local scene = CCGameScene:create()
  local camera = scene:getCamera()
  T.eq(tolua.type(camera), "CCCamera")
  scene:setCamera(nil)
  T.eq(addr(scene:getCamera()), addr(camera))
  scene:setCamera(camera)
  T.eq(addr(scene:getCamera()), addr(camera))
  scene:visit()
end)

T.case("a camera given to a scene outlives its owner's hold on it", function()
  T.noLeaks(function()
    local scene = CCGameScene:create()
    scene:retain()
    local group = CCRenderGroup:create(1)
    group:setUseCustomCamera(true)
    local camera = group:getCustomCamera()
    scene:setCamera(camera)
    group:setUseCustomCamera(false)
    T.drainAutorelease()
    T.eq(tolua.isnull(camera), false, "the scene's camera is still there")
    T.eq(addr(scene:getCamera()), addr(camera))
    scene:visit()
    local other = CCGameScene:create()
    scene:setCamera(other:getCamera())
    other = nil
    T.drainAutorelease()
    T.fullGC()
    scene:visit()
    scene:release()
    camera = nil
  end)
end)

T.case("render-to-texture: a texture of the asked size; start, swap and stop", function()
  local helper = CCRenderToTextureHelper:create(16, 8)
  T.eq(tolua.type(helper), "CCRenderToTextureHelper")
  local texture = helper:getTexture2D()
  T.eq(tolua.type(texture), "CCTexture2D")
  T.eq(texture:getPixelsWide() >= 16, true)
  T.eq(addr(helper:getTexture2D()), addr(texture), "the same texture for the helper's life")
  local a, b = CCGameScene:create(), CCGameScene:create()
  -- Frames drain the autorelease pool: the script keeps what it looks at.
  for _, o in ipairs({helper, a, b}) do o:retain() end
  helper:setGameScene(a)
  helper:setUpdateInterval(0)
  helper:startRender()
  T.eq(a:isRunning(), true, "a rendered scene has entered")
  helper:setGameScene(b)
  T.eq(a:isRunning(), false, "the old scene exits on a swap while rendering")
  T.eq(b:isRunning(), true)
  helper:setUpdateInterval(0.5)
  T.stepFrames(2)
  helper:stopRender()
  T.eq(b:isRunning(), false)
  helper:setGameScene(a)
  T.eq(a:isRunning(), false, "a swap while stopped starts nothing")
  for _, o in ipairs({helper, a, b}) do o:release() end
end)

T.case("bad arguments give the binding's errors", function()
  T.argerr(function() return CCGameScene:create():addToRenderGroup(CCNode:create(), "g") end,
           "addToRenderGroup", 3, "string", "number")
  T.argerr(function() return CCGameScene:create():addToRenderGroup(CCNode:create(), 1, nil) end,
           "addToRenderGroup", 4, "nil", "number")
  T.argerr(function() return CCRenderToTextureHelper:create(16) end, "create", 3, "[no object]", "number")
end)
