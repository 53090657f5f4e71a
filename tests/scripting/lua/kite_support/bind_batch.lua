-- CCSpriteBatchNode and CCSpriteBatchNodeUI from scripts: capacities, the
-- child and atlas members, and the interface node's texture from a csprite
-- package.
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)
T.writePng("other.png", 4, 4)
T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite idle loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,16,16 offset=0,0 orig=16,16
]], "res/hero.csprite")
T.servePack("/res")

local textures = CCTextureCache:sharedTextureCache()
local tex = textures:addImage("tex.png")

local said, has = T.said, T.has

local function argerr(fn, member)
  local ok, message = pcall(fn)
  T.eq(ok, false, member)
  has(tostring(message), "error in function '" .. member .. "'.")
end

local function sprites(batch, n)
  local out = {}
  for i = 1, n do
    out[i] = CCSprite:createWithTexture(tex)
    out[i]:setTag(i)
    batch:addChild(out[i])
  end
  return out
end

T.case("capacities: 29 unless given; the file goes through the texture cache", function()
  local cases = {
    {CCSpriteBatchNode:create("tex.png"), 29},
    {CCSpriteBatchNode:create("tex.png", 7), 7},
    {CCSpriteBatchNode:createWithTexture(tex), 29},
    {CCSpriteBatchNode:createWithTexture(tex, 5), 5},
  }
  for i, c in ipairs(cases) do
    T.eq(tolua.type(c[1]), "CCSpriteBatchNode")
    T.eq(c[1]:getTextureAtlas():getCapacity(), c[2], "case " .. i)
    T.eq(c[1]:getTexture(), tex, "case " .. i)
  end
  T.eq(CCSpriteBatchNode:create("missing.png"):getTextureAtlas(), nil)
  local result
  has(said(function() result = CCSpriteBatchNode:create(nil) end), "assertion failed")
  T.eq(result, nil)
  argerr(function() return CCSpriteBatchNode:create("tex.png", {}) end, "create")
end)

T.case("increaseAtlasCapacity takes no amount and grows as for one quad", function()
  local batch = CCSpriteBatchNode:createWithTexture(tex)
  batch:increaseAtlasCapacity()
  T.eq(batch:getTextureAtlas():getCapacity(), 40)
  argerr(function() batch:increaseAtlasCapacity(1) end, "increaseAtlasCapacity")
  T.eq(batch:getTextureAtlas():getCapacity(), 40)
end)

T.case("children and their quads", function()
  local batch = CCSpriteBatchNode:createWithTexture(tex)
  local atlas = batch:getTextureAtlas()
  local s = sprites(batch, 3)
  T.eq(atlas:getTotalQuads(), 3)
  batch:removeChildAtIndex(1.7, true)
  T.eq(batch:getChildrenCount(), 2)
  T.eq(batch:getChildByTag(2), nil, "index 1 went")
  T.eq(atlas:getTotalQuads(), 2)
  batch:reorderChild(s[3], -1)
  batch:sortAllChildren()
  T.eq(s[3]:getAtlasIndex(), 0, "the quads follow the new order")
  batch:removeChild(s[1], true)
  T.eq(atlas:getTotalQuads(), 1)
  batch:addChild(CCSprite:createWithTexture(tex), 1)
  batch:addChild(CCSprite:createWithTexture(tex), 1, 9)
  T.eq(batch:getChildByTag(9) ~= nil, true)
  T.eq(atlas:getTotalQuads(), 3)
  batch:removeAllChildrenWithCleanup(true)
  T.eq(atlas:getTotalQuads(), 0)
  -- Only sprites, and only of the batch's texture.
  has(said(function() batch:addChild(CCNode:create()) end), "assertion failed")
  T.eq(batch:getChildrenCount(), 0)
end)

T.case("the atlas members", function()
  local batch = CCSpriteBatchNode:createWithTexture(tex)
  local s = sprites(batch, 2)
  T.eq(batch:getDescendants(), nil)
  T.eq(batch:rebuildIndexInOrder(s[1], 0), 1)
  T.eq(batch:highestAtlasIndexInChild(s[2]), 1)
  T.eq(batch:lowestAtlasIndexInChild(s[2]), 1)
  T.eq(type(batch:atlasIndexForChild(s[2], 0)), "number")
  -- These read the sprite itself: nil is refused.
  T.argerr(function() return batch:highestAtlasIndexInChild(nil) end, "highestAtlasIndexInChild", 2, "nil", "value")
  T.argerr(function() return batch:lowestAtlasIndexInChild(nil) end, "lowestAtlasIndexInChild", 2, "nil", "value")
  T.argerr(function() return batch:atlasIndexForChild(nil, 0) end, "atlasIndexForChild", 2, "nil", "value")
  local loose = CCSprite:createWithTexture(tex)
  loose:retain()
  batch:appendChild(loose)
  T.eq(batch:getTextureAtlas():getTotalQuads(), 3)
  batch:removeSpriteFromAtlas(loose)
  T.eq(batch:getTextureAtlas():getTotalQuads(), 2)
  batch:insertChild(loose, 0)
  T.eq(loose:getAtlasIndex(), 0)
  batch:removeSpriteFromAtlas(loose)
  loose:release()
  batch:reorderBatch(true)
  local blend = batch:getBlendFunc()
  blend.src = 0
  T.eq(batch:getBlendFunc().src ~= 0, true, "a copy")
  batch:setBlendFunc(blend)
  T.eq(batch:getBlendFunc().src, 0)
  argerr(function() batch:setBlendFunc(nil) end, "setBlendFunc")
  local other = textures:addImage("other.png")
  batch:setTexture(other)
  T.eq(batch:getTexture(), other)
  local atlas = CCTextureAtlas:createWithTexture(tex, 3)
  batch:setTextureAtlas(atlas)
  T.eq(batch:getTextureAtlas(), atlas)
end)

T.case("an interface node takes its csprite texture later; a short name never", function()
  local ui = CCSpriteBatchNodeUI:createWithResCSpriteLoader("res/hero.csprite", 4)
  local never = CCSpriteBatchNodeUI:createWithResCSpriteLoader("x", 4)
  T.eq(tolua.type(ui), "CCSpriteBatchNodeUI")
  T.eq(ui:getTexture(), nil)
  ui:retain()
  never:retain()
  T.stepUntil(function() return ui:getTexture() ~= nil end)
  T.eq(ui:getTextureAtlas():getCapacity(), 4)
  T.eq(ui:getTexture():getPixelsWide(), 16)
  T.stepFrames(30)
  T.eq(never:getTexture(), nil)
  T.eq(never:getTextureAtlas(), nil)
  ui:release()
  never:release()
  T.eq(CCSpriteBatchNodeUI:createWithResCSpriteLoader(nil, 4), nil)
end)

T.case("an interface node without an atlas leaves setTexture and growth alone", function()
  local ui = CCSpriteBatchNodeUI:create()
  T.eq(tolua.type(ui), "CCSpriteBatchNodeUI")
  has(said(function() ui:setTexture(tex) end), "setTexture")
  has(said(function() ui:increaseAtlasCapacity() end), "increaseAtlasCapacity")
  T.eq(ui:getTexture(), nil)
  T.eq(ui:getTextureAtlas(), nil)
  -- A sprite with a texture makes the atlas; then both work.
  ui:addChild(CCSprite:createWithTexture(tex))
  T.eq(ui:getTexture(), tex)
  ui:increaseAtlasCapacity()
  T.eq(ui:getTextureAtlas():getCapacity(), 40)
end)
