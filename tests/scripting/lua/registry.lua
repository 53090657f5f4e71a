-- The nine binding packages as the engine opens them, against the manifests
-- the generator wrote from their order tables: every class table holds
-- exactly its registered names, declared-only types stay out of the global
-- table, constants have their values, the registered class tree decides
-- which boxes pass which checks, and the standard libraries are untouched.
local T = KiteTest
local dir = assert(os.getenv("KITE_BINDING_MANIFESTS"), "KITE_BINDING_MANIFESTS is not set")
local packages = {"Kite", "SystemExtension", "GUIExtention", "NetExtention", "HttpExtension",
                  "UtilExtension", "animation", "math", "tCookie"}

-- rows of one manifest: kind, class, name, overload, base, collector, state
local function manifest(name)
  local rows = {}
  local f = assert(io.open(dir .. "/" .. name .. ".tsv"))
  local first = true
  for line in f:lines() do
    if not first then
      local r = {}
      for cell in (line .. "\t"):gmatch("([^\t]*)\t") do r[#r + 1] = cell end
      rows[#rows + 1] = r
    end
    first = false
  end
  f:close()
  return rows
end

-- What a class table holds besides tolua++'s own entries.
local INTERNAL = {tolua_ubox = true, [".get"] = true, [".set"] = true, [".collector"] = true}
local function names_in(tbl)
  local names = {}
  for k in pairs(tbl) do
    if type(k) == "string" and not INTERNAL[k] and not k:match("^__") then names[k] = true end
  end
  for _, accessors in ipairs({".get", ".set"}) do
    local t = rawget(tbl, accessors)
    if t then for k in pairs(t) do names[k] = true end end
  end
  return names
end

local function sorted(set)
  local list = {}
  for k in pairs(set) do list[#list + 1] = k end
  table.sort(list)
  return table.concat(list, " ")
end

T.case("each package registers what its order table says", function()
  -- declarations, distinct type names, classes, function registrations in
  -- classes, global functions, variables, arrays, constants
  local want = {
    Kite = {280, 279, 265, 1759, 89, 83, 1, 130},
    SystemExtension = {4, 4, 4, 64, 11, 0, 0, 6},
    GUIExtention = {21, 21, 21, 337, 0, 0, 0, 62},
    NetExtention = {1, 1, 1, 13, 0, 0, 0, 0},
    HttpExtension = {2, 2, 1, 27, 0, 0, 0, 0},
    UtilExtension = {5, 5, 4, 22, 0, 0, 0, 0},
    animation = {10, 10, 5, 36, 0, 4, 0, 8},
    math = {5, 5, 5, 37, 17, 9, 0, 0},
    tCookie = {1, 1, 1, 6, 0, 0, 0, 0},
  }
  for _, pkg in ipairs(packages) do
    local n = {0, 0, 0, 0, 0, 0, 0, 0}
    for _, r in ipairs(manifest(pkg)) do
      local slot = ({type = 1, class = 3, member = 4, ["function"] = 5, var = 6, array = 7, const = 8})[r[1]]
      n[slot] = n[slot] + 1
      if r[1] == "type" and r[7] == "declared" then n[2] = n[2] + 1 end
    end
    for i = 1, 8 do T.eq(n[i], want[pkg][i], pkg .. " figure " .. i) end
  end
end)

T.case("each class table holds exactly the names its order lists", function()
  local classes = 0
  for _, pkg in ipairs(packages) do
    local want = {}
    for _, r in ipairs(manifest(pkg)) do
      if r[1] == "class" then want[r[2]] = want[r[2]] or {} classes = classes + 1 end
      if r[2] ~= "" and (r[1] == "member" or r[1] == "var" or r[1] == "array" or r[1] == "const") then
        want[r[2]] = want[r[2]] or {}
        want[r[2]][r[3]] = true
      end
    end
    for class, names in pairs(want) do
      local tbl = rawget(_G, class)
      T.eq(type(tbl), "table", pkg .. ": class table " .. class)
      T.eq(sorted(names_in(tbl)), sorted(names), pkg .. ": names of " .. class)
    end
  end
  T.eq(classes, 265 + 4 + 21 + 1 + 1 + 4 + 5 + 5 + 1)
end)

T.case("global functions and constants are in the global table", function()
  for _, pkg in ipairs(packages) do
    for _, r in ipairs(manifest(pkg)) do
      if r[1] == "function" then
        T.eq(type(rawget(_G, r[3])), "function", pkg .. ": global " .. r[3])
      elseif r[1] == "const" and r[2] == "" then
        T.eq(rawget(_G, r[3]), tonumber(r[7]), pkg .. ": constant " .. r[3])
      end
    end
  end
end)

T.case("declared-only type names are no globals", function()
  for _, name in ipairs({"CCGLProgram", "CCGridBase", "CCImage", "CCSet", "CCTextureProtocol", "CCZone",
                         "EGLTouchDelegate", "Tile", "ccGLServerState", "tCCImageFormat", "tCCParticle",
                         "va_list", "CCSpriteSpecial", "CCTerrianHelper", "IAnimationModule"}) do
    T.eq(rawget(_G, name), nil, name)
    T.eq(KiteTest.isa(KiteTest.fakeBox(name), name), true, "a box of " .. name)
  end
end)

T.case("constants keep their values and places", function()
  local cases = {
    {_G, "GRQ_WATER", 32}, {_G, "kCCFlipedAll", 3758096384}, {_G, "kCCNodeTagInvalid", -1},
    {_G, "SC_VERY_LOW", 2}, {_G, "SCT_COMPOSE", 2}, {_G, "ADT_COLOUR", 5}, {_G, "AIM_SPLINE", 1},
    {_G, "CCControlEventValueChanged", 256}, {_G, "kCCScrollViewDirectionNone", -1},
    {CCSpriteSpecialFont, "SFVA_CENTER", 1}, {CCLabelArtFont, "ALIGN_CENTER", 1},
    {_G, "SFVA_CENTER", nil}, {_G, "ALIGN_CENTER", nil}, {_G, "LL_CRITICAL", nil},
  }
  for _, c in ipairs(cases) do T.eq(rawget(c[1], c[2]), c[3], c[2]) end
  T.eq(KiteTest.fakeBox("CCSpriteSpecialFont").SFVA_CENTER, 1, "through a box")
end)

T.case("the registered class tree decides what a box passes as", function()
  local cases = {
    -- box type, checked as, passes
    {"CCTransitionFade", "CCScene", true}, {"CCTransitionFade", "CCNode", true},
    {"CCTransitionFade", "CCTransitionScene", false},
    {"CCTransitionProgressRadialCW", "CCTransitionScene", true},
    {"CCLabelBMFont", "CCSpriteBatchNode", false}, {"CCLabelBMFont", "CCNode", true},
    {"CCParticleFire", "CCNode", true}, {"CCParticleFire", "CCParticleSystem", true},
    {"CCMoveBy", "CCMoveTo", false}, {"CCMoveBy", "CCActionInterval", true},
    {"CCControlRadioButton", "CCControlCheckButton", true}, {"CCEditBox", "CCControlButton", true},
    {"GameState", "CCObject", true}, {"XmlRoot", "CCObject", true}, {"kmVec2", "CCObject", false},
    {"CCSize", "const CCObject", true}, {"const CCSize", "CCSize", false},
  }
  for _, c in ipairs(cases) do
    T.eq(KiteTest.isa(KiteTest.fakeBox(c[1]), c[2]), c[3], c[1] .. " as " .. c[2])
  end
end)

T.case("a box finds its bases' members, a class table only its own", function()
  local shadow = KiteTest.fakeBox("CCActionShadow")
  T.eq(type(shadow.setStrokeWidth), "function")
  T.eq(CCActionShadow.setStrokeWidth, nil)
  T.eq(type(KiteTest.fakeBox("CCEvent").retain), "function")
  T.eq(CCLayerColor.setTouchEnabled, nil)
  T.eq(type(KiteTest.fakeBox("CCLayerColor").setTouchEnabled), "function")
  T.eq(type(KiteTest.fakeBox("CCEditBox").setTitleForState), "function")
end)

T.case("members not bound yet say so; calls of class tables and boxes are refused", function()
  T.err(function() CCLabelTTF:create("a", "b", 1) end, "'create' of CCLabelTTF is not bound yet")
  -- Every global function is bound now (the toy package shows a global
  -- stub's text); a member of another package stands in.
  T.err(function() KiteTest.fakeBox("CCControlSlider"):getValue() end,
        "'getValue' of CCControlSlider is not bound yet")
  T.err(function() CCNode() end, "Attempt to call a non-callable object.")
  T.err(function() KiteTest.fakeBox("CCNode")() end, "Attempt to call a non-callable object.")
  T.err(function() return KiteTest.fakeBox("CCNode") + 1 end,
        "Attempt to perform operation on an invalid operand")
end)

T.case("the standard libraries stay standard", function()
  T.eq(math.sin(0), 0)
  T.near(math.pi, 3.14159265358979)
  T.eq(type(math.floor), "function")
  T.eq(type(string.format), "function")
end)
