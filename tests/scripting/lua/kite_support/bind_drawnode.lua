-- The draw node from scripts: its box and type name, clear's one ignored
-- argument, the value arguments each shape refuses as nil, and the shapes
-- kept until clear.
local T = KiteTest
T.stepFrames(1)

local count = T.drawVertexCount
local red = ccc4f(1, 0, 0, 1)

T.case("drawing leaves nothing of the script's behind", function()
  local node = CCDrawNode:create()
  node:retain()
  local ok, err = pcall(T.noLeaks, function()
    node:drawDot(ccp(0, 0), 5, ccc4f(1, 1, 1, 1))
    node:drawSegment(ccp(0, 0), ccp(1, 1), 1, ccc4f(1, 1, 1, 1))
    node:drawRectangle(CCRectMake(0, 0, 2, 2), ccc4f(1, 1, 1, 1), 1, ccc4f(0, 0, 0, 1))
    node:clear()
  end)
  node:release()
  assert(ok, err)
end)

T.case("create gives a CCDrawNode box of a node named CCNode", function()
  local node = CCDrawNode:create()
  T.eq(tolua.type(node), "CCDrawNode")
  T.eq(node:getTypeName(), "CCNode")
  -- Every node member answers it.
  node:setPosition(3, 4)
  T.eq(node:getPositionX(), 3)
  T.eq(count(node), 0)
  T.argerr(function() return CCDrawNode:create(1) end, "create", 2, "number", "[no object]")
end)

T.case("clear takes at most one value of any kind and empties the node", function()
  local node = CCDrawNode:create()
  local passes = {{}, {5}, {"x"}, {nil}, {node}, {{}}}
  for i, args in ipairs(passes) do
    node:drawDot(ccp(0, 0), 5, red)
    T.eq(count(node) > 0, true)
    node:clear(unpack(args, 1, table.maxn(args) == 0 and #args or table.maxn(args)))
    T.eq(count(node), 0, "case " .. i)
  end
  node:drawDot(ccp(0, 0), 5, red)
  T.argerr(function() node:clear(1, 2) end, "clear", 3, "number", "[no object]")
  T.eq(count(node) > 0, true, "a refused clear keeps the shapes")
  T.selferr(function() CCDrawNode.clear(nil) end, "clear")
  T.argerr(function() CCDrawNode.clear(CCNode:create()) end, "clear", 1, "CCNode", "CCDrawNode")
end)

T.case("each shape adds to the node; a refused call adds nothing", function()
  local node = CCDrawNode:create()
  local p, q = ccp(1, 2), ccp(8, 9)
  local r = CCRectMake(0, 0, 10, 6)
  local refused = {
    {"drawDot", function() node:drawDot(p, 5) end, 4, "[no object]", "const ccColor4F"},
    {"drawDot", function() node:drawDot(nil, 5, red) end, 2, "nil", "value"},
    {"drawDot", function() node:drawDot(p, 5, nil) end, 4, "nil", "value"},
    {"drawDot", function() node:drawDot(p, "five", red) end, 3, "string", "number"},
    {"drawDot", function() node:drawDot(p, 5, ccc4(1, 0, 0, 1)) end, 4, "ccColor4B", "const ccColor4F"},
    {"drawSegment", function() node:drawSegment(p, q, 2, red, 1) end, 6, "number", "[no object]"},
    {"drawSegment", function() node:drawSegment(p, nil, 2, red) end, 3, "nil", "value"},
    {"drawRectangle", function() node:drawRectangle(r, red, 1) end, 5, "[no object]", "const ccColor4F"},
    {"drawRectangle", function() node:drawRectangle(nil, red, 1, red) end, 2, "nil", "value"},
  }
  for _, c in ipairs(refused) do
    T.argerr(c[2], c[1], c[3], c[4], c[5])
  end
  T.eq(count(node), 0)
  node:drawDot(p, 5, red)
  local dot = count(node)
  T.eq(dot > 0, true)
  node:drawSegment(p, q, 2, red)
  local segment = count(node) - dot
  T.eq(segment > 0, true)
  node:drawRectangle(r, red, 1, ccc4f(0, 0, 1, 1))
  T.eq(count(node) > dot + segment, true)
  node:clear()
  T.eq(count(node), 0, "a rectangle and the rest, then clear: nothing left")
  -- The arguments stay the script's: the shape took copies.
  T.eq(p.x, 1)
  T.eq(r.size.width, 10)
  T.selferr(function() CCDrawNode.drawDot(nil, p, 5, red) end, "drawDot")
end)
