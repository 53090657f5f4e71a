local T = KiteTest
-- Numbers a hostile script passes where the engine turns a float into an
-- integer: NaN, infinities and sizes far past an int. Each is taken in
-- (saturated) or refused with a log line; drawing a frame with it after must
-- not reach an undefined conversion, which the sanitizers stop the run on.
local nan, huge = 0 / 0, 1e30
local director = CCDirector:sharedDirector()
local view = director:getOpenGLView()
T.setBundle(T.dataDir())
T.writePng("bg.png", 12, 12, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff)
T.stepFrames(1)

local function logged(fn)
  T.logLines(true)
  fn()
  return table.concat(T.logLines(true), "\n")
end

-- Each case builds its nodes on a fresh scene; two frames draw them.
local nodeCases = {
  {"a glyph-cache label of size 2^53", function(scene)
    local label = CCLabelFTC:create("ab", "Arial", 2 ^ 53)
    scene:addChild(label)
    return function() T.eq(label:getFontSize(), 2 ^ 53) end
  end},
  {"a glyph-cache label of size NaN, then 2^40", function(scene)
    local label = CCLabelFTC:create("ab", "Arial", nan)
    scene:addChild(label)
    label:setFontSize(2 ^ 40)
    label:setString("xyz")
  end},
  {"a scroll view 1e30 wide", function(scene)
    local list = CCControlScrollView:create(CCSizeMake(huge, 100), CCSizeMake(huge, 10), 5)
    scene:addChild(list)
  end},
  {"an edit box of height NaN", function(scene)
    scene:addChild(CCEditBox:create(CCSizeMake(100, nan), CCScale9Sprite:create("bg.png")))
  end},
  {"an edit box 1e30 high", function(scene)
    scene:addChild(CCEditBox:create(CCSizeMake(huge, huge), CCScale9Sprite:create("bg.png")))
  end},
  {"button margins of the largest int", function(scene)
    local button = CCControlButton:create("ab", "Arial", 12)
    button:setMargins(2147483647, 2147483647)
    scene:addChild(button)
    return function()
      T.eq(button:getHorizontalMargin(), 2147483647)
      T.eq(button:getContentSize().width > 4e9, true, "twice the margin, in floats")
    end
  end},
  {"button margins of the smallest int", function(scene)
    local button = CCControlButton:create("ab", "Arial", 12)
    button:setMargins(-2147483648, -2147483648)
    scene:addChild(button)
  end},
}

for _, c in ipairs(nodeCases) do
  T.case(c[1], function()
    local scene = T.freshScene()
    local check = c[2](scene)
    T.stepFrames(2)
    if check then check() end
  end)
end

T.case("view boxes far off the screen saturate", function()
  local scene = T.freshScene()
  for _, box in ipairs({{1e10, 1e10, 1e10, 1e10}, {-1e10, nan, huge, -huge}, {1 / 0, -1 / 0, nan, nan}}) do
    view:setScissorInPoints(box[1], box[2], box[3], box[4])
    view:setViewPortInPoints(box[1], box[2], box[3], box[4])
  end
  T.stepFrames(1)
  T.eq(scene:getParent(), nil)
end)

T.case("a design size of NaN, an infinity or past 2^24 is refused; up to it, taken", function()
  view:setFrameSize(64, 64)
  view:setDesignResolutionSize(64, 64, kResolutionExactFit)
  for _, size in ipairs({{nan, nan}, {nan, 64}, {64, 1 / 0}, {-1 / 0, 64}, {huge, huge}, {64, 2 ^ 24 + 2}}) do
    local said = logged(function() view:setDesignResolutionSize(size[1], size[2], kResolutionShowAll) end)
    T.has(said, "setDesignResolutionSize: refused", "the log line")
    T.eq(view:getDesignResolutionSize().width, 64, "unchanged")
    T.eq(view:getScaleX(), 1, "unchanged")
  end
  -- The largest taken still draws, its statistics labels made to its size.
  view:setDesignResolutionSize(2 ^ 24, 2 ^ 24, kResolutionExactFit)
  T.eq(director:getWinSize().width, 2 ^ 24)
  T.stepFrames(1)
  view:setDesignResolutionSize(64, 64, kResolutionExactFit)
  T.stepFrames(1)
end)

T.case("FindWay from or to a NaN point finds no path and says so", function()
  local map = CCMapInstance:create(CCGameScene:create(), director:getScheduler())
  map:SetUseZoneInfo(0)
  for _, ends in ipairs({{ccp(nan, 0), ccp(4, 0)}, {ccp(0, 0), ccp(4, nan)}}) do
    local path
    local said = logged(function() path = map:FindWay(ends[1], ends[2], 0) end)
    T.same(path, {})
    T.has(said, "FindWay: no cell", "the log line")
  end
  T.same(map:FindWay(ccp(1 / 0, 0), ccp(4, 0), 0), {2147483647, 0, 4, 0}, "an infinity saturates")
end)
