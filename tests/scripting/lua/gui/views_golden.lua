-- A picture of a script-filled list beside a rich label, in the 64 x 64 view
-- whose centre is the world's origin, under a layer scaled to a half (the
-- scene is 128 x 128 points):
--   on the left a 56 x 100 point list of five 20-point rows at
--     (-60, -50); the Lua cell handler gives each row a band of its own
--     colour (row 0 red at the top, then green, blue, yellow, magenta) and
--     a "row N" label, so a shifted row shows as a wrong colour and an
--     empty cell as the bare grey background;
--   on the right a 56 x 100 rich label at (4, -50): a line of text, a link
--     and a 16-point picture of four coloured quadrants from a csprite.
local T = KiteTest
T.setBundle(T.dataDir())
T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite pic loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,16,16 offset=0,0 orig=16,16
]], "ui/pic.csprite")
T.servePack("/ui")

T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local back = CCLayerColor:create(ccc4(60, 60, 60, 255), 64, 64)
back:setPosition(-32, -32)
scene:addChild(back)
local layer = CCLayer:create()
layer:setAnchorPoint(ccp(0, 0))
layer:setScale(0.5)
layer:setPosition(0, 0)
scene:addChild(layer)

local colours = {ccc4(200, 0, 0, 255), ccc4(0, 160, 0, 255), ccc4(0, 0, 200, 255), ccc4(200, 200, 0, 255),
                 ccc4(200, 0, 200, 255)}
local function fill(index, cell)
  cell:removeAllChildrenWithCleanup(true)
  local band = CCLayerColor:create(colours[index + 1], 56, 18)
  cell:addChild(band)
  local label = CCControlRichLabel:create(CCSizeMake(56, 18), "row " .. index)
  label:setDefaultFontSize(14)
  cell:addChild(label)
end

local list = CCControlScrollView:create(CCSizeMake(56, 100), CCSizeMake(56, 20), 5)
list:setPosition(-60, -50)
list:registerCellAtIndexScriptCallback(fill)
layer:addChild(list)
list:reloadData()

local label = CCControlRichLabel:create(CCSizeMake(56, 100),
    "text<br><a href='x'>link</a><br><img name='/ui/pic.csprite' image='pic' width='16' height='16'/>")
label:setDefaultFontSize(14)
label:setPosition(4, -50)
layer:addChild(label)

T.case("a five-row list filled by its Lua handler beside a rich label", function()
  -- The picture loads on a worker: frames until its texture is in, then
  -- one more for the layout its arrival asks for.
  T.stepUntil(function()
    local picture = label:getSubControlByIndex(2)
    return picture ~= nil and picture:getTexture() ~= nil
  end)
  T.stepFrames(2)
  T.matchGolden("bind_views")
  -- A row left empty shows.
  list:registerCellAtIndexScriptCallback(function(index, cell)
    if index == 2 then cell:removeAllChildrenWithCleanup(true) else fill(index, cell) end
  end)
  list:reloadData()
  T.stepFrames(2)
  T.eq(pcall(T.matchGolden, "bind_views"), false, "an empty row")
  -- So does a list shifted by part of a row.
  list:registerCellAtIndexScriptCallback(fill)
  list:reloadData()
  list:setContentOffset(ccp(0, 10))
  T.stepFrames(2)
  T.eq(pcall(T.matchGolden, "bind_views"), false, "a shifted list")
  list:setContentOffset(ccp(0, 0))
  T.stepFrames(2)
  T.matchGolden("bind_views")
end)
