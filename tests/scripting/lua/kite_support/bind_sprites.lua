-- CCSprite from scripts: the create chains, a sprite bound to a csprite
-- package, colour and opacity, rotation, copies, tints and batch membership.
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)
T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite idle loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,16,16 offset=0,0 orig=16,16
]], "res/hero.csprite")
T.servePack("/res")

local tex = CCTextureCache:sharedTextureCache():addImage("tex.png")

local said, has = T.said, T.has

local function argerr(fn, member)
  local ok, message = pcall(fn)
  T.eq(ok, false, member)
  has(tostring(message), "error in function '" .. member .. "'.")
end

T.case("create: none, a file, a file and a rectangle", function()
  local empty = CCSprite:create()
  T.eq(tolua.type(empty), "CCSprite")
  T.eq(empty:getTexture(), nil)
  local rect = CCSprite:create("res/hero.csprite", CCRectMake(0, 0, 4, 4))
  T.eq(rect:getTexture(), nil)
  local hero = CCSprite:create("res/hero.csprite")
  T.eq(hero:getTexture(), nil, "the file arrives later")
  T.eq(hero:getContentSize().width, 0)
  hero:retain()
  rect:retain()
  T.stepUntil(function() return hero:getTexture() ~= nil and rect:getTexture() ~= nil end)
  T.eq(hero:getTexture():getPixelsWide(), 16)
  T.eq(hero:getContentSize().width, 16)
  T.eq(rect:getTextureRect().size.width, 16, "the whole first texture shows")
  hero:release()
  rect:release()
  argerr(function() return CCSprite:create("a", 1) end, "create")
  argerr(function() return CCSprite:create(1, 2, 3) end, "create")
end)

T.case("from a texture and from frames", function()
  local whole = CCSprite:createWithTexture(tex)
  T.eq(whole:getTexture(), tex)
  T.eq(whole:getTextureRect().size.width, 8)
  local part = CCSprite:createWithTexture(tex, CCRectMake(4, 0, 4, 8))
  T.eq(part:getTextureRect().origin.x, 4)
  local frame = CCSpriteFrame:createWithTexture(tex, CCRectMake(0, 4, 8, 4))
  local framed = CCSprite:createWithSpriteFrame(frame)
  T.eq(framed:isFrameDisplayed(frame), true)
  T.eq(framed:displayFrame():getRect().origin.y, 4)
  CCSpriteFrameCache:sharedSpriteFrameCache():addSpriteFrame(frame, "bottom")
  T.eq(CCSprite:createWithSpriteFrameName("bottom"):getTextureRect().size.height, 4)
  part:setDisplayFrame(frame)
  T.eq(part:isFrameDisplayed(frame), true)
  part:setDisplayFrame(nil)
  T.eq(part:getTexture(), nil)
end)

T.case("no frame, name or file: the engine's assertion and nil", function()
  local cases = {
    {function() return CCSprite:createWithSpriteFrame(nil) end, "pSpriteFrame != NULL"},
    {function() return CCSprite:createWithSpriteFrameName("nothing") end, "pSpriteFrame != NULL"},
    {function() return CCSprite:createWithSpriteFrameName(nil) end, "pSpriteFrame != NULL"},
    {function() return CCSprite:create(nil) end, "pszFilename != NULL"},
    {function() return CCSprite:create(nil, CCRectMake(0, 0, 1, 1)) end, "pszFilename != NULL"},
  }
  for _, c in ipairs(cases) do
    local result
    has(said(function() result = c[1]() end), "assertion failed:(" .. c[2] .. ")")
    T.eq(result, nil)
  end
end)

T.case("wrong arguments", function()
  local s = CCSprite:createWithTexture(tex)
  argerr(function() s:setTextureRect(CCRectMake(0, 0, 1, 1), true) end, "setTextureRect")
  argerr(function() s:setMaskTextureUV(0, 0, 1) end, "setMaskTextureUV")
  argerr(function() s:setColor(nil) end, "setColor")
  argerr(function() s:setBlendFunc(nil) end, "setBlendFunc")
  argerr(function() CCSprite.setScale(CCNode:create(), 2) end, "setScale")
  T.selferr(function() CCSprite.setRotationX(nil, 1) end, "setRotationX")
  argerr(function() s:setRotationX("x") end, "setRotationX")
  s:setTextureRect(CCRectMake(0, 0, 4, 4), true, CCSizeMake(6, 6))
  T.eq(s:isTextureRectRotated(), true)
  T.eq(s:getContentSize().width, 6)
  s:setTextureRect(CCRectMake(0, 0, 2, 2))
  T.eq(s:isTextureRectRotated(), false)
  s:setMaskTextureUV(0, 0, 1, 1)
  s:setTexture(nil)
  T.eq(s:getTexture(), nil)
end)

T.case("opacity keeps the low eight bits", function()
  local s = CCSprite:createWithTexture(tex)
  for _, c in ipairs({{255.9, 255}, {256, 0}, {300, 44}, {-1, 255}, {128, 128}}) do
    s:setOpacity(c[1])
    T.eq(s:getOpacity(), c[2], tostring(c[1]))
  end
  local node = CCNode:create()
  local child = CCSprite:createWithTexture(tex)
  node:addChild(child)
  node:SetRecuOpacity(300)
  T.eq(child:getOpacity(), 44)
end)

T.case("setRotationX turns both axes, as setRotation does", function()
  local function matrix(s)
    local m = s:nodeToParentTransform()
    return {m.a, m.b, m.c, m.d, m.tx, m.ty}
  end
  local a, b, c = CCSprite:createWithTexture(tex), CCSprite:createWithTexture(tex), CCSprite:createWithTexture(tex)
  a:setRotationX(30)
  b:setRotation(30)
  c:setRotationY(30)
  local ma, mb, mc = matrix(a), matrix(b), matrix(c)
  local apart = 0
  for i = 1, 6 do
    T.near(ma[i], mb[i], 1e-5, "entry " .. i)
    apart = math.max(apart, math.abs(mc[i] - mb[i]))
  end
  T.eq(apart > 0.1, true, "setRotationY turns one axis only")
end)

T.case("getters give copies", function()
  local s = CCSprite:createWithTexture(tex, CCRectMake(0, 0, 8, 8))
  s:setColor(ccc3(10, 20, 30))
  local quad, rect, offset, colour, blend = s:getQuad(), s:getTextureRect(), s:getOffsetPosition(), s:getColor(),
                                            s:getBlendFunc()
  quad.tr.vertices.x = 500
  rect.size.width = 500
  offset.x = 500
  colour.r = 99
  blend.src = 7
  T.eq(s:getQuad().tr.vertices.x, 8)
  T.eq(s:getTextureRect().size.width, 8)
  T.eq(s:getOffsetPosition().x, 0)
  T.eq(s:getColor().r, 10)
  T.eq(s:getBlendFunc().src ~= 7, true)
  local mine = ccBlendFunc:new_local()
  mine.src, mine.dst = 1, 0
  s:setBlendFunc(mine)
  T.eq(s:getBlendFunc().dst, 0)
  s:setOpacityModifyRGB(true)
  T.eq(s:isOpacityModifyRGB(), true)
  s:setFlipX(true)
  s:setFlipY(true)
  T.eq(s:isFlipX() and s:isFlipY(), true)
  T.eq(s:getQuad().tl.texCoords.u > s:getQuad().tr.texCoords.u, true, "a flip swaps the coordinates")
end)

T.case("tints switch the shader program and back", function()
  local s = CCSprite:createWithTexture(tex)
  local plain = s:getShaderProgram()
  s:ToGray()
  local gray = s:getShaderProgram()
  T.eq(rawequal(gray, plain), false)
  s:UnGray()
  T.eq(s:getShaderProgram(), plain)
  s:ToRed()
  local red = s:getShaderProgram()
  T.eq(rawequal(red, plain) or rawequal(red, gray), false)
  s:UnRed()
  T.eq(s:getShaderProgram(), plain)
end)

T.case("node members registered on CCSprite run the sprite's own", function()
  local batch = CCSpriteBatchNode:createWithTexture(tex)
  local s = CCSprite:createWithTexture(tex)
  batch:addChild(s)
  T.eq(s:getBatchNode(), batch)
  T.eq(s:getTextureAtlas(), batch:getTextureAtlas())
  T.eq(s:getAtlasIndex(), 0)
  local setters = {
    {"setRotation", 5}, {"setRotationX", 5}, {"setRotationY", 5}, {"setSkewX", 1}, {"setSkewY", 1},
    {"setScale", 2}, {"setScaleX", 2}, {"setScaleY", 2}, {"setVertexZ", 1}, {"setVisible", true},
    {"setAnchorPoint", ccp(0, 0)},
  }
  for _, c in ipairs(setters) do
    s:setDirtyRecursively(false)
    s[c[1]](s, c[2])
    T.eq(s:isDirty(), true, c[1] .. " marks a batched sprite dirty")
  end
  local child = CCSprite:createWithTexture(tex)
  s:addChild(child, 2, 7)
  T.eq(child:getBatchNode(), batch, "a child of a batched sprite joins the batch")
  s:addChild(CCSprite:createWithTexture(tex), 1)
  s:addChild(CCSprite:createWithTexture(tex))
  s:reorderChild(child, -1)
  s:sortAllChildren()
  s:updateTransform()
  s:setDirtyRecursively(true)
  T.eq(child:isDirty(), true)
  s:removeChild(child, true)
  T.eq(child:getBatchNode(), nil)
  s:removeAllChildrenWithCleanup(true)
  T.eq(s:getChildrenCount(), 0)
  T.eq(batch:getTextureAtlas():getTotalQuads(), 1)
  s:ignoreAnchorPointForPosition(true)
  s:updateColor()
  s:setBatchNode(nil)
  T.eq(s:getBatchNode(), nil)
  s:setAtlasIndex(3)
  T.eq(s:getAtlasIndex(), 3)
end)

T.case("appended to a batch node: at once with a texture, parked without", function()
  local batch = CCSpriteBatchNode:createWithTexture(tex)
  batch:retain()
  local s = CCSprite:createWithTexture(tex)
  s:addToBatchNode(batch)
  T.eq(batch:getTextureAtlas():getTotalQuads(), 1)
  s:removeFromBatchNode()
  T.eq(batch:getTextureAtlas():getTotalQuads(), 0)
  has(said(function() s:addToBatchNode(nil) end), "batch node must be not null")
  -- A textureless sprite waits in the batch node for its texture.
  local waiting = CCSprite:create()
  waiting:retain()
  waiting:addToBatchNode(batch)
  T.eq(batch:getTextureAtlas():getTotalQuads(), 0)
  waiting:setTexture(tex)
  waiting:setTextureRect(CCRectMake(0, 0, 8, 8))
  waiting:removeFromBatchNode()
  waiting:release()
  batch:release()
  has(said(function() s:setDisplayFrameWithAnimationName("nothing", 0) end), "assertion failed")
end)
