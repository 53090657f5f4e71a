-- A picture a script builds of a tile map and a particle system. Left: the
-- 4 x 4 map of 8-pixel tiles (grid.tmx, each cell its own colour with its
-- number in the top-left corner), whose second row the script sets to tile
-- 2 with one flag each: horizontal, vertical, diagonal, all three. Right: a
-- system of the spark list, started after KiteTest.srand(1) and stepped 30
-- frames of 1/60 s, so its particles are the same on every run. The view's
-- centre is the world's origin.
local T = KiteTest
local dir = os.getenv("KITE_PT_DATA")

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local back = CCLayerColor:create(ccc4(40, 40, 60, 255))
back:setPosition(-32, -32)
scene:addChild(back)

local map = CCTMXTiledMap:create(dir .. "/grid.tmx")
map:setPosition(-32, -16)
scene:addChild(map)
local layer = map:layerNamed("ground")
local flags = {kCCTMXTileHorizontalFlag, kCCTMXTileVerticalFlag, kCCTMXTileDiagonalFlag, kCCFlipedAll}
for x, flag in ipairs(flags) do
  layer:setTileGID(2, ccp(x - 1, 1), flag)
end

KiteTest.srand(1)
local sparks = CCParticleSystemQuad:create(dir .. "/spark.plist")
sparks:setPosition(16, -20)
scene:addChild(sparks)
T.stepFrames(30)

T.case("flipped tiles beside a seeded particle system", function()
  T.matchGolden("bind_tiles")
end)

T.case("a tile set without its flag changes the picture", function()
  -- Held still, the system draws the same particles frame after frame.
  sparks:unscheduleUpdate()
  T.stepFrames(1)
  T.matchGolden("bind_tiles")
  layer:setTileGID(2, ccp(0, 1))
  T.stepFrames(1)
  T.eq(pcall(T.matchGolden, "bind_tiles"), false)
  layer:setTileGID(2, ccp(0, 1), kCCTMXTileHorizontalFlag)
  T.stepFrames(1)
  T.matchGolden("bind_tiles")
end)
