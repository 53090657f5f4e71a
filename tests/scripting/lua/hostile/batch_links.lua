local T = KiteTest
-- A sprite writes its quad into its batch node's atlas and holds neither:
-- the batch node unlinks the sprites it lists when it goes. A script that
-- links a sprite to a batch node or atlas that does not hold it, or swaps a
-- batch node's atlas under its sprites, must not leave a sprite pointing
-- into freed memory; and an object freed before it is passed is refused.
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)
local tex = CCTextureCache:sharedTextureCache():addImage("tex.png")

local said, has = T.said, T.has

local stage = T.emptiedScene

T.case("a batch node that does not hold the sprite is refused, and the sprite outlives it", function()
  local scene = stage()
  local sprite = CCSprite:createWithTexture(tex)
  scene:addChild(sprite)
  local text = said(function() sprite:setBatchNode(CCSpriteBatchNode:create("tex.png", 4)) end)
  has(text, "sprite batch node should contain the child")
  T.eq(sprite:getBatchNode(), nil)
  T.drainAutorelease()  -- the batch node goes
  T.stepFrames(2)
  scene:removeChild(sprite, true)  -- and the sprite after it
  T.drainAutorelease()
  T.stepFrames(1)
end)

T.case("an atlas other than the batch node's own is refused", function()
  local scene = stage()
  local sprite = CCSprite:createWithTexture(tex)
  scene:addChild(sprite)
  local text = said(function() sprite:setTextureAtlas(CCTextureAtlas:createWithTexture(tex, 4)) end)
  has(text, "a sprite writes only into its batch node's atlas")
  T.eq(sprite:getTextureAtlas(), nil)
  T.drainAutorelease()
  sprite:setPosition(ccp(3, 4))
  T.stepFrames(2)
end)

T.case("the batch node's own links are taken", function()
  local scene = stage()
  local batch = CCSpriteBatchNode:createWithTexture(tex, 4)
  local sprite = CCSprite:createWithTexture(tex)
  batch:addChild(sprite)
  scene:addChild(batch)
  local text = said(function()
    sprite:setBatchNode(batch)
    sprite:setTextureAtlas(batch:getTextureAtlas())
    sprite:setTextureAtlas(nil)
    sprite:setTextureAtlas(batch:getTextureAtlas())
  end)
  T.eq(text, "")
  T.eq(sprite:getBatchNode(), batch)
  T.eq(sprite:getTextureAtlas(), batch:getTextureAtlas())
  T.stepFrames(1)
end)

T.case("a batch node's new atlas is the one its sprites write into", function()
  local scene = stage()
  local batch = CCSpriteBatchNode:createWithTexture(tex, 4)
  local sprites = {}
  for i = 1, 3 do
    sprites[i] = CCSprite:createWithTexture(tex)
    sprites[i]:setPosition(ccp(i, i))
    batch:addChild(sprites[i])
  end
  scene:addChild(batch)
  T.stepFrames(1)
  local atlas = CCTextureAtlas:createWithTexture(tex, 8)
  batch:setTextureAtlas(atlas)
  T.drainAutorelease()  -- the old atlas's last reference was the batch node's
  for i = 1, 3 do
    T.eq(sprites[i]:getTextureAtlas(), atlas, "sprite " .. i)
    sprites[i]:setPosition(ccp(10 + i, 0))
  end
  T.stepFrames(2)
  scene:removeChild(batch, true)
  T.drainAutorelease()
  T.stepFrames(1)
end)

T.case("an object freed before the call is refused where the call needs one", function()
  local scene = stage()
  local batch = CCSpriteBatchNode:createWithTexture(tex, 4)
  scene:addChild(batch)
  local gone = CCSprite:create()
  T.drainAutorelease()
  T.eq(tolua.isnull(gone), true)
  for _, member in ipairs({ "highestAtlasIndexInChild", "lowestAtlasIndexInChild" }) do
    T.argerr(function() return batch[member](batch, gone) end, member, 2, "CCSprite", "value")
  end
  T.argerr(function() return batch:atlasIndexForChild(gone, 0) end, "atlasIndexForChild", 2, "CCSprite", "value")
end)
