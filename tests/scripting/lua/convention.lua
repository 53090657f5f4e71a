-- The wrapper convention, through generated wrappers of the toy package
-- (toy/tables): overload chains and which registration's error is raised,
-- the end-of-arguments check, number conversions and their limits, texts,
-- const boxes, removed objects, peer fields, handler ids, Lua-owned copies
-- and their collection, pushes under recorded type names, in-out and
-- pushed-back results, and a C++ exception stopped at the boundary.
local T = KiteTest

local made = {}
local function node()
  local n = CCNode:create()
  n:retain()  -- kept past the autorelease pool's drain, released at the end
  made[#made + 1] = n
  return n
end

T.case("the addChild chain picks the registration whose checks pass", function()
  local parent, child = node(), node()
  parent:addChild(child, 1)          -- the three-argument form fails at the missing tag
  T.eq(parent:getChildrenCount(), 1)
  T.eq(parent:getLastZ(), 1)
  parent:addChild(node(), 5, 9)
  T.eq(parent:getLastZ(), 5)
  T.eq(parent:getChildByTag(9):getTag(), 9)
  parent:addChild(node())
  T.eq(parent:getChildrenCount(), 3)
end)

T.case("a failing chain raises the first registration's argument error", function()
  local parent = node()
  T.argerr(function() parent:addChild("text") end, "addChild", 2, "string", "CCNode")
  -- An extra argument, even nil, is refused by the end-of-arguments check.
  T.argerr(function() parent:addChild(node(), 1, 2, nil) end, "addChild", 3, "number", "[no object]")
  T.argerr(function() parent:getTag(nil) end, "getTag", 2, "nil", "[no object]")
  -- A static member called with a dot has no class table as argument 1.
  T.argerr(function() CCNode.create() end, "create", 1, "[no object]", "CCNode")
  T.argerr(function() CCNode:setTag(1) end, "setTag", 1, "class CCNode", "CCNode")
end)

T.case("numbers follow the integer, unsigned and byte rules", function()
  local n = node()
  local cases = {
    -- setter, getter, given, expected
    {"setTag", "getTag", 3.9, 3},
    {"setTag", "getTag", -3.9, -3},
    {"setTag", "getTag", 1e12, 2147483647},
    {"setTag", "getTag", -1e12, -2147483648},
    {"setTag", "getTag", math.huge, 2147483647},
    {"setTag", "getTag", -math.huge, -2147483648},
    {"setTag", "getTag", 0/0, 0},
    {"setTag", "getTag", "12", 12},
    {"setCount", "getCount", -1, 0},
    {"setCount", "getCount", 7.5, 7},
    {"setCount", "getCount", 1e12, 4294967295},
    {"setCount", "getCount", -math.huge, 0},
    {"setCount", "getCount", 0/0, 0},
    {"setOpacity", "getOpacity", 300, 44},
    {"setOpacity", "getOpacity", 256, 0},
    {"setOpacity", "getOpacity", -1, 255},
    {"setOpacity", "getOpacity", 0/0, 0},
    {"setMask", "getMask", 65537, 1},
    {"setMask", "getMask", -1, 65535},
  }
  for _, c in ipairs(cases) do
    n[c[1]](n, c[3])
    T.eq(n[c[2]](n), c[4], c[1] .. "(" .. tostring(c[3]) .. ")")
  end
  T.argerr(function() n:setTag(true) end, "setTag", 2, "boolean", "number")
  T.argerr(function() n:setTag(nil) end, "setTag", 2, "nil", "number")
  T.argerr(function() n:setVisible(1) end, "setVisible", 2, "number", "boolean")
end)

T.case("nil passes boolean, text and pointer checks", function()
  local n = node()
  n:setVisible(nil)
  T.eq(n:isVisible(), false, "explicit nil is false, not the default")
  n:setVisible()
  T.eq(n:isVisible(), true, "an absent optional boolean takes its default")
  n:setLabel(nil)
  T.eq(n:getLabel(), "(null)", "nil reaches a const char* parameter as no text")
  n:setLabel(12)
  T.eq(n:getLabel(), "12")
  n:setName(nil)
  T.eq(n:getName(), "", "nil reaches a std::string parameter as the empty text")
  n:addChild(nil)
  T.eq(n:getChildrenCount(), 0, "a null child is the engine's to refuse")
  T.argerr(function() n:setContentSize(nil) end, "setContentSize", 2, "nil", "value")
  T.argerr(function() n:registerHandler(nil) end, "registerHandler", 2, "nil", "value")
  T.argerr(function() n:growSize(nil) end, "growSize", 2, "nil", "value")
end)

T.case("texts and in-out numbers come back after the result", function()
  local n = node()
  n:setName("kite")
  local length, text = n:appendName("a ")
  T.eq(length, 6)
  T.eq(text, "a kite")
  n:setPosition(2, 3)
  local x, y = n:getPosition(10, 20)
  T.eq(x, 12)
  T.eq(y, 23)
  x, y = n:getPosition()
  T.eq(x, 2, "an absent in-out number starts at 0")
  T.eq(y, 3)
end)

T.case("a const box passes only const checks", function()
  local n = node()
  n:setContentSize(CCSize:new_local(4, 5))
  local size = n:getContentSize()
  T.eq(tolua.type(size), "const CCSize")
  T.eq(size:getWidth(), 4, "a const member takes a const box")
  T.argerr(function() n:growSize(size) end, "growSize", 2, "const CCSize", "CCSize")
  n:setContentSize(size)  -- a const reference parameter takes it
  local copy = n:getSizeCopy()
  n:growSize(copy)
  T.eq(copy:getWidth(), 5)
  T.eq(n:getContentSize():getWidth(), 4, "a value copy shares nothing with the engine")
  n:setPosition(CCSize(7, 8))  -- the second setPosition takes a value
  local x, y = n:getPosition()
  T.eq(x, 7)
  T.eq(y, 8)
end)

T.case("a removed object raises on every use", function()
  local n = CCNode:create()  -- only the autorelease pool holds it
  n.field = 1
  T.eq(tolua.isnull(n), false)
  KiteTest.drainAutorelease()
  T.eq(tolua.isnull(n), true)
  T.err(function() return n:getTag() end, "Attempt to call a cpp-removed object(NULL).")
  T.err(function() n.field = 2 end, "Attempt to call a cpp-removed object(NULL).")
  T.selferr(function() return CCNode.getTag(n) end, "getTag")
end)

T.case("fields stored on a box read back from the same box", function()
  local parent, child = node(), node()
  child.score = 42
  parent:addChild(child, 0, 77)
  local again = parent:getChildByTag(77)
  T.eq(rawequal(again, child), true, "the same object pushes the same box")
  T.eq(again.score, 42)
  child.getTag = function() return "peer" end
  T.eq(child:getTag(), "peer", "a peer field hides the member of its name")
end)

T.case("a box keeps its derived type when pushed again", function()
  local parent, sprite = node(), CCSprite:create()
  T.eq(tolua.type(sprite), "CCSprite")
  parent:addChild(sprite, 0, 5)
  T.eq(tolua.type(parent:getChildByTag(5)), "CCSprite")
  T.eq(KiteTest.isa(sprite, "CCNode"), true)
  T.eq(KiteTest.isa(parent, "CCSprite"), false)
end)

T.case("recorded type names, unregistered names and nil results", function()
  KiteTest.logLines(true)
  T.eq(CCNode:createNothing(), nil)
  local lines = KiteTest.logLines(true)
  T.eq(lines[#lines], "## createNothing return nil")
  -- The engine records a name no package declares: the declared type stands in.
  local odd = CCNode:createUnknown()
  T.eq(tolua.type(odd), "CCNode")
  T.eq(node():getChildByTag(1), nil)
end)

T.case("handler ids grow by one and stay taken after a self error", function()
  local n = node()
  local first = n:registerHandler(function(v) return v end)
  local second = node():registerHandler(function() end)
  T.eq(second, first + 1)
  local before = KiteTest.handlerCount()
  T.selferr(function() CCNode.registerHandler(nil, function() end) end, "registerHandler")
  T.eq(KiteTest.handlerCount(), before + 1)
  local third = n:registerHandler(function() end)
  T.eq(third, second + 2, "the id taken by the failed call is not reused")
end)

T.case("an object released from inside its own callback", function()
  local n = CCNode:create()
  n:retain()
  KiteTest.drainAutorelease()  -- the script's reference is the only one now
  n:registerHandler(function(v)
    n:release()  -- destroys the node while its own call is running
    return v + 1
  end)
  T.eq(n:callHandler(4), 5)
  T.eq(tolua.isnull(n), true)
end)

T.case("a member names itself in its errors, or the name it was given", function()
  local n = node()
  n:endToLua()
  T.selferr(function() CCNode.endToLua(nil) end, "end")
  T.argerr(function() n:endToLua(1) end, "end", 2, "number", "[no object]")
end)

T.case("Lua to C++ to Lua and back into C++", function()
  local n = node()
  n:registerHandler(function(v)
    n:setTag(v * 2)  -- re-enters the bindings from inside the callback
    return n:getTag() + 1
  end)
  T.eq(n:callHandler(5), 11)
  T.eq(n:getTag(), 10)
end)

T.case("new_local and class calls are collected, new is not", function()
  KiteTest.fullGC()
  local base = KiteTest.poolInUse("CCSize")
  local kept = CCSize:new(1, 2)
  do
    local a, b = CCSize:new_local(), CCSize(3, 4)
    T.eq(b:getHeight(), 4)
    T.eq(KiteTest.poolInUse("CCSize"), base + 2)
  end
  KiteTest.fullGC()
  T.eq(KiteTest.poolInUse("CCSize"), base)
  T.eq(kept:getWidth(), 1)
  kept:release()
  T.argerr(function() CCSize:new(1) end, "new", 2, "number", "[no object]")
end)

T.case("a Lua-owned engine object gives up only Lua's reference", function()
  KiteTest.fullGC()
  local base = KiteTest.poolInUse("CCNode")
  local parent = node()
  do
    local child = CCNode:new_local()
    child:setTag(31)
    parent:addChild(child)
    T.eq(child:retainCount(), 2)
    local gone = CCNode()  -- nobody else holds this one
    T.eq(KiteTest.poolInUse("CCNode"), base + 2)
  end
  local objects = KiteTest.objectCount()
  KiteTest.fullGC()
  T.eq(KiteTest.poolInUse("CCNode"), base)
  T.eq(KiteTest.objectCount(), objects - 1, "the unheld node is destroyed, the child is not")
  local again = parent:getChildByTag(31)
  T.eq(again:retainCount(), 1, "the parent's reference is the one left")
end)

T.case("a field reference keeps its holder alive", function()
  local size
  do
    local owner = CCNode:new_local()  -- Lua holds the only reference
    owner:setContentSize(CCSize(6, 7))
    size = owner:getContentSize()      -- points into the node
  end
  KiteTest.fullGC()
  T.eq(size:getWidth(), 6, "the node outlives its collected box while the reference lives")
  local before = KiteTest.poolInUse("CCNode")
  size = nil
  KiteTest.fullGC()
  KiteTest.fullGC()
  T.eq(KiteTest.poolInUse("CCNode"), before - 1, "then it goes")
end)

T.case("guards, exceptions and stubs", function()
  local n = node()
  n:setScale(2)
  n:setScale(-1)  -- refused before the engine: logged, nothing changed
  T.eq(n:getScale(), 2)
  T.err(function() n:fail() end, "error in function 'fail': the toy node refuses")
  T.err(function() n:notBoundYet() end, "'notBoundYet' of CCNode is not bound yet")
  T.err(function() toyUnbound() end, "'toyUnbound' is not bound yet")
  T.eq(CCNode.TOY_LIMIT, 7)
  T.eq(TOY_FLAG, 3758096384)
end)

T.case("addresses are whole pointers", function()
  local a, b = node(), node()
  T.eq(toyAddress(a) ~= toyAddress(b), true)
  T.eq(toyAddress(a), toyAddress(a))
  T.eq(toyAddress(a) > 4294967295, true, "a 64-bit heap address keeps its high bits")
end)

T.case("every object made here goes when released", function()
  KiteTest.drainAutorelease()
  local before = KiteTest.objectCount()
  for _, n in ipairs(made) do n:release() end
  T.eq(KiteTest.objectCount() < before, true)
end)
