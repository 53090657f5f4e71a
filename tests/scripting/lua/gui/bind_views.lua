-- The scroll view, table view and script-filled list from scripts: cells
-- asked of the Lua handler (or left empty without one), copies that never
-- write back, the container a nil leaves new, the zoom chain, the four
-- handler slots that release what they replace, taps through the control
-- event, stop at bound once per animated scroll, pull to refresh measured
-- past either end, and handlers that scroll their own list. Every list is
-- gone at the end of its case: its handlers and boxes with it.
local T = KiteTest
local freshScene = T.freshScene
T.stepFrames(1)

-- The view is 64 x 64 pixels with the world's origin at its centre; a list
-- of 40 x 60 points at (-20, -30) spans pixels 12 to 52 across and 2 to 62
-- down, its top cell (of 20 points) pixels 2 to 22.
local function list(scene, count, cellHeight)
  local view = CCControlScrollView:create(CCSizeMake(40, 60), CCSizeMake(40, cellHeight or 20), count)
  view:setPosition(-20, -30)
  if scene then scene:addChild(view) end
  return view
end

local function tap(x, y)
  T.injectTouch(CCTOUCHBEGAN, 1, x, y)
  T.injectTouch(CCTOUCHENDED, 1, x, y)
  T.stepFrames(1)
end

-- A finger down at (x, y0), moved past the drag threshold (about 14 points
-- on this device) without scrolling (the crossing move only starts the
-- drag), then by `by` pixels down the view (negative: up) and lifted there.
local function drag(x, y0, cross, by)
  T.injectTouch(CCTOUCHBEGAN, 1, x, y0)
  T.injectTouch(CCTOUCHMOVED, 1, x, y0 + cross)
  T.injectTouch(CCTOUCHMOVED, 1, x, y0 + cross + by)
  T.injectTouch(CCTOUCHENDED, 1, x, y0 + cross + by)
  T.stepFrames(1)
end

-- A cell handler that notes "index type width x height" and fills nothing.
local function noter(journal)
  return function(index, cell)
    local size = cell:getContentSize()
    journal[#journal + 1] = string.format("%d %s %gx%g", index, tolua.type(cell), size.width, size.height)
  end
end

T.case("cells: empty without a handler, asked of the handler with one", function()
  local scene = freshScene()
  T.noLeaks(function()
    local view = list(scene, 5)
    view:reloadData()
    T.stepFrames(1)
    -- Three 20-point cells fill the 60-point window, each empty.
    local container = view:getContainer()
    T.eq(container:getChildrenCount(), 3)
    local journal = {}
    view:registerCellAtIndexScriptCallback(noter(journal))
    view:reloadData()
    T.same(journal, {"0 CCTableViewCell 40x20", "1 CCTableViewCell 40x20", "2 CCTableViewCell 40x20"})
    -- Asked again for one index, with the cell it shows.
    view:updateCellAtIndex(1)
    T.eq(journal[4], "1 CCTableViewCell 40x20")
    T.eq(#journal, 4)
    scene:removeAllChildrenWithCleanup(true)
  end)
end)

T.case("cells: an index written through either name, and reset", function()
  T.noLeaks(function()
    local view = list(nil, 2)
    local cells = {}
    view:registerCellAtIndexScriptCallback(function(_, cell) cells[#cells + 1] = cell end)
    view:reloadData()
    local cell = cells[1]
    T.eq(cell:getIdx(), 0)
    cell:setObjectID(7)
    T.same({cell:getIdx(), cell:getObjectID()}, {7, 7})
    cell:setIdx(9)
    T.eq(cell:getObjectID(), 9)
    cell:reset()
    T.eq(cell:getIdx(), 4294967295)
  end)
end)

T.case("getters hand out new copies; the container is the view's own", function()
  T.noLeaks(function()
    local view = list(nil, 5)
    view:reloadData()
    -- (getter, the two fields a script might change)
    local getters = {
      {"getContentOffset", "x", "y"}, {"minContainerOffset", "x", "y"}, {"maxContainerOffset", "x", "y"},
      {"getViewSize", "width", "height"}, {"getCellSize", "width", "height"},
    }
    for _, g in ipairs(getters) do
      local copy = view[g[1]](view)
      local a, b = copy[g[2]], copy[g[3]]
      copy[g[2]], copy[g[3]] = a + 123, b - 77
      local again = view[g[1]](view)
      T.same({again[g[2]], again[g[3]]}, {a, b}, g[1])
      T.eq(rawequal(copy, again), false, g[1])
    end
    local container = view:getContainer()
    T.eq(tolua.type(container), "CCLayer")
    -- A nil container leaves a new, empty one.
    view:setContainer(nil)
    local fresh = view:getContainer()
    T.eq(tolua.type(fresh), "CCLayer")
    T.eq(fresh == container, false)
    T.eq(fresh:getChildrenCount(), 0)
    local node = CCNode:create()
    view:setContainer(node)
    T.eq(tolua.type(view:getContainer()), "CCNode")
    T.eq(view:getContainer() == node, true)
  end)
end)

T.case("zoom: (scale, animated) first, then (scale), which raises", function()
  local view = CCControlScrollView:create(CCSizeMake(40, 60), CCSizeMake(40, 20), 3)
  view:setZoomScale(2)
  view:setZoomScale(2, true)
  -- Zoom is held at 1: a change of scale lands on it.
  T.eq(view:getZoomScale(), 1)
  T.raises(function() view:setZoomScale(2, 3) end, "error in function 'setZoomScale'.")
  T.raises(function() view:setZoomScale() end, "error in function 'setZoomScale'.")
  T.raises(function() view:setZoomScale(2, true, 1) end, "error in function 'setZoomScale'.")
end)

T.case("node and sender arguments: what nil does", function()
  local view = list(nil, 3)
  T.argerr(function() view:isNodeVisible(nil) end, "isNodeVisible", 2, "nil", "value")
  -- The sender is not used.
  view:pause(nil)
  view:resume(nil)
  T.eq(view:isNodeVisible(view:getContainer()), true)
end)

T.case("numbers: indices unsigned, direction and fill order signed", function()
  local view = list(nil, 3)
  view:setDirection(kCCScrollViewDirectionHorizontal)
  T.eq(view:getDirection(), 0)
  view:setDirection(kCCScrollViewDirectionNone)
  T.eq(view:getDirection(), -1)
  view:setVerticalFillOrder(kCCTableViewFillBottomUp)
  T.eq(view:getVerticalFillOrder(), 1)
  view:setCellNum(4294967295)
  T.eq(view:getCellNum(), 4294967295)
  -- A count no table holds is kept as given and used as none.
  view:reloadData()
  T.eq(view:getContainer():getChildrenCount(), 0)
  view:scrollToCell(4294967295)
  T.eq(view:getCurrentCellIndex(), 0)
  -- Edits at indices past the end: an insertion lands at the end, a
  -- removal takes one from the count and no cell; -1 saturates to 0.
  view:setCellNum(3)
  view:reloadData()
  view:insertCellAtIndex(4294967295)
  T.eq(view:getCellNum(), 4)
  view:removeCellAtIndex(4294967295)
  view:removeCellAtIndex(-1)
  T.eq(view:getCellNum(), 2)
  view:updateCellAtIndex(4294967295)
  view:setCellSizeAtIndex(CCSizeMake(40, 30), -1)
end)

T.case("fifty rows filled by the handler; scrollToCell(30) stops once at 30", function()
  local scene = freshScene()
  T.noLeaks(function()
    local view = list(scene, 50)
    local filled = {}
    view:registerCellAtIndexScriptCallback(function(index, cell)
      -- A recycled cell keeps the label of its earlier index: rewrite it.
      local label = cell:getChildByTag(1)
      if not label then
        label = CCControlRichLabel:create(CCSizeMake(40, 20), "")
        cell:addChild(label, 0, 1)
      end
      label:setString("row " .. index)
      filled[index] = (filled[index] or 0) + 1
    end)
    local stops = {}
    view:registerCellStopAtBoundScriptCallback(function(index, cell)
      stops[#stops + 1] = string.format("%d %s %s", index, tolua.type(cell), cell and cell:getIdx() or "-")
    end)
    view:reloadData()
    T.eq(filled[0], 1)
    view:scrollToCell(30)
    T.stepUntil(function() return #stops > 0 end)
    T.stepFrames(5)
    T.same(stops, {"30 CCTableViewCell 30"})
    -- The cell shown at 30 carries its own label.
    local shown = view:getContainer()
    local found
    for i = 0, shown:getChildrenCount() - 1 do
      local cell = tolua.cast(shown:getChildren():objectAtIndex(i), "CCTableViewCell")
      if cell:getIdx() == 30 then found = cell:getChildByTag(1):getString() end
    end
    T.eq(found, "row 30")
    scene:removeAllChildrenWithCleanup(true)
  end)
end)

T.case("a cell handler that scrolls its own list", function()
  local scene = freshScene()
  T.noLeaks(function()
    local view = list(scene, 20)
    local depth, deepest, calls = 0, 0, 0
    view:registerCellAtIndexScriptCallback(function(index)
      calls = calls + 1
      depth = depth + 1
      deepest = math.max(deepest, depth)
      -- Scrolling asks for more cells from inside this call.
      if index == 0 and calls == 1 then view:setContentOffset(ccp(0, -100)) end
      depth = depth - 1
    end)
    view:reloadData()
    T.stepFrames(2)
    T.eq(deepest >= 1, true)
    T.eq(depth, 0)
    scene:removeAllChildrenWithCleanup(true)
  end)
end)

T.case("taps: one cell-touched handler at a time, and no control targets", function()
  local scene = freshScene()
  T.noLeaks(function()
    local view = list(scene, 5)
    view:reloadData()
    T.stepFrames(1)
    local journal = {}
    local base = T.handlerCount()
    view:registerCellTouchedScriptCallback(function() journal[#journal + 1] = "first" end)
    view:registerCellTouchedScriptCallback(function(index, cell, point)
      journal[#journal + 1] = string.format("second %d %s %g,%g", index, tolua.type(cell), point.x, point.y)
    end)
    T.eq(T.handlerCount(), base + 1, "the first handler is released")
    view:addTargetWithActionForControlEvents(function() journal[#journal + 1] = "target" end,
                                             CCControlEventTouchDown)
    tap(32, 12)
    tap(32, 32)
    T.same(journal, {"second 0 CCTableViewCell 0,0", "second 1 CCTableViewCell 0,0"})
    view:unregisterCellTouchedScriptCallback()
    T.eq(T.handlerCount() <= base + 1, true)
    tap(32, 12)
    T.eq(#journal, 2)
    scene:removeAllChildrenWithCleanup(true)
  end)
end)

T.case("pull to refresh: the overshoot past either end, vertical top-down lists only", function()
  local scene = freshScene()
  T.noLeaks(function()
    -- (what, direction, count, start pixel, crossing move, then by, expected calls)
    local cases = {
      {"down past the top", kCCScrollViewDirectionVertical, 4, 4, 16, 40, {"-40"}},
      {"up past the bottom", kCCScrollViewDirectionVertical, 4, 60, -16, -40, {"20"}},
      {"within the ends", kCCScrollViewDirectionVertical, 6, 60, -16, -20, {}},
      {"horizontal", kCCScrollViewDirectionHorizontal, 4, 4, 16, 40, {}},
    }
    for _, case in ipairs(cases) do
      local view = list(scene, case[3])
      view:setDirection(case[2])
      view:reloadData()
      T.stepFrames(1)
      local calls = {}
      view:registerPullToRefreshCallback(function(d) calls[#calls + 1] = string.format("%g", d) end)
      drag(32, case[4], case[5], case[6])
      T.same(calls, case[7], case[1])
      T.stepFrames(1)
      scene:removeAllChildrenWithCleanup(true)
    end
  end)
end)

T.case("handlers: one per slot, nil refused", function()
  T.noLeaks(function()
    local view = list(nil, 3)
    local base = T.handlerCount()
    local slots = {"CellAtIndexScriptCallback", "CellTouchedScriptCallback", "CellStopAtBoundScriptCallback",
                   "PullToRefreshCallback"}
    for _, slot in ipairs(slots) do
      view["register" .. slot](view, function() end)
      view["register" .. slot](view, function() end)
    end
    T.eq(T.handlerCount(), base + 4)
    for _, slot in ipairs(slots) do
      T.raises(function() view["register" .. slot](view, nil) end, "error in function 'register" .. slot .. "'.")
      view["unregister" .. slot](view)
    end
    T.eq(T.handlerCount(), base)
  end)
end)

T.case("handlers that let go of their list or start the next scroll", function()
  local scene = freshScene()
  T.noLeaks(function()
    -- A tapped cell's handler removes the list, its last holder.
    local view = list(scene, 5)
    view:reloadData()
    T.stepFrames(1)
    local journal = {}
    view:registerCellTouchedScriptCallback(function(index)
      journal[#journal + 1] = "touched " .. index
      view:removeFromParentAndCleanup(true)
      view = nil
    end)
    tap(32, 12)
    T.same(journal, {"touched 0"})
    collectgarbage()
    tap(32, 12)
    T.eq(#journal, 1)
    -- A stop handler that scrolls on: each stop is told once, the last
    -- where the chain ends.
    local chain = list(scene, 20)
    chain:registerCellStopAtBoundScriptCallback(function(index)
      journal[#journal + 1] = "stop " .. index
      if index < 6 then chain:scrollToCell(index + 3) end
    end)
    chain:reloadData()
    chain:scrollToCell(3)
    T.stepUntil(function() return journal[#journal] == "stop 6" end)
    T.stepFrames(5)
    T.same(journal, {"touched 0", "stop 3", "stop 6"})
    scene:removeAllChildrenWithCleanup(true)
  end)
end)
