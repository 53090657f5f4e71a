-- Effects and display additions from scripts: the particle effect's
-- three-number setPosition beside the node's, its cycle and end listener,
-- the template manager's root paths handed back as given, the water
-- manager's paths, art-font glyphs by name and by text, the clipping
-- node's stencil, and the sprite classes' creation. The effect script and
-- the glyph package are written at test time.
local T = KiteTest

-- Glyphs 4, 6 and 8 texture pixels wide.
T.buildCsprite([[
scale 100
texture png 32x8 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite num_1 loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,4,8 offset=0,0 orig=4,8
sprite num_2 loop=0 delay=100 sort=0,0
frame tex=0 px=4,0,6,8 offset=0,0 orig=6,8
sprite star loop=0 delay=100 sort=0,0
frame tex=0 px=10,0,8,8 offset=0,0 orig=8,8
]], "res/glyphs.csprite")
-- An effect that plays once and draws nothing, deflated as the update
-- server serves effect scripts.
T.writeDeflated("res/fx/once.xml", [[
<ParticleSystem is_cycle="false">
  <cycle_total_time>0.1</cycle_total_time>
</ParticleSystem>
]])
T.servePack("/res")

local manager = CCParticleDataManager:SharedParticleDataMgr()
T.stepFrames(1)
local stage = CCDirector:sharedDirector():getRunningScene()

T.case("root paths come back as given", function()
  local setters = {"SetTextureRootPath", "SetMeshRootPath", "SetScriptRootPath"}
  for _, name in ipairs(setters) do
    for _, path in ipairs({"effects", "", "a/", "b\\"}) do
      local results = {manager[name](manager, path)}
      T.same(results, {path}, name .. " " .. path)
    end
  end
  T.same({manager:IsParticleTemplateExist("fire")}, {false, "fire"})
end)

T.case("the script root gains its slash: an effect loads from it and ends once", function()
  manager:SetScriptRootPath("/res/fx")
  local scene = CCGameScene:create()
  CCDirector:sharedDirector():pushScene(scene)
  T.stepFrames(2)
  T.noLeaks(function()
    local effect = CCMyParticleSystem:Create("once", scene)
    T.eq(tolua.type(effect), "CCMyParticleSystem")
    effect:SetCycle(false)
    T.eq(effect:IsCycle(), false)
    local ends = 0
    local handlers = T.handlerCount()
    effect:SetPlayEndListener(function() ends = ends + 10 end)
    effect:SetPlayEndListener(function(...)
      T.eq(select("#", ...), 0, "no arguments")
      ends = ends + 1
    end)
    T.eq(T.handlerCount(), handlers + 1, "the first listener went")
    effect:SetEnabled(true)
    T.stepUntil(function() return ends > 0 end)
    T.eq(ends, 1)
    T.same({manager:IsParticleTemplateExist("once")}, {true, "once"})
    effect:removeFromParentAndCleanup(true)
  end)
  CCDirector:sharedDirector():popScene()
  T.stepFrames(2)
end)

T.case("effect values pass through", function()
  local effect = CCMyParticleSystem:Create("once", nil)
  effect:SetCycle(true)
  T.eq(effect:IsCycle(), true)
  effect:SetTimeOut(2.5)
  T.eq(effect:GetTimeOut(), 2.5)
  effect:SetCycleTotalTime(4)
  T.eq(effect:GetCycleTotalTime(), 4)
  effect:SetLoopTime(0.5)
  T.eq(effect:GetTimeOut(), 2, "half the cycle")
  effect:SetScaleSpeed(2)
  T.eq(effect:GetScaleSpeed(), 2)
  effect:SetScaleTime(0.5)
  T.eq(effect:GetScaleTime(), 0.5)
  effect:SetForceDrawFromPs(true)
  T.eq(effect:IsForceDrawFromPs(), true)
  effect:SetParticleSystemScale(1, 2, 3)
  effect:SetZRotation(0.5)
  effect:SetRenderGroupID(60)
  effect:SetStopEmitted(true)
  effect:AddToCustomCCNode(CCNode:create())
end)

T.case("setPosition: three numbers are the effect's, anything else the node's", function()
  local effect = CCMyParticleSystem:Create("once", nil)
  effect:setPosition(1, 2, 3)
  T.same({effect:getPositionX(), effect:getPositionY(), effect:getVertexZ()}, {1, 2, 3})
  effect:setPosition(4, 5)
  T.same({effect:getPositionX(), effect:getPositionY(), effect:getVertexZ()}, {4, 5, 3})
  effect:setPosition(ccp(6, 7))
  T.same({effect:getPositionX(), effect:getPositionY()}, {6, 7})
  T.argerr(function() effect:setPosition("a") end, "setPosition", 2, "string", "number")
  T.argerr(function() effect:setPosition(1, 2, 3, 4) end, "setPosition", 4, "number", "[no object]")
  T.selferr(function() CCMyParticleSystem.setPosition(T.freedBox("CCMyParticleSystem"), 1, 2, 3) end,
            "setPosition")
end)

T.case("SetPlayEndListener refuses what is not a function", function()
  local effect = CCMyParticleSystem:Create("once", nil)
  T.argerr(function() effect:SetPlayEndListener(nil) end, "SetPlayEndListener", 2, "nil", "value")
  T.argerr(function() effect:SetPlayEndListener("f") end, "SetPlayEndListener", 2, "string", "[not function]")
end)

T.case("the water manager hands both texts back", function()
  local water = CCWaterEffectManager:SharedWaterEffectMgr()
  T.eq(tolua.type(water), "CCWaterEffectManager")
  T.same({water:InitWaterPath("water", "mask.png", 64, 32)}, {"water", "mask.png"})
  T.same({water:InitWaterPath("", "", 0, 0)}, {"", ""})
end)

T.case("art-font glyphs: one per byte with a prefix, one by name", function()
  local label = CCLabelArtFont:createWithSpriteFile("res/glyphs.csprite")
  T.eq(tolua.type(label), "CCLabelArtFont")
  stage:addChild(label)
  T.eq(CCLabelArtFont.ALIGN_TOP, 0)
  T.eq(CCLabelArtFont.ALIGN_CENTER, 1)
  T.eq(CCLabelArtFont.ALIGN_BOTTOM, 2)
  label:AddContent("12", "num_")
  T.stepUntil(function() return label:getContentSize().width > 0 end)
  T.eq(label:getContentSize().width, 10, "num_1 and num_2")
  label:AddContent("star")
  T.eq(label:getContentSize().width, 18, "and star")
  label:AddContent("12")
  T.eq(label:getContentSize().width, 18, "a name the package lacks takes no room")
  label:SetHorzSpace(1)
  label:SetAlignType(CCLabelArtFont.ALIGN_CENTER)
  T.has(T.said(function() label:SetAlignType(7) end), "no align type 7")
  T.argerr(function() label:AddContent({}) end, "AddContent", 2, "table", "string")
  T.eq(tolua.type(CCLabelArtFont:create()), "CCLabelArtFont")
  T.eq(tolua.type(CCArtFontBatchNode:createWithSpriteFile("res/glyphs.csprite")), "CCArtFontBatchNode")
end)

T.case("a clipping node keeps the very stencil it was made with", function()
  local stencil = CCNode:create()
  local clip = CCClippingNode:create(stencil)
  T.eq(tolua.type(clip), "CCClippingNode")
  T.eq(stencil:retainCount() >= 2, true, "the clipping node holds its stencil")
  clip:setInverted(true)
  local other = CCNode:create()
  clip:setStencil(other)
  T.eq(tolua.type(CCClippingNode:create()), "CCClippingNode")
  T.eq(tolua.type(CCClippingNode:create(nil)), "CCClippingNode")
  -- The stencil form hands a mismatch to the plain one, whose error it is.
  T.argerr(function() CCClippingNode:create(1) end, "create", 2, "number", "[no object]")
end)

T.case("interface sprites and the two-sprite blender", function()
  local ui = CCSpriteUI:createWithResCSpriteLoader("res/glyphs.csprite", "star")
  T.eq(tolua.type(ui), "CCSpriteUI")
  T.eq(type(ui:initWithResCspriteLoader("res/glyphs.csprite", "num_1")), "boolean")
  local a, b = CCSprite:create(), CCSprite:create()
  T.eq(tolua.type(CCSpritesBlender:create(a, b)), "CCSpritesBlender")
  T.stepFrames(2)
end)
