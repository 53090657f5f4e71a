-- Every label kind and a motion streak from scripts, in one picture: a
-- system-font label "Kite 123" with a red shadow and a blue stroke (top), a
-- bitmap-font label whose glyphs are boxes of their own colours, a
-- character-map label "0123" at half size, a glyph-cache label, and a green
-- streak whose head went right along the bottom, then up (bottom, right). The
-- background is grey, so a missing stroke or shadow, a label drawn from the
-- wrong cells or glyphs, or a streak that did not follow its head shows.
-- Everything hangs from a root at the view's bottom left (the view's centre
-- is the world's origin).
local T = KiteTest
local dir = os.getenv("KITE_LABEL_DATA")
T.setBundle(T.dataDir())
T.writePng("ribbon.png", 4, 4, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff)

T.stepFrames(1)
local root = CCNode:create()
root:setPosition(-32, -32)
CCDirector:sharedDirector():getRunningScene():addChild(root)
root:addChild(CCLayerColor:create(ccc4(90, 90, 90, 255)))

local function place(node, x, y)
  node:setPosition(ccp(x, y))
  root:addChild(node)
  return node
end

local ttf = place(CCLabelTTF:create("Kite 123", "DejaVu Sans", 13), 32, 55)
ttf:enableShadow(ccc3(255, 0, 0), 2, 1)
ttf:enableStroke(ccc3(0, 0, 255), 1)
local bm = place(CCLabelBMFont:create("Ab12", dir .. "/equal.fnt"), 32, 40)
local atlas = place(CCLabelAtlas:create("0123", dir .. "/charmap_v1.plist"), 0, 20)
atlas:setScale(0.5)
local ftc = place(CCLabelFTC:create("ftc", "DejaVu Sans", 11), 38, 24)

local streak = place(CCMotionStreak:create(2, 1, 4, ccc3(0, 255, 0), "ribbon.png"), 0, 0)
local path = {{4, 6}, {14, 6}, {24, 6}, {34, 6}, {44, 6}, {54, 6}, {58, 10}, {58, 16}}
for _, p in ipairs(path) do
  streak:setPosition(ccp(p[1], p[2]))
  T.stepFrames(1)
end
T.stepFrames(1)

T.case("the labels and the streak", function()
  T.matchGolden("bind_labels")
end)

T.case("each part shows in the picture", function()
  local parts = {
    {"shadow", function() ttf:disableShadow() end},
    {"stroke", function() ttf:disableStroke() end},
    {"bitmap font", function() bm:setString("bA21") end},
    {"character map", function() atlas:setString("3210") end},
    {"glyph cache", function() ftc:setVisible(false) end},
    {"streak", function() streak:reset() end},
  }
  for _, p in ipairs(parts) do
    p[2]()
    T.stepFrames(1, 0)
    T.eq(pcall(T.matchGolden, "bind_labels"), false, p[1])
  end
end)
