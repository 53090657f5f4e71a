-- Grid, tile and progress actions from scripts: the turn-off tiles' two
-- creates, copies, the effect centres and grids handed out as new objects,
-- the vertex and tile calls held to the running grid, shuffle held to its
-- one element, and the progress action's finish handler: when it runs, how
-- often, and how long its id lives.
local T = KiteTest

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()

local said, has = T.saidTagged, T.has
local REMOVED = "Attempt to call a cpp-removed object(NULL)."

local function onStage(node)
  node = node or CCNode:create()
  scene:addChild(node)
  return node
end

-- A recorder of the calls a handler receives.
local function recorder()
  local calls = {}
  return calls, function(...)
    calls[#calls + 1] = {n = select("#", ...), ...}
  end
end

local g4 = ccg(4, 4)

T.case("CCTurnOffTiles: (grid, d), then (seed, grid, d)", function()
  local a = CCTurnOffTiles:create(g4, 2)
  T.eq(tolua.type(a), "CCTurnOffTiles")
  T.near(a:getDuration(), 2, 1e-6)
  local b = CCTurnOffTiles:create(7, ccg(3, 2), 1.5)
  T.eq(tolua.type(b), "CCTurnOffTiles")
  T.near(b:getDuration(), 1.5, 1e-6)
  T.argerr(function() return CCTurnOffTiles:create(1) end, "create", 3, "[no object]", "const ccGridSize")
  T.argerr(function() return CCTurnOffTiles:create(g4, nil) end, "create", 2, "ccGridSize", "number")
end)

T.case("copyWithZone(nil) of every class with a copy: one reference, the script's", function()
  local makers = {
    CCGridAction = function() return CCGridAction:create(g4, 1) end,
    CCWaves3D = function() return CCWaves3D:create(2, 5, g4, 1) end,
    CCFlipX3D = function() return CCFlipX3D:create(1) end,
    CCFlipY3D = function() return CCFlipY3D:create(1) end,
    CCLens3D = function() return CCLens3D:create(ccp(1, 2), 10, g4, 1) end,
    CCRipple3D = function() return CCRipple3D:create(ccp(1, 2), 10, 2, 5, g4, 1) end,
    CCShaky3D = function() return CCShaky3D:create(2, true, g4, 1) end,
    CCLiquid = function() return CCLiquid:create(2, 5, g4, 1) end,
    CCWaves = function() return CCWaves:create(2, 5, true, false, g4, 1) end,
    CCTwirl = function() return CCTwirl:create(ccp(1, 2), 1, 5, g4, 1) end,
    CCProgressTo = function() return CCProgressTo:create(1, 50) end,
    CCProgressFromTo = function() return CCProgressFromTo:create(1, 0, 50) end,
    CCShakyTiles3D = function() return CCShakyTiles3D:create(2, false, g4, 1) end,
    CCShatteredTiles3D = function() return CCShatteredTiles3D:create(2, false, g4, 1) end,
    CCShuffleTiles = function() return CCShuffleTiles:create(3, g4, 1) end,
    CCTurnOffTiles = function() return CCTurnOffTiles:create(g4, 1) end,
    CCWavesTiles3D = function() return CCWavesTiles3D:create(2, 5, g4, 1) end,
    CCJumpTiles3D = function() return CCJumpTiles3D:create(2, 5, g4, 1) end,
    CCSplitRows = function() return CCSplitRows:create(3, 1) end,
    CCSplitCols = function() return CCSplitCols:create(3, 1) end,
  }
  for cls, make in pairs(makers) do
    local a = make()
    T.eq(tolua.type(a), cls)
    local copy = a:copyWithZone(nil)
    T.eq(tolua.type(copy), "CCObject", cls)
    T.eq(copy:retainCount(), 1, cls)
    T.near(tolua.cast(copy, "CCActionInterval"):getDuration(), 1, 1e-6, cls)
    copy:release()
  end
end)

T.case("an effect's centre comes back as a new point each call", function()
  local effects = {
    CCLens3D:create(ccp(1, 2), 10, g4, 1),
    CCRipple3D:create(ccp(1, 2), 10, 2, 5, g4, 1),
    CCTwirl:create(ccp(1, 2), 1, 5, g4, 1),
  }
  for _, e in ipairs(effects) do
    local what = tolua.type(e)
    local p, q = e:getPosition(), e:getPosition()
    T.eq(rawequal(p, q), false, what)
    T.eq(tolua.type(p), "CCPoint", what)
    p.x = 40
    T.eq(e:getPosition().x, 1, what .. ": a copy")
    e:setPosition(p)
    T.eq(e:getPosition().x, 40, what .. ": set")
  end
  -- the twirl takes its centre by value: a plain point, as the engine does
  T.argerr(function() return CCTwirl:create(T.fakeBox("const CCPoint"), 1, 5, g4, 1) end, "create", 2,
           "const CCPoint", "CCPoint")
end)

T.case("grids: a new one each call, gone with its frame; none for the plain class", function()
  local waves = CCWaves3D:create(2, 5, g4, 1)
  local a, b = waves:getGrid(), waves:getGrid()
  T.eq(tolua.type(a), "CCGridBase")
  T.eq(rawequal(a, b), false)
  local tiles = CCWavesTiles3D:create(2, 5, g4, 1):getGrid()
  T.eq(tolua.type(tiles), "CCGridBase")
  T.stepFrames(1)
  T.eq(tolua.isnull(a), true, "a kept box says its grid is gone")
  T.eq(tolua.isnull(tiles), true)
  T.err(function() return a.anything end, REMOVED)
  local g
  local text = said(function() g = CCGridAction:create(g4, 1):getGrid() end)
  T.eq(g, nil)
  has(text, "assertion failed")
end)

T.case("shuffle: the value back, whatever the length", function()
  for _, a in ipairs({CCShuffleTiles:create(3, g4, 1), CCTurnOffTiles:create(g4, 1)}) do
    local what = tolua.type(a)
    for _, len in ipairs({0, 1}) do
      T.eq(a:shuffle(7, len), 7, what .. " length " .. len)
    end
    local r
    local text = said(function() r = a:shuffle(7, 5) end)
    T.eq(r, 7, what .. " length 5")
    has(text, "(Error): shuffle: length 5 held to 1")
    said(function() r = a:shuffle(-3, 4294967295) end)
    T.eq(r, -3)
    T.argerr(function() a:shuffle(7) end, "shuffle", 3, "[no object]", "number")
    T.argerr(function() a:shuffle(7, 1, 2) end, "shuffle", 4, "number", "[no object]")
    T.selferr(function() _G[what].shuffle(nil, 7, 1) end, "shuffle")
  end
end)

-- Runs `action` on a sprite of the stage; its grid is in place after the
-- next frame.
local function onGrid(action)
  local node = onStage(CCSprite:create())
  node:setContentSize(CCSizeMake(16, 16))
  node:runAction(action)
  return node
end

local function running(action)
  local node = onGrid(action)
  T.stepFrames(1)
  return node
end

T.case("vertices of a running 4 x 4 grid: 0..4 by 0..4, nothing outside", function()
  local waves = CCWaves3D:create(2, 5, g4, 10)
  local node = running(waves)
  T.eq(tolua.type(waves:vertex(ccg(4, 4))), "ccVertex3F")
  local far = waves:originalVertex(ccg(4, 4))
  T.eq(far.x > 0, true, "the far corner lies right of the origin")
  -- written and read back
  waves:setVertex(ccg(2, 3), vertex3(1, 2, 3))
  local v = waves:vertex(ccg(2, 3))
  T.eq(v.x, 1); T.eq(v.y, 2); T.eq(v.z, 3)
  local outside = {ccg(5, 0), ccg(0, 5), ccg(-1, 0), ccg(0, -1), ccg(-2147483648, 2)}
  for _, pos in ipairs(outside) do
    local where = pos.x .. ", " .. pos.y
    for _, name in ipairs({"vertex", "originalVertex"}) do
      local r = 0
      local text = said(function() r = waves[name](waves, pos) end)
      T.eq(r, nil, name .. " " .. where)
      has(text, "(Error): " .. name .. ": refused (", name .. " " .. where)
    end
    local text = said(function() waves:setVertex(pos, vertex3(9, 9, 9)) end)
    has(text, "setVertex: refused (", where)
  end
  T.argerr(function() waves:setVertex(ccg(0, 0), nil) end, "setVertex", 3, "nil", "value")
  node:removeFromParentAndCleanup(true)
end)

T.case("tiles of a running 4 x 4 grid: 0..3 by 0..3, nothing outside", function()
  local waves = CCWavesTiles3D:create(2, 5, g4, 10)
  local fade = CCFadeOutTRTiles:create(g4, 10)
  local up = CCFadeOutUpTiles:create(g4, 10)
  local off = CCTurnOffTiles:create(g4, 10)
  local nodes = {onGrid(waves), onGrid(fade), onGrid(up), onGrid(off)}
  T.stepFrames(1)
  local q = waves:originalTile(ccg(3, 3))
  T.eq(tolua.type(q), "ccQuad3")
  T.eq(q.tr.x > q.bl.x, true)
  waves:setTile(ccg(1, 1), q)
  T.eq(waves:tile(ccg(1, 1)).tr.x, q.tr.x, "written and read back")
  local calls = {
    -- name, call on a position
    {"tile", function(p) return waves:tile(p) end},
    {"originalTile", function(p) return waves:originalTile(p) end},
    {"setTile", function(p) waves:setTile(p, q) end},
    {"turnOnTile", function(p) fade:turnOnTile(p) end},
    {"turnOffTile", function(p) fade:turnOffTile(p) end},
    {"transformTile", function(p) fade:transformTile(p, 0.5) end},
    {"transformTile", function(p) up:transformTile(p, 0.5) end},
    {"turnOnTile", function(p) off:turnOnTile(p) end},
    {"turnOffTile", function(p) off:turnOffTile(p) end},
  }
  for _, c in ipairs(calls) do
    T.eq(said(function() c[2](ccg(3, 3)) end):find("refused", 1, true), nil, c[1] .. " inside")
    for _, pos in ipairs({ccg(4, 0), ccg(0, 4), ccg(-1, 2), ccg(2, -1)}) do
      local r = 0
      local text = said(function() r = c[2](pos) end)
      T.eq(r, nil, c[1])
      has(text, "(Error): " .. c[1] .. ": refused (", c[1] .. " " .. pos.x .. ", " .. pos.y)
    end
  end
  for _, n in ipairs(nodes) do n:removeFromParentAndCleanup(true) end
end)

T.case("an action without a grid gives zeros and writes nothing", function()
  local waves = CCWaves3D:create(2, 5, g4, 1)
  local text = said(function()
    local v = waves:vertex(ccg(99, 99))
    T.eq(v.x, 0); T.eq(v.y, 0); T.eq(v.z, 0)
    waves:setVertex(ccg(1, 1), vertex3(5, 5, 5))
    T.eq(waves:vertex(ccg(1, 1)).x, 0)
    local q = CCWavesTiles3D:create(2, 5, g4, 1):tile(ccg(-5, 7))
    T.eq(q.bl.x, 0); T.eq(q.tr.y, 0)
    CCFadeOutTRTiles:create(g4, 1):turnOffTile(ccg(9, 9))
  end)
  T.eq(text:find("refused", 1, true), nil)
  -- the shuffle's offsets check their own range
  local shuffle = CCShuffleTiles:create(3, g4, 1)
  local d = shuffle:getDelta(ccg(1, 1))
  T.eq(tolua.type(d), "ccGridSize")
  T.eq(d.x, 0); T.eq(d.y, 0)
  local node = running(shuffle)
  d = shuffle:getDelta(ccg(40, -3))
  T.eq(d.x, 0); T.eq(d.y, 0)
  -- no script can make the tile placeTile reads
  T.argerr(function() shuffle:placeTile(ccg(0, 0), nil) end, "placeTile", 3, "nil", "value")
  node:removeFromParentAndCleanup(true)
end)

T.case("amplitude modifiers: need an inner action", function()
  for _, cls in ipairs({"CCAccelDeccelAmplitude", "CCAccelAmplitude", "CCDeccelAmplitude"}) do
    local made
    local text = said(function() made = _G[cls]:create(nil, 1) end)
    T.eq(made, nil, cls)
    has(text, "(Error): ", cls)
    local a = _G[cls]:create(CCWaves3D:create(2, 5, g4, 1), 1)
    T.eq(tolua.type(a), cls)
    T.eq(tolua.type(a:reverse()), "CCActionInterval", cls)
  end
end)

-- A progress timer on the stage.
local function timer()
  return onStage(CCProgressTimer:create(CCSprite:create()))
end

T.case("the finish handler: the second registration replaces the first", function()
  local before = T.handlerCount()
  local first, onFirst = recorder()
  local second, onSecond = recorder()
  local action = CCProgressFromTo:create(0.25, 0, 100)
  action:RegistFinishCallBackFunc(onFirst)
  T.eq(T.handlerCount(), before + 1)
  action:RegistFinishCallBackFunc(onSecond)
  T.eq(T.handlerCount(), before + 1, "the first released")
  local t = timer()
  t:runAction(action)
  T.stepFrames(20)
  T.eq(#first, 0)
  T.eq(#second, 1)
  T.eq(second[1].n, 0, "no arguments")
  T.eq(T.handlerCount(), before, "released once called")
  t:removeFromParentAndCleanup(true)
end)

T.case("0 to 100 calls at the end and once; 100 to 0 at its first update", function()
  local before = T.handlerCount()
  local calls, fn = recorder()
  local up = CCProgressFromTo:create(0.5, 0, 100)
  up:RegistFinishCallBackFunc(fn)
  local t = timer()
  t:runAction(CCRepeat:create(up, 2))
  T.stepFrames(25)
  T.eq(#calls, 0, "not before the end")
  T.near(t:getPercentage(), 80, 0.1)
  T.stepFrames(10)
  T.eq(#calls, 1, "at the end")
  T.stepFrames(40)
  T.eq(#calls, 1, "not again when repeated")
  T.eq(t:getPercentage(), 100)
  T.eq(T.handlerCount(), before)
  t:removeFromParentAndCleanup(true)

  local down, onDown = recorder()
  local fall = CCProgressFromTo:create(0.5, 100, 0)
  fall:RegistFinishCallBackFunc(onDown)
  t = timer()
  t:runAction(fall)
  T.stepFrames(1)
  T.eq(#down, 1, "the end test already holds")
  T.stepFrames(40)
  T.eq(#down, 1)
  t:removeFromParentAndCleanup(true)
end)

T.case("the finish handler's checks, and an id taken before the self error", function()
  local a = CCProgressFromTo:create(1, 0, 100)
  T.argerr(function() a:RegistFinishCallBackFunc("f") end, "RegistFinishCallBackFunc", 2, "string",
           "[not function]")
  T.argerr(function() a:RegistFinishCallBackFunc(nil) end, "RegistFinishCallBackFunc", 2, "nil", "value")
  T.argerr(function() a:RegistFinishCallBackFunc(function() end, 1) end, "RegistFinishCallBackFunc", 3,
           "number", "[no object]")
  local before = T.handlerCount()
  T.selferr(function() CCProgressFromTo.RegistFinishCallBackFunc(nil, function() end) end,
            "RegistFinishCallBackFunc")
  T.eq(T.handlerCount(), before + 1)
end)

T.case("an action that goes unrun gives its handler back", function()
  local before = T.handlerCount()
  local calls, fn = recorder()
  CCProgressFromTo:create(1, 0, 100):RegistFinishCallBackFunc(fn)
  T.eq(T.handlerCount(), before + 1)
  T.stepFrames(1)
  T.eq(T.handlerCount(), before)
  T.eq(#calls, 0)
end)
