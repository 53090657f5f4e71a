-- The layout holder from scripts: the loader's handler position that must be
-- written, its two answers at once and the empty holder until the file has
-- come; the handler called once with the holder, never for a file that fails,
-- and released either way, also when it loads again from inside or raises;
-- named controls with their two answers, the root, clones with the same
-- names, and a holder kept past its life. Layout files are written deflated,
-- as the update server ships them.
local T = KiteTest
local said, has = T.saidTagged, T.has
local Layout = CCControlLayoutAuxiliary

T.setBundle(T.dataDir())
T.writeDeflated("screens/panel.layout",
  '<Window Type="CCControl" Name="panel">' ..
  '<Property Name="ContentSize" Value="{200, 100}"/>' ..
  '<Window Type="CCButton" Name="ok"/>' ..
  '<Window Type="CCLabelTTF" Name="title"/>' ..
  '</Window>')
-- Failures of the file itself: not deflated, deflated but building no root.
T.writeFile("screens/plain.layout", '<Window Type="CCControl" Name="panel"/>')
T.writeDeflated("screens/empty.layout", '<Screen/>')
T.servePack("/screens")
T.stepFrames(1)

local PANEL = "/screens/panel.layout"

-- Loads the panel with no handler and waits until it is built; the script
-- keeps the holder, which the load lets go of once it ends.
local function loadedPanel()
  local holder = Layout:LoadControlLayoutforfile(PANEL, nil)
  holder:retain()
  T.stepUntil(function() return holder:getControl("panel") ~= nil end)
  return holder
end

T.case("layout load: the handler position is written; (holder, path) at once", function()
  T.noLeaks(function()
    -- (call, error text)
    local bad = {
      {function() Layout:LoadControlLayoutforfile(PANEL) end, "error in function 'create'."},
      {function() Layout:LoadControlLayoutforfile(PANEL, 1) end, "error in function 'create'."},
      {function() Layout:LoadControlLayoutforfile(PANEL, nil, 1) end, "error in function 'create'."},
      {function() Layout:LoadControlLayoutforfile({}, nil) end, "error in function 'create'."},
      {function() Layout.LoadControlLayoutforfile(nil, PANEL, nil) end, "error in function 'create'."},
    }
    local base = T.handlerCount()
    for i, b in ipairs(bad) do T.raises(b[1], b[2], "bad call " .. i) end
    T.eq(T.handlerCount(), base, "a refused call keeps no handler")

    local answers = {Layout:LoadControlLayoutforfile(PANEL, nil)}
    T.eq(#answers, 2)
    local holder, path = answers[1], answers[2]
    T.eq(tolua.type(holder), "CCControlLayoutAuxiliary")
    T.eq(path, PANEL)
    holder:retain()
    -- Nothing has loaded yet: no controls, no root (with its line), no clone.
    T.eq(holder:getControl("panel"), nil)
    local root
    has(said(function() root = holder:getRootCtrl() end), "(Error): ## getRootCtrl return nil")
    T.eq(root, nil)
    T.eq(holder:clone(), nil)
    T.stepUntil(function() return holder:getControl("panel") ~= nil end)
    T.eq(T.handlerCount(), base)
    T.eq(tolua.type(holder:getRootCtrl()), "CCControl")
    holder:release()
  end)
end)

T.case("layout load: the handler is called once, with the holder, then released", function()
  T.noLeaks(function()
    local base = T.handlerCount()
    local journal = {}
    local holder = Layout:LoadControlLayoutforfile(PANEL, function(loaded)
      -- The holder is built when its handler runs, and calls back in nest.
      journal[#journal + 1] = {loaded, loaded:getControl("ok") ~= nil, tolua.type(loaded:clone())}
    end)
    holder:retain()
    T.eq(T.handlerCount(), base + 1)
    T.stepUntil(function() return #journal > 0 end)
    T.stepFrames(3)
    T.eq(#journal, 1)
    T.eq(journal[1][1], holder)
    T.eq(journal[1][2], true)
    T.eq(journal[1][3], "CCControlLayoutAuxiliary")
    T.eq(T.handlerCount(), base, "the load's end releases the handler")
    holder:release()
  end)
end)

T.case("layout load: a handler that loads again, and one that raises", function()
  T.noLeaks(function()
    local base = T.handlerCount()
    local journal = {}
    local inner
    Layout:LoadControlLayoutforfile(PANEL, function(outer)
      journal[#journal + 1] = "outer"
      -- Lua to the loader to Lua again, from inside the first call.
      inner = Layout:LoadControlLayoutforfile(PANEL, function(loaded)
        journal[#journal + 1] = loaded == inner and "inner" or "inner, another holder"
      end)
      inner:retain()
    end)
    Layout:LoadControlLayoutforfile(PANEL, function() error("a broken handler") end)
    T.stepUntil(function() return #journal == 2 and T.handlerCount() == base end)
    T.stepFrames(2)
    T.same(journal, {"outer", "inner"})
    T.eq(T.handlerCount(), base, "every handler released, the raising one too")
    inner:release()
  end)
end)

T.case("layout load: a file that fails calls nothing and releases the handler", function()
  -- (path, why it fails)
  local files = {
    {"/screens/missing.layout", "missing"},
    {"/screens/plain.layout", "not deflated"},
    {"/screens/empty.layout", "builds no root"},
  }
  for _, f in ipairs(files) do
    T.noLeaks(function()
      local base = T.handlerCount()
      local calls = 0
      local holder = Layout:LoadControlLayoutforfile(f[1], function() calls = calls + 1 end)
      holder:retain()
      T.eq(T.handlerCount(), base + 1, f[2])
      -- The handler's release is the sign that the load has ended.
      T.stepUntil(function() return T.handlerCount() == base end)
      T.stepFrames(2)
      T.eq(calls, 0, f[2])
      T.eq(holder:getControl("panel"), nil, f[2])
      T.eq(holder:clone(), nil, f[2])
      holder:release()
    end, f[2])
  end
end)

T.case("named controls: two answers, nil for an unknown or nil name", function()
  T.noLeaks(function()
    local holder = loadedPanel()
    -- (name given, control's type or nil, name answered)
    local cases = {
      {"panel", "CCControl", "panel"},
      {"title", "CCLabelTTF", "title"},
      {"x", nil, "x"},
      {nil, nil, ""},
    }
    for _, c in ipairs(cases) do
      local answers = {n = select("#", holder:getControl(c[1])), holder:getControl(c[1])}
      local what = "getControl(" .. tostring(c[1]) .. ")"
      T.eq(answers.n, 2, what)
      T.eq(answers[1] and tolua.type(answers[1]), c[2], what)
      T.eq(answers[2], c[3], what)
    end
    T.eq(holder:getControl("title"):getParent(), holder:getControl("panel"))
    T.raises(function() holder:getControl("x", 1) end, "error in function 'getControl'.")
    T.raises(function() holder:getControl({}) end, "error in function 'getControl'.")
    T.raises(function() Layout:getControl("x") end, "error in function 'getControl'.")
    T.raises(function() Layout.getControl(nil, "x") end, "invalid 'self' in function 'getControl'")
    -- The engine class is a node, but scripts see only the object side.
    T.eq(holder.addChild, nil)
    holder:release()
  end)
end)

T.case("clone: the same named controls, built anew", function()
  T.noLeaks(function()
    local holder = loadedPanel()
    local copy = holder:clone()
    T.eq(tolua.type(copy), "CCControlLayoutAuxiliary")
    for _, name in ipairs({"panel", "ok", "title"}) do
      local mine, theirs = holder:getControl(name), copy:getControl(name)
      T.eq(tolua.type(theirs), tolua.type(mine), name)
      T.eq(rawequal(mine, theirs), false, name)
    end
    T.eq(copy:getRootCtrl(), copy:getControl("panel"))
    -- A clone of a clone shares the same text.
    T.eq(tolua.type(copy:clone():getControl("ok")), tolua.type(holder:getControl("ok")))
    holder:release()
  end)
end)

T.case("a holder kept past its life is refused, not read", function()
  T.noLeaks(function()
    local base = T.handlerCount()
    local holder = Layout:LoadControlLayoutforfile(PANEL, nil)
    -- Nobody keeps it: the load lets go of it once it ends and it is freed.
    T.stepUntil(function() return tolua.isnull(holder) end)
    for _, call in ipairs({"getControl", "getRootCtrl", "clone"}) do
      T.raises(function() holder[call](holder, "panel") end, "Attempt to call a cpp-removed object(NULL).", call)
    end
    T.eq(T.handlerCount(), base)
  end)
end)
