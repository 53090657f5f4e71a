local T = KiteTest
-- The photo picker's resize and the voice recorder from scripts: JPEGs
-- made smaller within a box, a recording of the microphone's sound saved
-- as AMR in the caches folder, and Free with a box still held.

T.case("a JPEG is resized within the box, keeping its shape", function()
  T.writeJpeg("big.jpg", 1024, 768)
  local cases = {
    {"256 x 256", 256, 256, 256, 192},
    {"a box taller than wide", 100, 400, 100, 75},
    {"a box larger than the picture", 2048, 2048, 1024, 768},
  }
  for i, c in ipairs(cases) do
    local out = "small/" .. i .. ".jpg"
    T.eq(ImagePicker:ResizeJpegImage(CCString:create("big.jpg"), CCString:create(out), c[2], c[3], 80), true, c[1])
    local w, h = T.pictureSize(out)
    T.eq(w .. "x" .. h, c[4] .. "x" .. c[5], c[1])
  end
  T.eq(ImagePicker:ResizeJpegImage(CCString:create("none.jpg"), CCString:create("x.jpg"), 10, 10, 80), false)
  T.eq(ImagePicker:ResizeJpegImage(nil, CCString:create("x.jpg"), 10, 10, 80), false)
  T.argerr(function() ImagePicker:ResizeJpegImage("big.jpg", CCString:create("x.jpg"), 10, 10, 80) end,
           "ResizeJpegImage", 2, "string", "CCString")
end)

-- One second of a 440 Hz tone, 16-bit mono PCM at 8,000 Hz.
local function tone()
  local parts = {}
  for i = 0, 7999 do
    local v = math.floor(8000 * math.sin(2 * math.pi * 440 * i / 8000))
    if v < 0 then v = v + 65536 end
    parts[#parts + 1] = string.char(v % 256, math.floor(v / 256))
  end
  return table.concat(parts)
end

T.case("a recording reaches its handler as an AMR file", function()
  T.writeFile("tone.pcm", tone())
  T.eq(T.useMic("tone.pcm"), true)
  T.noLeaks(function()
    local rec = SoundRecorder:Instance()
    T.eq(SoundRecorder:Instance(), rec)
    T.eq(rec:GetCurSoundLevel(), 0)
    local done
    T.eq(rec:StartRecord(function(ok, name, seconds) done = {ok, name, seconds} end), false)
    T.stepFrames(30)
    T.eq(rec:StopRecord(), true)
    T.stepUntil(function() return done ~= nil end, 10)
    T.eq(done[1], true)
    T.eq(type(done[2]), "string")
    T.eq(type(done[3]), "number")
    local f = io.open(T.cachesDir() .. "record/" .. done[2], "rb")
    T.eq(f ~= nil, true, "the recording " .. tostring(done[2]))
    T.eq(f:read(6), "#!AMR\n")
    f:close()
    rec:RemoveRecord(done[2])
    T.eq(io.open(T.cachesDir() .. "record/" .. done[2], "rb"), nil, "removed")
    SoundRecorder:Free()
  end)
end)

T.case("Free clears the boxes scripts hold", function()
  for _, class in ipairs({ImagePicker, SoundRecorder}) do
    local old = class:Instance()
    class:Free()
    T.eq(tolua.isnull(old), true)
    T.err(function() return old.Free end, "Attempt to call a cpp-removed object(NULL).")
    class:Free()
    T.eq(tolua.isnull(class:Instance()), false)
  end
  T.eq(type(ImagePicker:Instance():OpenCamera(function() end)), "boolean")
  SoundRecorder:Instance():PlayRecord("../outside")
  SoundRecorder:Instance():RemoveRecord("a/b")
end)
