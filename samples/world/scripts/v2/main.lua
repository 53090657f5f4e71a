-- The world sample: a small game run wholly from scripts. The update server
-- hands this version out; the login leads to Start, which opens the world.
-- From there the player walks the hero about the map by touching it, opens
-- the bag, chats with the game server and walks into the town and back.
--
--   main.lua   the game's entry points and the log lines a run is read by
--   world.lua  the world scene: map, hero, camera, effects, zones
--   town.lua   the town scene: a tile map before a parallax sky
--   ui.lua     the interface over the world, built from res/ui/hud.layout
--
-- Each step the game takes leaves one line in the client log, prefixed
-- "world:", that the sample's runner sums up.
Game = Game or {}
local game = Game

function game.say(text)
  CCLuaLog(LL_INFO, "world: " .. text)
end

local World = require("world")
local Town = require("town")

game.say("main v2")

-- Scenes come and go through here: a fade through black of half a second.
function game.show(scene, instantly)
  local director = CCDirector:sharedDirector()
  if instantly then
    director:replaceScene(scene.node)
  else
    director:replaceScene(CCTransitionFade:create(0.5, scene.node, ccc3(0, 0, 0)))
  end
  game.scene = scene
  game.scenesShown = (game.scenesShown or 0) + 1
  game.say(string.format("scene %s (%d)", scene.name, game.scenesShown))
end

function game.toTown()
  game.town = game.town or Town.new(game)
  game.show(game.town)
end

function game.toWorld()
  game.show(game.world)
end

-- The game server's address, "HOST:PORT", comes with the update server's
-- configuration reply (MobileTable.game_server), as a game learns where the
-- servers of its region are.
function game.serverAddress()
  local address = type(MobileTable) == "table" and MobileTable.game_server
  local host, port = tostring(address or ""):match("^([^:]+):(%d+)$")
  return host, tonumber(port)
end

-- A connection lost or refused is tried again after this many frames (two
-- seconds), for as long as the game runs.
game.RETRY_FRAMES = 120

function game.connect()
  local host, port = game.serverAddress()
  if not host then
    game.say("no game server in the configuration")
    return
  end
  game.net:ConnectAsyn(host, port, 3000)
end

function Start()
  -- A start after a stop reconnects on a drop again.
  game.stopping = nil
  game.say(string.format("login %s", tostring(LoginHelp.plat_user_name)))
  game.world = World.new(game)
  game.show(game.world, true)

  game.net = CCNetManager:sharedNetManager()
  game.net:Start()
  game.connect()
end

-- The game moves by a fixed step a frame, as a game that must play the same
-- on every machine does; the engine's frames come at the display's 60 Hz.
game.STEP = 1 / 60

function Update(now, dt)
  if game.net then game.net:Update() end
  if game.retryIn then
    game.retryIn = game.retryIn - 1
    if game.retryIn <= 0 then
      game.retryIn = nil
      game.connect()
    end
  end
  if game.scene and game.scene.update then game.scene:update(game.STEP) end
end

-- Chat lines travel as message 21: the text in a field of 64 bytes. The
-- game server sends each line back (a one-player channel), and that answer
-- is what says the line arrived: a connection may be accepted and dropped
-- at once (a server restarting), and a line sent on it is lost. So every
-- line said waits here, in order, until it has come back: those said while
-- the connection is down go out when one comes up, and those sent on a
-- connection that drops before their answer go out again on the next.
game.CHAT = 21
game.CHAT_WIDTH = 64
-- Lines waiting, the newest of them: sent or not, none has come back yet.
game.UNSENT_MAX = 16
game.unsent = {}
-- How many of the first waiting lines went out on the connection now up.
game.sentCount = 0

local function send(text)
  Protocal.WriteBegin(game.CHAT)
  Protocal.WriteString(text, game.CHAT_WIDTH)
  Protocal.Send(game.netid)
  game.sentCount = game.sentCount + 1
  game.say("chat out " .. text)
end

function game.sendChat(text)
  -- Kept as it will come back: what fits the field, up to a zero byte.
  text = text:sub(1, game.CHAT_WIDTH):match("^[^%z]*")
  if #game.unsent >= game.UNSENT_MAX then
    game.say("chat dropped, too many waiting: " .. table.remove(game.unsent, 1))
    if game.sentCount > 0 then game.sentCount = game.sentCount - 1 end
  end
  table.insert(game.unsent, text)
  if not game.netid then
    game.say("chat waits for the connection: " .. text)
    return true
  end
  send(text)
  return true
end

-- A line back from the server leaves the waiting ones: the first sent line
-- with its text (an answer to a line dropped meanwhile finds none).
local function arrived(text)
  for i = 1, game.sentCount do
    if game.unsent[i] == text then
      table.remove(game.unsent, i)
      game.sentCount = game.sentCount - 1
      return
    end
  end
end

function OnNetAsyncConnected(ok, handle, netid)
  game.say(string.format("connected %s", tostring(ok)))
  if not ok then
    game.retryIn = game.RETRY_FRAMES
    return
  end
  game.netid = netid
  game.sentCount = 0
  for _, text in ipairs(game.unsent) do send(text) end
end

function OnNetRecv(msgType)
  if msgType == game.CHAT then
    local text = Protocal.ReadString(game.CHAT_WIDTH)
    game.say("chat back " .. tostring(text))
    arrived(text)
    if game.world then game.world.ui:showChat(text) end
  end
end

function OnNetDisconnect(netid)
  game.say("disconnected")
  game.netid = nil
  -- What went out on it and did not come back waits for the next one.
  for i = 1, game.sentCount do game.say("chat waits for the connection: " .. game.unsent[i]) end
  game.sentCount = 0
  -- As a game does when its server drops it: connect again.
  if game.net and not game.stopping then game.retryIn = game.RETRY_FRAMES end
end

function Deactive() end
function BeforeActive() end
function BackLogin() end
function Stop()
  game.say("stop")
  game.stopping = true
  game.retryIn = nil
  if game.town then game.town:close() end
  if game.world then game.world:close() end
  game.town, game.world, game.scene = nil, nil, nil
end
