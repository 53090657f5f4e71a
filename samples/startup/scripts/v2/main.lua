-- Version 2 of the sample's game, as the update server hands it out. It
-- shows its one picture at the window's centre, talks to the game server
-- and notes each step on a line of the file named by KITE_TEST_JOURNAL:
--   main v2                       this file ran (again on every reconnection)
--   Start <user> <ticket> <now>   the login is over and the game begins
--   connected <ok> <handle> <id>  the game server's connection
--   net <type> <n> <text>         a message from the game server
--   hero shown <update>           the picture has its texture
--   Update <n> <now> <dt>         every frame
--   reconnect <auto>              a reconnection asked for
--   disconnect <id>, Deactive, BeforeActive, BackLogin, Stop
-- The run's environment steers it: KITE_TEST_GAME_PORT (the game server on
-- 127.0.0.1), KITE_TEST_EXIT_AT (ExitGame at that Update, once the picture
-- has been drawn for 10 frames) and KITE_TEST_RECONNECT ("60:1,300:0": a
-- reconnection at Update 60 that logs in again by itself, one at 300 that
-- logs the account out first).

-- All state lives in one global table: a reconnection runs this file again,
-- and the game goes on where it was.
E2E = E2E or { updates = 0, heroFrames = 0, reconnects = {} }
local state = E2E

local function journal(line)
  local path = os.getenv("KITE_TEST_JOURNAL")
  if not path then return end
  local f = io.open(path, "a")
  if f then
    f:write(line, "\n")
    f:close()
  end
end

local exitAt = tonumber(os.getenv("KITE_TEST_EXIT_AT") or "")
for at, auto in string.gmatch(os.getenv("KITE_TEST_RECONNECT") or "", "(%d+):(%d)") do
  state.reconnects[tonumber(at)] = auto == "1"
end

journal("main v2")

function Start()
  journal(string.format("Start %s %s %g", tostring(LoginHelp.plat_user_name), tostring(LoginHelp.ticket),
                        Status.NowTime))
  local scene = CCScene:create()
  state.hero = CCSprite:create("res/e2e/hero.csprite")
  -- The engine's two-dimensional view puts the origin at the window's centre.
  state.hero:setPosition(0, 0)
  scene:addChild(state.hero)
  CCDirector:sharedDirector():replaceScene(scene)

  local port = tonumber(os.getenv("KITE_TEST_GAME_PORT") or "")
  state.net = CCNetManager:sharedNetManager()
  state.net:Start()
  if port then state.net:ConnectAsyn("127.0.0.1", port, 3000) end
end

function Update(now, dt)
  state.net:Update()
  state.updates = state.updates + 1
  local n = state.updates
  journal(string.format("Update %d %.3f %.3f", n, now, dt))
  if state.heroFrames == 0 and state.hero:getTexture() then journal("hero shown " .. n) end
  if state.hero:getTexture() then state.heroFrames = state.heroFrames + 1 end
  local auto = state.reconnects[n]
  if auto ~= nil then
    journal("reconnect " .. (auto and 1 or 0))
    ReconnectPlatfrom(auto)
  end
  if exitAt and n >= exitAt and state.heroFrames >= 10 and not state.exiting then
    state.exiting = true
    ExitGame()
  end
end

-- Message 8 answers message 7 with its number plus one.
local function answer(number)
  Protocal.WriteBegin(8)
  Protocal.WriteInt(number + 1)
  Protocal.Send(state.netid)
end

function OnNetAsyncConnected(ok, handle, netid)
  journal(string.format("connected %s %d %d", tostring(ok), handle, netid))
  state.netid = netid
  for _, number in ipairs(state.owed or {}) do answer(number) end
  state.owed = nil
end

-- One Update hands over the messages received before the connect results,
-- so a server that speaks first may be heard before its connection's id is
-- known: the answer then waits for it.
function OnNetRecv(msgType)
  local number, text = Protocal.ReadFmt("is32")
  journal(string.format("net %d %d %s", msgType, number, text))
  if state.netid then
    answer(number)
  else
    state.owed = state.owed or {}
    table.insert(state.owed, number)
  end
end

function OnNetDisconnect(netid)
  journal("disconnect " .. netid)
end

function Deactive() journal("Deactive") end
function BeforeActive() journal("BeforeActive") end
function BackLogin() journal("BackLogin") end
function Stop() journal("Stop") end
