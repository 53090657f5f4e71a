-- CCEGLViewProtocol through the director's view: the design resolution and
-- its policies, references that show the view's later state, and the
-- refused touch delegate.
local T = KiteTest
local director = CCDirector:sharedDirector()
local view = director:getOpenGLView()

local function restore()
  view:setFrameSize(64, 64)
  view:setDesignResolutionSize(64, 64, kResolutionExactFit)
end

T.case("policies give the scales, the visible area and the window size", function()
  local cases = {
    -- frame, design, policy, scale x, scale y, visible w, h, origin x, y
    {{640, 960}, {320, 480}, kResolutionShowAll, 2, 2, 320, 480, 0, 0},
    {{640, 960}, {320, 400}, kResolutionShowAll, 2, 2, 320, 400, 0, 0},
    {{640, 960}, {320, 400}, kResolutionNoBorder, 2.4, 2.4, 640 / 2.4, 400, (320 - 640 / 2.4) / 2, 0},
    {{640, 960}, {320, 400}, kResolutionExactFit, 2, 2.4, 320, 400, 0, 0},
  }
  for i, c in ipairs(cases) do
    view:setFrameSize(c[1][1], c[1][2])
    view:setDesignResolutionSize(c[2][1], c[2][2], c[3])
    T.near(view:getScaleX(), c[4], 1e-5, "case " .. i .. " scale x")
    T.near(view:getScaleY(), c[5], 1e-5, "case " .. i .. " scale y")
    local visible, origin = view:getVisibleSize(), view:getVisibleOrigin()
    T.eq(tolua.type(visible), "CCSize")
    T.near(visible.width, c[6], 1e-3, "case " .. i .. " visible width")
    T.near(visible.height, c[7], 1e-3, "case " .. i .. " visible height")
    T.near(origin.x, c[8], 1e-3, "case " .. i .. " origin x")
    T.near(origin.y, c[9], 1e-3, "case " .. i .. " origin y")
    T.eq(director:getWinSize().width, c[2][1], "case " .. i .. " window width")
    T.eq(director:getWinSize().height, c[2][2], "case " .. i .. " window height")
  end
  restore()
end)

T.case("references show the view's later state, copies do not", function()
  view:setFrameSize(320, 480)
  local frame, design, port = view:getFrameSize(), view:getDesignResolutionSize(), view:getViewPortRect()
  T.eq(tolua.type(frame), "const CCSize")
  T.eq(tolua.type(port), "const CCRect")
  local visible = view:getVisibleSize()
  view:setFrameSize(640, 960)
  T.eq(frame.width, 640); T.eq(frame.height, 960)
  T.eq(design.width, 640)
  T.eq(visible.width, 320, "a copy keeps its values")
  view:setDesignResolutionSize(320, 480, kResolutionShowAll)
  T.eq(port.size.width, 640); T.eq(port.size.height, 960)
  -- a width of 0 changes nothing
  view:setDesignResolutionSize(0, 100, kResolutionNoBorder)
  T.eq(design.width, 320); T.eq(view:getScaleX(), 2)
  -- the unknown policy is the engine's assertion
  KiteTest.logLines(true)
  view:setDesignResolutionSize(320, 480, kResolutionUnKnown)
  local said = table.concat(KiteTest.logLines(true), "\n")
  T.eq(said:find("should set resolutionPolicy", 1, true) ~= nil, true, said)
  restore()
end)

T.case("argument and self errors", function()
  T.argerr(function() view:setTouchDelegate(5) end, "setTouchDelegate", 2, "number", "EGLTouchDelegate")
  T.argerr(function() view:setDesignResolutionSize(1, 2) end, "setDesignResolutionSize", 4, "[no object]", "number")
  T.selferr(function() CCEGLViewProtocol.getScaleX(nil) end, "getScaleX")
  T.selferr(function() CCEGLViewProtocol.setFrameSize(nil, 1, 2) end, "setFrameSize")
  -- view-port and scissor calls reach GL without complaint
  view:setViewPortInPoints(0, 0, 32, 32)
  view:setScissorInPoints(0, 0, 32, 32)
  restore()
end)
