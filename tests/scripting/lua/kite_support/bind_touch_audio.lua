-- A touch object a script holds, and the audio facade on OpenAL Soft's null
-- output: locations as fresh points, the one facade box, volumes, effect
-- ids, the optional flags and nil file names.
local T = KiteTest
local director = CCDirector:sharedDirector()
T.stepFrames(1)

T.case("setTouchInfo keeps the location before as the previous one", function()
  local touch = T.makeTouch()
  touch:setTouchInfo(5, 10, 20)
  touch:setTouchInfo(5, 15, 20)
  T.eq(touch:getID(), 5)
  local view, before = touch:getLocationInView(), touch:getPreviousLocationInView()
  T.eq(view.x, 15)
  T.eq(view.y, 20)
  T.eq(before.x, 10)
  T.eq(before.y, 20)
  -- The engine's locations are the director's conversion of the view's.
  local now, prev = touch:getLocation(), touch:getPreviousLocation()
  local gl = director:convertToGL(ccp(15, 20))
  T.near(now.x, gl.x, 1e-4)
  T.near(now.y, gl.y, 1e-4)
  local delta = touch:getDelta()
  T.near(delta.x, now.x - prev.x, 1e-4)
  T.near(delta.y, now.y - prev.y, 1e-4)
  T.near(delta.x, 5, 1e-4, "the x step")
  -- Ids are signed.
  touch:setTouchInfo(-2, 0, 0)
  T.eq(touch:getID(), -2)
end)

T.case("every location is a new point the script owns", function()
  local touch = T.makeTouch()
  touch:retain()
  touch:setTouchInfo(1, 3, 4)
  local a, b = touch:getLocation(), touch:getLocation()
  T.eq(rawequal(a, b), false)
  T.eq(a.x, b.x)
  T.eq(a.y, b.y)
  a.x = 1000
  T.eq(touch:getLocation().x, b.x, "changing a copy changes no touch")
  local getters = {"getLocation", "getPreviousLocation", "getDelta", "getLocationInView",
                   "getPreviousLocationInView"}
  T.noLeaks(function()
    for _, name in ipairs(getters) do
      T.eq(tolua.type(touch[name](touch)), "CCPoint", name)
    end
  end)
  touch:release()
end)

T.case("the location getters check self as a const touch; the others want the class", function()
  local touch = T.makeTouch()
  for _, name in ipairs({"getLocation", "getPreviousLocation", "getDelta", "getLocationInView",
                         "getPreviousLocationInView"}) do
    T.argerr(function() return CCTouch[name](CCNode:create()) end, name, 1, "CCNode", "const CCTouch")
  end
  for _, name in ipairs({"getID", "setTouchInfo"}) do
    T.argerr(function() return CCTouch[name](T.fakeBox("const CCTouch"), 1, 2, 3) end, name, 1,
             "const CCTouch", "CCTouch")
  end
  T.argerr(function() touch:setTouchInfo(1, 2) end, "setTouchInfo", 4, "[no object]", "number")
  T.selferr(function() return CCTouch.getLocation(nil) end, "getLocation")
end)

-- A short tone as a 16-bit mono WAV file in the data folder.
local function writeTone(name, seconds)
  local rate, frames = 22050, math.floor(22050 * seconds)
  local function u32(v) return string.char(v % 256, math.floor(v / 256) % 256,
                                           math.floor(v / 65536) % 256, math.floor(v / 16777216) % 256) end
  local function u16(v) return string.char(v % 256, math.floor(v / 256) % 256) end
  local samples = {}
  for i = 0, frames - 1 do
    local s = math.floor(8000 * math.sin(2 * math.pi * 440 * i / rate))
    if s < 0 then s = s + 65536 end
    samples[#samples + 1] = u16(s)
  end
  local data = table.concat(samples)
  T.writeFile(name, "RIFF" .. u32(36 + #data) .. "WAVE" .. "fmt " .. u32(16) .. u16(1) .. u16(1) ..
              u32(rate) .. u32(rate * 2) .. u16(2) .. u16(16) .. "data" .. u32(#data) .. data)
  return T.dataDir() .. "/" .. name
end

local audio = SimpleAudioEngine:sharedEngine()

T.case("sharedEngine is one plain box; a volume set through one reads through the other", function()
  local again = SimpleAudioEngine:sharedEngine()
  T.eq(rawequal(audio, again), true)
  T.eq(tolua.type(audio), "SimpleAudioEngine")
  local objects, values = T.objectCount(), T.ownedTotal()
  SimpleAudioEngine:sharedEngine()
  T.eq(T.objectCount(), objects, "not in the object registry")
  T.eq(T.ownedTotal(), values, "not the script's to collect")
  audio:setEffectsVolume(0.25)
  T.eq(again:getEffectsVolume(), 0.25)
  again:setBackgroundMusicVolume(0.5)
  T.eq(audio:getBackgroundMusicVolume(), 0.5)
  -- Floats: what reads back is the single-precision value.
  audio:setEffectsVolume(0.1)
  T.near(audio:getEffectsVolume(), 0.1, 1e-7)
  T.eq(audio:getEffectsVolume() ~= 0.1, true)
  audio:setEffectsVolume(1)
  audio:setBackgroundMusicVolume(1)
  -- The collector leaves the facade alone.
  again = nil
  T.fullGC()
  audio:setEffectsVolume(1)
  T.eq(SimpleAudioEngine:sharedEngine():getEffectsVolume(), 1)
  T.argerr(function() return SimpleAudioEngine.sharedEngine(audio) end, "sharedEngine", 1,
           "SimpleAudioEngine", "SimpleAudioEngine")
  T.selferr(function() return SimpleAudioEngine.getEffectsVolume(nil) end, "getEffectsVolume")
end)

T.case("effects: ids both ways unsigned, a missing file muted", function()
  T.eq(audio:playEffect(T.dataDir() .. "/missing.wav"), 267312043)
  local hit = writeTone("hit.wav", 0.2)
  local id = audio:playEffect(hit, true)
  T.eq(type(id), "number")
  T.eq(id < 267312043, true, "a real source")
  T.eq(id >= 0 and id == math.floor(id), true)
  -- A negative id saturates at 0, which names no source: nothing stops,
  -- nothing breaks.
  audio:stopEffect(-1)
  audio:stopEffect(id)
  audio:pauseAllEffects()
  audio:resumeAllEffects()
  audio:stopAllEffects()
  audio:preloadEffect(hit)
  audio:unloadEffect(hit)
  -- The loop flag: absent, nil or a boolean; anything else is refused.
  T.eq(audio:playEffect(hit, nil) < 267312043, true)
  T.eq(audio:playEffect(hit, false) < 267312043, true)
  T.argerr(function() return audio:playEffect(hit, 1) end, "playEffect", 3, "number", "boolean")
  T.argerr(function() return audio:playEffect() end, "playEffect", 2, "[no object]", "string")
  T.argerr(function() return audio:stopEffect("x") end, "stopEffect", 2, "string", "number")
  audio:stopAllEffects()
end)

T.case("background music: play, once or looping, and stop", function()
  local theme = writeTone("theme.wav", 0.5)
  audio:preloadBackgroundMusic(theme)
  audio:playBackgroundMusic(theme)
  T.eq(audio:isBackgroundMusicPlaying(), true)
  audio:stopBackgroundMusic()
  T.eq(audio:isBackgroundMusicPlaying(), false)
  audio:playBackgroundMusic(theme, true)
  T.eq(audio:isBackgroundMusicPlaying(), true)
  audio:pauseBackgroundMusic()
  T.eq(audio:isBackgroundMusicPlaying(), false)
  audio:resumeBackgroundMusic()
  T.eq(audio:isBackgroundMusicPlaying(), true)
  audio:rewindBackgroundMusic()
  T.eq(type(audio:willPlayBackgroundMusic()), "boolean")
  audio:stopBackgroundMusic(nil)
  T.eq(audio:isBackgroundMusicPlaying(), false)
  audio:playBackgroundMusic(theme, nil)
  audio:stopBackgroundMusic(true)
  T.eq(audio:isBackgroundMusicPlaying(), false)
  T.argerr(function() audio:stopBackgroundMusic("yes") end, "stopBackgroundMusic", 2, "string", "boolean")
  T.argerr(function() audio:playBackgroundMusic(theme, true, 1) end, "playBackgroundMusic", 4, "number",
           "[no object]")
end)

T.case("a nil file name is the empty name to the facade", function()
  T.eq(audio:playEffect(nil), 267312043)
  audio:preloadEffect(nil)
  audio:unloadEffect(nil)
  audio:preloadBackgroundMusic(nil)
  audio:playBackgroundMusic(nil, true)
  T.eq(audio:isBackgroundMusicPlaying(), false)
end)
