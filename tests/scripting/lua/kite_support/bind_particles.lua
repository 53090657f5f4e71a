-- Property-list particle systems from scripts: the float properties' rows,
-- the records handed in and out (const colour copies, the gravity reference
-- that holds its system, point copies), construction and ownership of quad
-- systems, the batch node's overloads and texture interface, the presets,
-- and the rows that refuse what the engine would write through.
local T = KiteTest
local dir = os.getenv("KITE_PT_DATA")
local spark = dir .. "/spark.plist"
local fire = dir .. "/fire.png"

local same = T.same

local function argerr(fn, member) T.raises(fn, "error in function '" .. member .. "'.", member) end

local function system()
  return CCParticleSystemQuad:create(spark)
end

T.case("every float property reads back what its setter stored, each in its own mode", function()
  -- {property, radius mode}
  local props = {
    {"Speed", false}, {"SpeedVar", false}, {"TangentialAccel", false}, {"TangentialAccelVar", false},
    {"RadialAccel", false}, {"RadialAccelVar", false},
    {"StartRadius", true}, {"StartRadiusVar", true}, {"EndRadius", true}, {"EndRadiusVar", true},
    {"RotatePerSecond", true}, {"RotatePerSecondVar", true},
    {"Duration"}, {"Life"}, {"LifeVar"}, {"Angle"}, {"AngleVar"}, {"StartSize"}, {"StartSizeVar"},
    {"EndSize"}, {"EndSizeVar"}, {"StartSpin"}, {"StartSpinVar"}, {"EndSpin"}, {"EndSpinVar"},
    {"EmissionRate"},
  }
  local s = system()
  -- Distinct values, all set before any is read: a getter wired to another
  -- property's field shows as a wrong number.
  for i, p in ipairs(props) do
    s:setEmitterMode(p[2] and kCCParticleModeRadius or kCCParticleModeGravity)
    s["set" .. p[1]](s, i + 0.5)
  end
  for i, p in ipairs(props) do
    s:setEmitterMode(p[2] and kCCParticleModeRadius or kCCParticleModeGravity)
    local said = T.said(function() T.eq(s["get" .. p[1]](s), i + 0.5, p[1]) end)
    T.eq(said, "", p[1] .. " in its own mode writes no line")
  end
  -- Single precision, as the engine keeps them.
  s:setLife(0.1)
  T.near(s:getLife(), 0.1, 1e-7)
  T.eq(s:getLife() == 0.1, false, "a float, not the double given")
end)

T.case("the mode-checked accessors write the engine's line in the other mode and still work", function()
  local cases = {
    {"Speed", kCCParticleModeRadius, "Particle Mode should be Gravity"},
    {"RadialAccelVar", kCCParticleModeRadius, "Particle Mode should be Gravity"},
    {"StartRadius", kCCParticleModeGravity, "Particle Mode should be Radius"},
    {"RotatePerSecondVar", kCCParticleModeGravity, "Particle Mode should be Radius"},
  }
  for _, c in ipairs(cases) do
    local s = system()
    s:setEmitterMode(c[2])
    T.has(T.said(function() s["set" .. c[1]](s, 12) end), c[3], "set" .. c[1])
    local value
    T.has(T.said(function() value = s["get" .. c[1]](s) end), c[3], "get" .. c[1])
    T.eq(value, 12, c[1] .. " is stored all the same")
  end
  local s = system()
  s:setSpeed(7)
  s:setEmitterMode(kCCParticleModeRadius)
  local speed
  T.has(T.said(function() speed = s:getSpeed() end), "Particle Mode should be Gravity")
  T.eq(speed, 7)
  T.has(T.said(function() s:getGravity() end), "Particle Mode should be Gravity")
end)

T.case("colour getters give const copies that the colour setters refuse", function()
  local s = system()
  s:retain()
  local rows = {"StartColor", "StartColorVar", "EndColor", "EndColorVar"}
  for i, name in ipairs(rows) do
    s["set" .. name](s, ccc4f(1, 0.5, 0.25, i / 4))
  end
  for i, name in ipairs(rows) do
    local c = s["get" .. name](s)
    T.eq(tolua.type(c), "const ccColor4F", name)
    same({c.r, c.g, c.b, c.a}, {1, 0.5, 0.25, i / 4}, name)
    argerr(function() s["set" .. name](s, c) end, "set" .. name)
    T.eq(s["get" .. name](s).a, i / 4, name .. " unchanged by the refused call")
  end
  -- A copy: writing it leaves the system alone, and two reads are two records.
  local c = s:getStartColor()
  c.r = 0
  T.eq(s:getStartColor().r, 1)
  T.eq(rawequal(s:getStartColor(), s:getStartColor()), false)
  argerr(function() s:setStartColor(nil) end, "setStartColor")
  -- Counted under the plain class, and collected by its collector.
  T.fullGC()
  local before = T.poolInUse("ccColor4F")
  for _ = 1, 20 do s:getEndColor() end
  T.eq(T.poolInUse("ccColor4F"), before + 20)
  T.fullGC()
  T.eq(T.poolInUse("ccColor4F"), before, "colour copies go back when collected")
  s:release()
end)

T.case("the gravity reference follows the system and holds it", function()
  T.noLeaks(function()
    local s = system()
    local g = s:getGravity()
    T.eq(tolua.type(g), "const CCPoint")
    same({g.x, g.y}, {0, -20}, "the list's gravity")
    s:setGravity(ccp(3, -4))
    same({g.x, g.y}, {3, -4}, "a later setGravity shows through the same reference")
    argerr(function() s:setGravity(nil) end, "setGravity")
    -- The system was autoreleased and nothing else holds it: the reference
    -- keeps it past the frame and the collections.
    s = nil
    T.stepFrames(2)
    T.fullGC()
    same({g.x, g.y}, {3, -4}, "read after the frame (ASan: not freed)")
    g = nil
    -- The keeper goes with a collection after the reference's own.
    T.fullGC()
  end, "the system goes with its last reference")
end)

T.case("source position and spread are copies in and out", function()
  local s = system()
  local p = ccp(5, 6)
  s:setSourcePosition(p)
  p.x = 99
  local a, b = s:getSourcePosition(), s:getSourcePosition()
  T.eq(tolua.type(a), "CCPoint")
  T.eq(rawequal(a, b), false, "two calls, two records")
  same({a.x, a.y, b.x, b.y}, {5, 6, 5, 6})
  a.x = 0
  T.eq(s:getSourcePosition().x, 5)
  s:setPosVar(ccp(1, 2))
  same({s:getPosVar().x, s:getPosVar().y}, {1, 2})
  -- Plain points only: the gravity's const reference is refused.
  argerr(function() s:setSourcePosition(s:getGravity()) end, "setSourcePosition")
  argerr(function() s:setPosVar(nil) end, "setPosVar")
end)

T.case("the other properties: texture, blend, modes, flags, counts", function()
  local s = system()
  T.eq(tolua.type(s:getTexture()), "CCTexture2D", "the list's picture")
  local tex = CCTextureCache:sharedTextureCache():addImage(fire)
  T.eq(addr(s:getTexture()), addr(tex), "through the texture cache")
  local blend = s:getBlendFunc()
  same({blend.src, blend.dst}, {770, 1})
  blend.dst = 771
  T.eq(s:getBlendFunc().dst, 1, "a copy")
  s:setBlendFunc(blend)
  T.eq(s:getBlendFunc().dst, 771)
  T.eq(s:isBlendAdditive(), false)
  s:setBlendAdditive(true)
  T.eq(s:isBlendAdditive(), true)
  T.eq(s:getPositionType(), kCCPositionTypeFree)
  for _, v in ipairs({kCCPositionTypeRelative, kPositionTypeGrouped, kPositionTypeFree}) do
    s:setPositionType(v)
    T.eq(s:getPositionType(), v)
  end
  T.eq(s:getEmitterMode(), kCCParticleModeGravity)
  T.eq(s:isAutoRemoveOnFinish(), false)
  s:setAutoRemoveOnFinish(true)
  T.eq(s:isAutoRemoveOnFinish(), true)
  T.eq(s:getTotalParticles(), 40)
  T.eq(s:isActive(), true)
  T.eq(s:getParticleCount(), 0)
  T.eq(s:addParticle(), true)
  T.eq(s:getParticleCount(), 1)
  s:stopSystem()
  T.eq(s:isActive(), false)
  s:resetSystem()
  T.eq(s:isActive(), true)
  T.eq(s:isFull(), false)
  s:setScale(2)
  s:setRotation(30)
  s:setScaleY(3)
  same({s:getScaleX(), s:getScaleY(), s:getRotation()}, {2, 3, 30})
  T.eq(s:getBatchNode(), nil)
  T.eq(s:initWithTotalParticles(12), true)
  T.eq(s:getTotalParticles(), 12)
  s:setTotalParticles(8)
  T.eq(s:getTotalParticles(), 8)
  s:postStep()
end)

T.case("the particle record rows refuse nil: no row hands a script a record", function()
  local s = system()
  T.argerr(function() s:initParticle(nil) end, "initParticle", 2, "nil", "value")
  T.argerr(function() s:updateQuadWithParticle(nil, ccp(1, 1)) end, "updateQuadWithParticle", 2, "nil",
           "value")
  local freed = T.freedBox("tCCParticle")
  T.argerr(function() s:initParticle(freed) end, "initParticle", 2, "tCCParticle", "value")
  T.eq(tolua.type(s:getTexture()), "CCTexture2D", "the system is untouched")
end)

T.case("create from a file or empty; new is the script's until it releases", function()
  local listed = CCParticleSystem:create(spark)
  T.eq(tolua.type(listed), "CCParticleSystem")
  T.eq(listed:getTotalParticles(), 40)
  T.eq(CCParticleSystem:create(dir .. "/none.plist"), nil)
  T.eq(CCParticleSystemQuad:create(dir .. "/none.plist"), nil)
  T.eq(CCParticleSystemQuad:create(nil), nil, "no name, no system")
  local empty = CCParticleSystemQuad:create()
  T.eq(tolua.type(empty), "CCParticleSystemQuad")
  T.eq(empty:getParticleCount(), 0)
  local kept = CCParticleSystemQuad:create()
  kept:retain()
  local made = CCParticleSystemQuad:new()
  T.eq(made:retainCount(), 1)
  T.eq(made:getTotalParticles(), 0, "no particles until it is initialised")
  T.stepFrames(1)
  T.fullGC()
  T.eq(tolua.isnull(empty), true, "create's system went with the frame")
  T.eq(tolua.isnull(kept), false)
  T.eq(tolua.isnull(made), false)
  T.eq(made:retainCount(), 1)
  kept:release()
  made:release()
  T.eq(tolua.isnull(made), true)
  argerr(function() CCParticleSystemQuad:create(1, 2) end, "create")
end)

T.case("a new_local system under a running layer lives on when the script lets go", function()
  local scene = CCDirector:sharedDirector():getRunningScene()
  local layer = CCLayer:create()
  scene:addChild(layer)
  T.noLeaks(function()
    local s = CCParticleSystemQuad:new_local()
    T.eq(s:initWithFile(spark), true)
    s:setTag(41)
    layer:addChild(s)
    s = nil
    T.fullGC()
    T.stepFrames(10)
    T.fullGC()
    -- Still drawn (ASan: nothing freed under its parent).
    local child = layer:getChildByTag(41)
    T.eq(tolua.cast(child, "CCParticleSystem"):getParticleCount() > 0, true, "it emits")
    T.eq(child:retainCount(), 2, "the layer's and the scheduler's: the collector gave up Lua's one")
    layer:removeChild(child, true)
  end, "removed, it is freed")
  -- The class call is new_local's twin.
  T.noLeaks(function()
    local s = CCParticleSystemQuad()
    T.eq(s:retainCount(), 1)
  end)
  layer:removeFromParentAndCleanup(true)
end)

T.case("quad rows: texture, frame, batch node, counts", function()
  local s = CCParticleSystemQuad:create()
  local tex = CCTextureCache:sharedTextureCache():addImage(fire)
  s:setTexture(tex)
  T.eq(addr(s:getTexture()), addr(tex))
  s:setTextureWithRect(tex, CCRectMake(0, 0, 16, 16))
  T.eq(addr(s:getTexture()), addr(tex))
  T.has(T.said(function() s:setDisplayFrame(nil) end), "QuadParticle needs a sprite frame")
  s:setDisplayFrame(CCSpriteFrame:createWithTexture(tex, CCRectMake(0, 0, 8, 8)))
  T.eq(addr(s:getTexture()), addr(tex))
  s:setTotalParticles(20)
  T.eq(s:getTotalParticles(), 20)
  s:postStep()
  argerr(function() s:setTotalParticles("x") end, "setTotalParticles")
  argerr(function() s:postStep(1) end, "postStep")
  T.argerr(function() s:updateQuadWithParticle(nil, ccp(0, 0)) end, "updateQuadWithParticle", 2, "nil",
           "value")
end)

T.case("the batch node: addChild's three forms, its own members, its texture interface", function()
  local batch = CCParticleBatchNode:create(fire)
  T.eq(tolua.type(batch), "CCParticleBatchNode")
  local tex = batch:getTexture()
  T.eq(tolua.type(tex), "CCTexture2D")
  local a, b, c = system(), system(), system()
  batch:addChild(a, 3, 7)
  batch:addChild(b, 5)
  batch:addChild(c)
  same({a:getZOrder(), a:getTag()}, {3, 7}, "child, z and tag reach the three-argument form")
  same({b:getZOrder(), b:getTag()}, {5, -1})
  T.eq(c:getZOrder(), 0)
  T.eq(addr(a:getBatchNode()), addr(batch))
  T.eq(batch:getChildrenCount(), 3)
  argerr(function() batch:addChild(system(), true) end, "addChild")
  argerr(function() batch:addChild(system(), 1, 2, 3) end, "addChild")
  T.eq(batch:getChildrenCount(), 3, "nothing added by the refused calls")
  T.has(T.said(function() batch:addChild(nil) end), "Argument must be non-NULL")
  batch:reorderChild(c, 9)
  T.eq(c:getZOrder(), 9)
  batch:removeChild(b, true)
  T.eq(batch:getChildrenCount(), 2)
  batch:removeChildAtIndex(0, true)
  T.eq(batch:getChildrenCount(), 1)
  local d = system()
  batch:insertChild(d, 0)
  batch:disableParticle(0)
  batch:removeAllChildrenWithCleanup(true)
  T.eq(batch:getChildrenCount(), 0)
  local blend = batch:getBlendFunc()
  blend.src = 1
  batch:setBlendFunc(blend)
  T.eq(batch:getBlendFunc().src, 1)
  batch:setTexture(tex)
  T.eq(addr(batch:getTexture()), addr(tex))

  local other = CCParticleBatchNode:createWithTexture(tex)
  T.eq(addr(other:getTexture()), addr(tex))
  T.eq(CCParticleBatchNode:create(dir .. "/none.png"):getTexture(), nil, "a node without a picture")
  argerr(function() CCParticleBatchNode:create(fire, nil) end, "create")

  local face = batch.__CCTextureProtocol__
  T.eq(tolua.type(face), "CCTextureProtocol")
  local freed = T.freedBox("CCParticleBatchNode")
  T.err(function() return freed.__CCTextureProtocol__ end, "Attempt to call a cpp-removed object(NULL).")
  -- The getter itself, handed a box that holds no node.
  local get = rawget(getmetatable(batch), ".get").__CCTextureProtocol__
  T.err(function() return get(freed) end, "invalid 'self' in accessing variable '__CCTextureProtocol__'")
  T.eq(tolua.type(get(batch)), "CCTextureProtocol")
end)

T.case("each preset's create gives its class, and create is all it adds", function()
  local presets = {"CCParticleFire", "CCParticleFireworks", "CCParticleSun", "CCParticleGalaxy",
                   "CCParticleFlower", "CCParticleMeteor", "CCParticleSpiral", "CCParticleExplosion",
                   "CCParticleSmoke", "CCParticleSnow", "CCParticleRain"}
  for _, name in ipairs(presets) do
    local s = _G[name]:create()
    T.eq(tolua.type(s), name)
    T.eq(s:getTotalParticles() > 0, true, name)
    T.eq(_G[name].createWithTotalParticles, nil, name)
    argerr(function() _G[name]:create(10) end, "create")
  end
end)

T.case("constants", function()
  same({kCCParticleDurationInfinity, kCCParticleStartSizeEqualToEndSize, kCCParticleStartRadiusEqualToEndRadius,
        kParticleStartSizeEqualToEndSize, kParticleDurationInfinity}, {-1, -1, -1, -1, -1})
  same({kCCParticleModeGravity, kCCParticleModeRadius}, {0, 1})
  same({kCCPositionTypeFree, kCCPositionTypeRelative, kCCPositionTypeGrouped, kPositionTypeFree,
        kPositionTypeGrouped}, {0, 1, 2, 0, 2})
  T.eq(kPositionTypeRelative, nil)
end)
