-- CCNode's members: the tree, placement, the chains and the custom
-- removeChildByTag, bones and the type name.
local T = KiteTest

local function argerr(fn, member)
  local ok, message = pcall(fn)
  T.eq(ok, false, member)
  T.eq(tostring(message):find("error in function '" .. member .. "'", 1, true) ~= nil, true,
       tostring(message))
end

T.case("addChild keeps what it is not given", function()
  local cases = {
    -- arguments after the child, expected z-order and tag
    {{5, 7}, 5, 7},
    {{5}, 5, 3},
    {{}, 2, 3},
  }
  for _, c in ipairs(cases) do
    local parent, child = CCNode:create(), CCNode:create()
    child:setZOrder(2)
    child:setTag(3)
    parent:addChild(child, unpack(c[1]))
    T.eq(child:getZOrder(), c[2])
    T.eq(child:getTag(), c[3])
    T.eq(parent:getChildrenCount(), 1)
    T.eq(parent:getChildren():count(), 1)
  end
  argerr(function() CCNode:create():addChild(nil) end, "addChild")
  argerr(function() CCNode:create():reorderChild(nil, 1) end, "reorderChild")
end)

T.case("position chains and getters", function()
  local n = CCNode:create()
  n:setPosition(3, 4)
  local x, y = n:getPosition(9, 9)
  T.eq(x, 3); T.eq(y, 4)
  n:setPosition(ccp(5, 6))
  T.eq(n:getPositionX(), 5); T.eq(n:getPositionY(), 6)
  local p = n:getPositionLua()
  p.x = 100
  T.eq(n:getPositionX(), 5)
  argerr(function() n:setPosition(1) end, "setPosition")
  argerr(function() n:setPosition(nil) end, "setPosition")
  T.eq(n:description(), "<CCNode | Tag = -1>")
end)

T.case("getScale multiplies up to the root", function()
  local parent, child = CCNode:create(), CCNode:create()
  parent:setScale(2)
  child:setScale(3)
  parent:addChild(child)
  T.eq(child:getScale(), 6)
  T.eq(child:getScaleX(), 3)
end)

T.case("removeChild and removeChildByTag", function()
  local parent, child = CCNode:create(), CCNode:create()
  parent:addChild(child, 0, 4)
  argerr(function() parent:removeChild(child) end, "removeChild")
  parent:removeChild(child, nil)
  T.eq(parent:getChildrenCount(), 0)
  local forms = { {}, {false}, {nil, n = 1}, {true} }
  for _, f in ipairs(forms) do
    local c = CCNode:create()
    parent:addChild(c, 0, 9)
    parent:removeChildByTag(9, unpack(f, 1, f.n or #f))
    T.eq(parent:getChildByTag(9), nil)
  end
  argerr(function() parent:removeChildByTag(9, 1) end, "removeChildByTag")
  argerr(function() parent:removeChildByTag(9, true, 1) end, "removeChildByTag")
  argerr(function() parent:removeChildByTag("x") end, "removeChildByTag")
  T.selferr(function() CCNode.removeChildByTag(nil, 1) end, "removeChildByTag")
end)

T.case("getChildByTag and getParent push the node's type name", function()
  local parent, child = CCNode:create(), CCNode:create()
  parent:addChild(child, 0, 1)
  T.eq(tolua.type(parent:getChildByTag(1)), "CCNode")
  T.eq(tolua.type(child:getParent()), "CCNode")
  T.eq(parent:getChildByTag(2), nil)
  T.eq(CCNode:create():getParent(), nil)
  T.eq(parent:getTypeName(), "CCNode")
  argerr(function() CCNode.create() end, "create")
end)

T.case("bones", function()
  local parent = CCNode:create()
  T.eq(parent:RegisterBone(CCNode:create()), 1)
  T.eq(parent:RegisterBone(CCNode:create()), 2)
  T.eq(parent:RegisterBone(nil), -1)
  T.eq(parent:RegisterBone(CCNode:create()), 3)
  parent:SetBoneType(2)
  T.eq(parent:GetBoneType(), 2)
  parent:SetBoneType()
  T.eq(parent:GetBoneType(), 0)
  argerr(function() parent:SetBoneType(nil) end, "SetBoneType")
  argerr(function() parent:SetBoneMode(nil) end, "SetBoneMode")
  argerr(function() parent:SetBonePosition(nil) end, "SetBonePosition")
  argerr(function() parent:SetExtendAABB(ccp(1, 1), nil) end, "SetExtendAABB")
end)

T.case("the camera is made once", function()
  local n = CCNode:create()
  local c = n:getCamera()
  T.eq(c ~= nil, true)
  T.eq(addr(n:getCamera()), addr(c))
end)
