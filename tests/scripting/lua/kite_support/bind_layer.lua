-- The layer classes through their bindings, with input injected as the host
-- delivers it: touches in view pixels through the platform view, the back
-- and menu keys, accelerometer samples; the draw-order touch priorities,
-- the colour layers' sizes and the multiplexer's list.
local T = KiteTest
local director = CCDirector:sharedDirector()
local view = director:getOpenGLView()

-- A 320 x 480 window whose view pixels are design points. The engine's 2D
-- world has its origin at the window's centre: view pixel (100, 200) is
-- (-60, 40) there, and a layer covers the window from (-160, -240).
view:setFrameSize(320, 480)
view:setDesignResolutionSize(320, 480, kResolutionExactFit)
T.stepFrames(1)

local freshScene = T.freshScene

local function coverWindow(layer)
  layer:setPosition(-160, -240)
  return layer
end

local function touchLayer(scene, register)
  local layer = coverWindow(CCLayer:create())
  scene:addChild(layer)
  register(layer)
  layer:setTouchEnabled(true)
  return layer
end

T.case("a single-touch handler gets GL coordinates and keeps the touch it claims", function()
  local scene = freshScene()
  local calls = {}
  touchLayer(scene, function(layer)
    layer:registerScriptTouchHandler(function(kind, x, y)
      calls[#calls + 1] = {kind, x, y}
      return true
    end)
  end)
  T.injectTouch(CCTOUCHBEGAN, 7, 100, 200)
  T.injectTouch(CCTOUCHMOVED, 7, 110, 200)
  T.injectTouch(CCTOUCHENDED, 7, 110, 200)
  T.eq(#calls, 3)
  local expect = {{CCTOUCHBEGAN, -60, 40}, {CCTOUCHMOVED, -50, 40}, {CCTOUCHENDED, -50, 40}}
  for i, e in ipairs(expect) do
    T.eq(calls[i][1], e[1], "event " .. i)
    T.near(calls[i][2], e[2], 1e-2, "x of event " .. i)
    T.near(calls[i][3], e[3], 1e-2, "y of event " .. i)
  end
end)

T.case("a handler that does not claim the touch hears no more of it", function()
  for _, answer in ipairs({false, 0}) do
    local scene = freshScene()
    local kinds = {}
    touchLayer(scene, function(layer)
      layer:registerScriptTouchHandler(function(kind) kinds[#kinds + 1] = kind; return answer end)
    end)
    T.injectTouch(CCTOUCHBEGAN, 1, 10, 10)
    T.injectTouch(CCTOUCHENDED, 1, 10, 10)
    T.eq(#kinds, 1, tostring(answer))
  end
end)

T.case("a multi-touch handler gets one table of view coordinates", function()
  local scene = freshScene()
  local got
  touchLayer(scene, function(layer)
    layer:registerScriptTouchHandler(function(kind, points) got = {kind, points} end, true)
  end)
  T.injectTouch(CCTOUCHBEGAN, 1, 100, 200, 2, 30, 40)
  T.eq(got[1], CCTOUCHBEGAN)
  T.eq(type(got[2]), "table")
  T.eq(#got[2], 4)
  local xs = {got[2][1], got[2][3]}
  table.sort(xs)
  T.near(xs[1], 30, 1e-3); T.near(xs[2], 100, 1e-3)
  T.injectTouch(CCTOUCHENDED, 1, 100, 200, 2, 30, 40)
end)

T.case("a second touch handler releases the first and only it is called", function()
  local scene = freshScene()
  local first, second = 0, 0
  local layer = coverWindow(CCLayer:create())
  scene:addChild(layer)
  local before = T.handlerCount()
  layer:registerScriptTouchHandler(function() first = first + 1; return true end)
  T.eq(T.handlerCount(), before + 1)
  layer:registerScriptTouchHandler(function() second = second + 1; return true end)
  T.drainAutorelease()
  T.eq(T.handlerCount(), before + 1, "the first id was released")
  layer:setTouchEnabled(true)
  T.injectTouch(CCTOUCHBEGAN, 1, 10, 10)
  T.injectTouch(CCTOUCHENDED, 1, 10, 10)
  T.eq(first, 0); T.eq(second, 2)
  layer:unregisterScriptTouchHandler()
  T.drainAutorelease()
  T.eq(T.handlerCount(), before)
end)

T.case("swallowing reads the dispatcher, priorities are renumbered by drawing order", function()
  local scene = freshScene()
  local a = CCLayer:create()
  T.eq(a:isSwallowTouchEvents(), false, "not registered")
  a:setSwallowTouchEvents(true)
  T.eq(a:isSwallowTouchEvents(), false, "still not registered")
  -- priorities of a layer whose touches are off are only stored, truncated
  for _, c in ipairs({{2.9, 2}, {-2.9, -2}}) do
    a:setTouchPriority(c[1])
    T.eq(a:getTouchPriority(), c[2])
  end
  a:registerScriptTouchHandler(function() return true end, false, 0, true)
  local b = CCLayer:create()
  b:registerScriptTouchHandler(function() return true end)
  scene:addChild(a)
  scene:addChild(b)
  a:setTouchEnabled(true)
  b:setTouchEnabled(true)
  T.eq(a:isSwallowTouchEvents(), true)
  T.eq(b:isSwallowTouchEvents(), false)
  T.stepFrames(1)
  T.eq(a:getTouchPriority(), 2147483646)
  T.eq(b:getTouchPriority(), 2147483645)
end)

T.case("keys and accelerometer samples reach the layer's handlers while enabled", function()
  local scene = freshScene()
  local layer = CCLayer:create()
  scene:addChild(layer)
  local keys, samples = {}, {}
  layer:registerScriptKeypadHandler(function(key) keys[#keys + 1] = key end)
  layer:registerScriptAccelerateHandler(function(...) samples[#samples + 1] = {...} end)
  T.injectKey(kTypeBackClicked)
  T.injectAccel(0.1, 0.2, 0.3, 5)
  T.eq(#keys, 0, "keypad off")
  T.eq(#samples, 0, "accelerometer off")
  layer:setKeypadEnabled(true)
  layer:setAccelerometerEnabled(true)
  T.eq(layer:isKeypadEnabled(), true)
  T.injectKey(kTypeBackClicked)
  T.injectKey(kTypeMenuClicked)
  T.injectAccel(0.1, 0.2, 0.3, 5)
  T.eq(table.concat(keys, ","), "1,2")
  T.eq(#samples, 1)
  T.eq(addr(samples[1][1]), addr(layer))
  T.near(samples[1][2], 0.1); T.near(samples[1][3], 0.2); T.near(samples[1][4], 0.3)
  T.eq(samples[1][5], 5)
  local before = T.handlerCount()
  layer:unregisterScriptKeypadHandler()
  layer:unregisterScriptAccelerateHandler()
  T.drainAutorelease()
  T.eq(T.handlerCount(), before - 2)
  T.injectKey(kTypeBackClicked)
  T.injectAccel(0.1, 0.2, 0.3, 6)
  T.eq(#keys, 2); T.eq(#samples, 1)
  layer:setKeypadEnabled(false)
  layer:setAccelerometerEnabled(false)
end)

T.case("handlers refuse what is not a function", function()
  local layer = CCLayer:create()
  for _, bad in ipairs({{nil}, {1}}) do
    T.argerr(function() layer:registerScriptTouchHandler(bad[1]) end, "registerScriptTouchHandler", 2,
             bad[1] == nil and "nil" or "number", bad[1] == nil and "value" or "[not function]")
  end
  T.argerr(function() layer:registerScriptTouchHandler(function() end, 1) end,
           "registerScriptTouchHandler", 3, "number", "boolean")
  T.argerr(function() layer:registerScriptKeypadHandler(nil) end, "registerScriptKeypadHandler", 2, "nil", "value")
  T.argerr(function() layer:registerScriptAccelerateHandler("f") end, "registerScriptAccelerateHandler", 2,
           "string", "[not function]")
end)

T.case("colour layers: sizes, colours and the create chain", function()
  local win = director:getWinSize()
  local full = CCLayerColor:create(ccc4(1, 2, 3, 4))
  T.eq(full:getContentSize().width, win.width)
  T.eq(full:getContentSize().height, win.height)
  T.eq(full:getOpacity(), 4)
  local c = full:getColor()
  T.eq(c.r * 65536 + c.g * 256 + c.b, 1 * 65536 + 2 * 256 + 3)
  local small = CCLayerColor:create(ccc4(0, 0, 0, 255), 50, 80)
  small:changeWidth(100)
  T.eq(small:getContentSize().width, 100); T.eq(small:getContentSize().height, 80)
  small:changeHeight(10)
  T.eq(small:getContentSize().height, 10)
  small:changeWidthAndHeight(5, 6)
  small:setContentSize(CCSize(7, 8))
  T.eq(small:getContentSize().width, 7)
  small:setOpacity(300)
  T.eq(small:getOpacity(), 44, "the low eight bits")
  T.argerr(function() CCLayerColor:create() end, "create", 2, "[no object]", "const ccColor4B")
  T.argerr(function() small:setColor(nil) end, "setColor", 2, "nil", "value")
  T.argerr(function() small:setContentSize(nil) end, "setContentSize", 2, "nil", "value")
  T.eq(tolua.type(small), "CCLayerColor")
  T.eq(small:getTypeName(), "CCLayer")
end)

T.case("gradient layers", function()
  local g = CCLayerGradient:create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 128))
  T.eq(g:getVector().x, 0); T.eq(g:getVector().y, -1)
  T.eq(g:getEndOpacity(), 128)
  local h = CCLayerGradient:create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255), ccp(1, 0))
  T.eq(h:getVector().x, 1)
  h:setStartOpacity(7)
  T.eq(h:getStartOpacity(), 7)
  T.argerr(function() CCLayerGradient:create(ccc4(1, 1, 1, 1)) end, "create", 3, "[no object]", "const ccColor4B")
end)

T.case("a multiplexer shows one layer of its list", function()
  local a, b = CCLayer:create(), CCLayer:create()
  local m = CCLayerMultiplex:create(a)
  T.eq(m:getChildrenCount(), 1)
  T.eq(addr(a:getParent()), addr(m))
  m:addLayer(b)
  T.eq(m:getChildrenCount(), 1, "added, not shown")
  m:switchTo(1)
  T.eq(m:getChildrenCount(), 1)
  T.eq(addr(b:getParent()), addr(m))
  T.eq(a:getParent(), nil)
  KiteTest.logLines(true)
  m:switchTo(5)
  T.eq(addr(b:getParent()), addr(m), "an index past the end changes nothing")
  local said = table.concat(KiteTest.logLines(true), "\n")
  T.eq(said:find("Invalid index in MultiplexLayer switchTo message", 1, true) ~= nil, true, said)
  T.eq(tolua.type(CCLayerMultiplex:createWithLayer(CCLayer:create())), "CCLayerMultiplex")
  -- a null in the list would be shown later: nil is refused everywhere
  T.argerr(function() m:addLayer(nil) end, "addLayer", 2, "nil", "value")
  T.argerr(function() CCLayerMultiplex:create(nil) end, "create", 2, "nil", "value")
  T.argerr(function() CCLayerMultiplex:createWithLayer(nil) end, "createWithLayer", 2, "nil", "value")
end)

T.case("handlers that take their own layer away while they run", function()
  local scene = freshScene()
  local kinds = {}
  touchLayer(scene, function(layer)
    layer:registerScriptTouchHandler(function(kind)
      kinds[#kinds + 1] = kind
      layer:unregisterScriptTouchHandler()
      layer:removeFromParentAndCleanup(true)
      return true
    end)
  end)
  T.injectTouch(CCTOUCHBEGAN, 3, 10, 10)
  T.injectTouch(CCTOUCHMOVED, 3, 12, 10)
  T.injectTouch(CCTOUCHENDED, 3, 12, 10)
  T.stepFrames(2)
  T.eq(table.concat(kinds, ","), "0")
  T.eq(scene:getChildrenCount(), 0)
  -- a keypad handler that switches its own layer's keys off, and one that
  -- removes its layer: the next key reaches neither
  local keys = {}
  local a, b = CCLayer:create(), CCLayer:create()
  scene:addChild(a)
  scene:addChild(b)
  a:registerScriptKeypadHandler(function(key) keys[#keys + 1] = "a" .. key; a:setKeypadEnabled(false) end)
  b:registerScriptKeypadHandler(function(key) keys[#keys + 1] = "b" .. key; b:removeFromParentAndCleanup(true) end)
  a:setKeypadEnabled(true)
  b:setKeypadEnabled(true)
  T.injectKey(kTypeBackClicked)
  T.stepFrames(1)
  T.injectKey(kTypeMenuClicked)
  table.sort(keys)
  T.eq(table.concat(keys, ","), "a1,b1")
end)
