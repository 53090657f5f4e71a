-- The SystemExtension globals: UTF-8 cuts and counts, the clock, the
-- quality level's switches, and the application's requests.
local T = KiteTest

local function has(text, part)
  T.eq(text:find(part, 1, true) ~= nil, true, part .. " in: " .. text)
end

T.case("get_sub_utf_str and cc_utf8_strlen", function()
  local two = "\226\130\172\226\130\172"  -- two three-byte characters
  local cases = {
    {"abc", 10, 2, "ab"},
    {two, 4, 10, two},
    {two, 3, 10, "\226\130\172"},
    {"abc", -1, 10, ""},
    {"abc", 10, -1, ""},
    {nil, 10, 10, ""},
    {123, 10, 2, "12"},
    -- Lead bytes that start no sequence are one byte each; the walk ends.
    {"a\128b\255c", 10, 10, "a\128b\255c"},
  }
  for _, c in ipairs(cases) do
    T.eq(get_sub_utf_str(c[1], c[2], c[3]), c[4], string.format("%q %d %d", tostring(c[1]), c[2], c[3]))
  end
  for _, c in ipairs({{-1, 3}, {3, 3}, {10, 2}}) do
    T.eq(cc_utf8_strlen("abc", c[1]), c[2], tostring(c[1]))
  end
  T.eq(cc_utf8_strlen(nil, -1), 0)
  -- A result past the scripts' text buffer is cut at its last whole character.
  local long = string.rep("\226\130\172", 1000)
  local cut = get_sub_utf_str(long, 5000, 5000)
  T.eq(#cut, 2046)
  T.eq(cut, string.rep("\226\130\172", 682))
  T.eq(#get_sub_utf_str(string.rep("a", 3000), 5000, 5000), 2047)
  local ok, message = pcall(get_sub_utf_str, "abc", 1)
  T.eq(ok, false)
  has(T.strip(message), "error in function 'get_sub_utf_str'")
end)

T.case("curTimeSecond counts whole seconds of the engine's clock", function()
  local t = CCTime:curTimeSecond()
  T.eq(t, math.floor(t))
  T.stepFrames(5, 0.5)
  T.eq(CCTime:curTimeSecond() - t, 2)
end)

-- The level the frames feed, steered from a script: slow frames (15 a
-- second) in steps, each row the level after its step.
T.case("the quality level follows the frames and its switches", function()
  local function slow(seconds) T.stepFrames(seconds * 15, 1 / 15) end
  local steps = {
    {"stopped: slow frames change nothing", function() StopSCLevel(); slow(12) end, SC_HIGH},
    {"resumed: the history refilled with 60 keeps it", function() ResumeSCLevel(); slow(3) end, SC_HIGH},
    {"the slow seconds pull it down", function() slow(9) end, SC_LOW},
    {"reset", function() ResetSCLevel() end, SC_HIGH},
    {"ignored for 15 s", function() IgnoreSCLevelFTS(); slow(12) end, SC_HIGH},
    {"no longer ignored", function() slow(4) end, SC_VERY_LOW},
  }
  for _, step in ipairs(steps) do
    step[2]()
    T.eq(GetClientSCLevel(), step[3], step[1])
  end
  ResetSCLevel()
end)

T.case("the quality level's switches and the application's requests", function()
  T.eq(GetClientSCLevel(), SC_HIGH)
  StopSCLevel(); ResumeSCLevel(); ResetSCLevel(); IgnoreSCLevelFTS()
  T.eq(GetClientSCLevel(), SC_HIGH)
  local ok = pcall(GetClientSCLevel, 1)
  T.eq(ok, false)
  T.eq(pcall(ReconnectPlatfrom), false, "the flag must be written")
  -- The runner's plain application takes the requests and does nothing;
  -- the client's acts at its next frame (the application's own tests).
  ReconnectPlatfrom(nil)
  ExitGame()
  SendLuaCmd("p")
  T.eq(pcall(ExitGame, 1), false)
end)
