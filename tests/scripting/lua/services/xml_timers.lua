local T = KiteTest
-- The utility package: the XML reader's documents and elements, who owns
-- them, and the performance module's script timers.

local doc = '<r><b x="1" a="2"/><c/><b/></r>'

T.case("elements answer with tables in document order", function()
  T.noLeaks(function()
    local root = XmlRoot:new(doc, true):GetRootNode()
    T.eq(table.concat(root:GetChildTagList(), ","), "b,c,b")
    local bs = root:GetNodes("b")
    T.eq(#bs, 2)
    T.eq(tolua.type(bs[1]), "XmlNode")
    local attrs, keys = bs[1]:GetAllAttribute(), {}
    for k, v in pairs(attrs) do keys[#keys + 1] = k .. "=" .. v end
    table.sort(keys)
    T.eq(table.concat(keys, " "), "a=2 x=1")
    T.eq(next(bs[2]:GetAllAttribute()), nil, "an element without attributes")
    T.eq(bs[1]:GetAttribute("x"), "1")
    T.eq(bs[1]:GetAttribute("zz"), nil)
    T.eq(tolua.type(root:GetSingleNode("c")), "XmlNode")
    -- A nil or unknown tag matches nothing.
    local none = {
      {"GetNodes(nil)", #root:GetNodes(nil), 0},
      {"GetNodes('zz')", #root:GetNodes("zz"), 0},
      {"GetSingleNode(nil)", root:GetSingleNode(nil), nil},
      {"GetSingleNode('zz')", root:GetSingleNode("zz"), nil},
      {"GetChildTagList of a leaf", #bs[2]:GetChildTagList(), 0},
    }
    for _, c in ipairs(none) do T.eq(c[2], c[3], c[1]) end
    T.eq(XmlRoot:new("<t>hi</t>", true):GetRootNode():GetText(), "hi")
  end)
end)

T.case("the declaration, files and failed parses", function()
  T.noLeaks(function()
    local root = XmlRoot:new('<?xml version="1.0" encoding="UTF-8"?><r/>', true)
    T.eq(root:IsParseSuccess(), true)
    T.eq(root:GetVersion(), "1.0")
    T.eq(root:GetEncoding(), "UTF-8")
    T.writeFile("doc.xml", doc)
    local path = T.dataDir() .. "doc.xml"
    local cases = {
      {"a text", XmlRoot(doc, true), true},
      {"a file", XmlRoot:new(path, false), true},
      {"the reader of a text", BaseSysUtil:ReadXmlStr(doc), true},
      {"the reader of a file", BaseSysUtil:ReadXmlFile(path), true},
      {"a broken text", XmlRoot:new("<r><b></r>", true), false},
      {"a missing file", XmlRoot:new(path .. ".none", false), false},
      {"the reader of a missing file", BaseSysUtil:ReadXmlFile(path .. ".none"), false},
      {"nil text", XmlRoot:new(nil, true), false},
    }
    for _, c in ipairs(cases) do
      local r = c[2]
      T.eq(r:IsParseSuccess(), c[3], c[1])
      if c[3] then
        T.eq(table.concat(r:GetRootNode():GetChildTagList(), ","), "b,c,b", c[1])
      else
        T.eq(r:GetVersion(), nil, c[1])
        T.eq(r:GetEncoding(), nil, c[1])
        T.eq(r:GetRootNode(), nil, c[1])
      end
    end
    -- A second parse of one document replaces the first.
    root:ParseXmlStr("<broken")
    T.eq(root:IsParseSuccess(), false)
    root:ParseXmlStr(doc)
    T.eq(root:GetRootNode():GetNodes("b")[1]:GetAttribute("a"), "2")
  end)
end)

T.case("documents the script makes are collected, the readers' are not its own", function()
  T.noLeaks(function()
    local made = T.poolInUse("XmlRoot")
    local a, b = XmlRoot:new(doc, true), XmlRoot(doc, true)
    T.eq(T.poolInUse("XmlRoot"), made + 2)
    local read = BaseSysUtil:ReadXmlStr(doc)
    T.eq(T.poolInUse("XmlRoot"), made + 2, "a reader's document is autoreleased, not Lua's")
    local util = BaseSysUtil:new()
    T.eq(T.poolInUse("BaseSysUtil"), 1)
    a, b, read, util = nil, nil, nil, nil
    T.fullGC()
    T.eq(T.poolInUse("XmlRoot"), made)
    T.eq(T.poolInUse("BaseSysUtil"), 0)
  end)
end)

T.case("a collected document the script retained lives on", function()
  T.noLeaks(function()
    local keep = CCArray:create()
    keep:retain()
    local root = XmlRoot:new(doc, true)
    keep:addObject(root)
    root = nil
    T.fullGC()
    T.stepFrames(1)
    local again = tolua.cast(keep:objectAtIndex(0), "XmlRoot")
    T.eq(again:IsParseSuccess(), true)
    T.eq(table.concat(again:GetRootNode():GetChildTagList(), ","), "b,c,b")
    again = nil
    keep:release()
  end)
end)

T.case("element rows check self and their arguments", function()
  local node = XmlRoot:new(doc, true):GetRootNode()
  T.selferr(function() return XmlNode.GetAllAttribute(nil) end, "GetAllAttribute")
  T.selferr(function() return XmlNode.GetChildTagList(nil) end, "GetChildTagList")
  T.selferr(function() return XmlNode.GetNodes(nil, "b") end, "GetNodes")
  T.argerr(function() return node:GetAllAttribute(1) end, "GetAllAttribute", 2, "number", "[no object]")
  T.argerr(function() return node:GetChildTagList(1) end, "GetChildTagList", 2, "number", "[no object]")
  T.argerr(function() return node:GetNodes({}) end, "GetNodes", 2, "table", "string")
  T.argerr(function() return node:GetNodes("b", 1) end, "GetNodes", 3, "number", "[no object]")
  T.argerr(function() return XmlNode.GetNodes(CCNode:create(), "b") end, "GetNodes", 1, "CCNode", "XmlNode")
end)

T.case("simple timers count from their start and forget it when stopped", function()
  local perf = PerformanceModule:sharePerformance()
  T.eq(perf, PerformanceModule:sharePerformance())
  T.eq(perf:StopSimpleTimer("never"), -1)
  perf:StartSimpleTimer("t")
  local us = perf:StopSimpleTimer("t")
  T.eq(us >= 0 and us < 10000000, true, "microseconds since the start")
  T.eq(perf:StopSimpleTimer("t"), -1, "a second stop")
  -- The mark-time pair checks its arguments and does nothing.
  T.eq(select("#", perf:StartLuaMarkTime(1, "n")), 0)
  T.eq(select("#", perf:EndLuaMarkTime(1)), 0)
  T.argerr(function() perf:StartLuaMarkTime("x", "n") end, "StartLuaMarkTime", 2, "string", "number")
end)
