local T = KiteTest
-- The scripts' network manager on the real host, against a game-server peer
-- on loopback: what a fresh manager does before Start, a second Start, the
-- blocking connects, listeners, a manager deleted while Lua still holds
-- its box, the order in which a connection's events reach the handlers,
-- and that an id the handlers hear gone names no connection they made since.

local calls = {}
local function note(text) calls[#calls + 1] = text end
function OnNetAsyncConnected(ok, request, id) note(("connected %s %d"):format(tostring(ok), request)) netid = id end
function OnNetRecv(msgType) note("recv " .. msgType) end
-- onGone, when a case sets it, answers a disconnect as a game script does.
function OnNetDisconnect(id) note("disconnect") goneId = id if onGone then onGone(id) end end

local function i32(v)
  return string.char(v % 256, math.floor(v / 256) % 256, math.floor(v / 65536) % 256,
                     math.floor(v / 16777216) % 256)
end

-- Frames of the host, each with one Update of the manager, until cond().
local function pump(net, cond)
  T.stepUntil(function() net:Update() return cond() end, 10)
end

-- A few frames in which nothing is expected to arrive.
local function idle(net, frames)
  for _ = 1, frames do
    net:Update()
    T.stepFrames(1)
  end
end

T.case("a manager before its Start calls no handler", function()
  T.noLeaks(function()
    local peer = T.gamePeer()
    local net = CCNetManager:sharedNetManager()
    calls = {}
    T.eq(net:ConnectAsyn("127.0.0.1", peer.port, 2000), 0)
    T.eq(peer:accept(), true)
    idle(net, 20)
    T.eq(#calls, 0)
    net:DeleteMe()
  end)
end)

T.case("after DeleteMe the old box is removed and a new manager starts over", function()
  T.noLeaks(function()
    local peer = T.gamePeer()
    local old = CCNetManager:sharedNetManager()
    old:Start()
    old:DeleteMe()
    T.eq(tolua.isnull(old), true)
    T.err(function() old:Update() end, "Attempt to call a cpp-removed object(NULL).")
    T.err(function() old:Start() end, "Attempt to call a cpp-removed object(NULL).")

    local net = CCNetManager:sharedNetManager()
    T.eq(tolua.isnull(net), false)
    net:Start()
    calls = {}
    -- Request numbers count from 0 for each manager.
    T.eq(net:ConnectAsyn(2130706433, peer.port, 2000), 0)
    T.eq(peer:accept(), true)
    pump(net, function() return #calls == 1 end)
    T.eq(calls[1], "connected true 0")
    -- Messages written by the scripts go through the new manager.
    Protocal.WriteBegin(12)
    Protocal.WriteInt(34)
    Protocal.Send(netid)
    local frames = peer:frames(1)
    T.eq(#frames, 1)
    T.eq(frames[1], i32(12) .. i32(34))

    -- Stop ends the socket thread: nothing more arrives.
    net:Stop()
    peer:send(i32(5))
    idle(net, 10)
    T.eq(#calls, 1)
    net:DeleteMe()
  end)
end)

T.case("a second Start still delivers each frame once", function()
  T.noLeaks(function()
    local peer = T.gamePeer()
    local net = CCNetManager:sharedNetManager()
    net:Start()
    net:Start()
    calls = {}
    net:ConnectAsyn("127.0.0.1", peer.port, 2000)
    T.eq(peer:accept(), true)
    pump(net, function() return #calls == 1 end)
    T.eq(peer:send(i32(9)), true)
    T.eq(peer:send(i32(10)), true)
    pump(net, function() return #calls == 3 end)
    idle(net, 5)
    T.eq(table.concat(calls, "; "), "connected true 0; recv 9; recv 10")

    peer:close()
    pump(net, function() return #calls == 4 end)
    T.eq(calls[4], "disconnect")
    net:DeleteMe()
  end)
end)

T.case("a connection's handlers hear its connect first, whatever its peer does at once", function()
  -- The peer has done all it does, and the events all wait in the network,
  -- before the first Update: the order the handlers see is the network's.
  local cases = {
    {"closes at once", function(peer) peer:close() end, "connected true 0; disconnect"},
    {"sends a bad first frame", function(peer) peer:sendRaw(i32(2147483647) .. "more") end,
     "connected true 0; disconnect"},
    {"sends a message and closes", function(peer) peer:send(i32(7)) peer:close() end,
     "connected true 0; recv 7; disconnect"},
  }
  for _, c in ipairs(cases) do
    T.noLeaks(function()
      local peer = T.gamePeer()
      local net = CCNetManager:sharedNetManager()
      net:Start()
      calls, netid, goneId = {}, nil, nil
      T.eq(net:ConnectAsyn("127.0.0.1", peer.port, 2000), 0, c[1])
      T.eq(peer:accept(), true, c[1])
      c[2](peer)
      local count = select(2, c[3]:gsub(";", "")) + 1
      T.stepUntil(function() return T.netWaiting() >= count end, 10)
      pump(net, function() return #calls >= count end)
      -- Gone before the checks, so that a failing case leaves the next
      -- one a fresh manager.
      net:DeleteMe()
      T.eq(table.concat(calls, "; "), c[3], c[1])
      T.eq(goneId, netid, c[1] .. ": the connection that went is the one that came")
    end)
  end
end)

T.case("a connection made while a closed one's disconnect waits keeps an id of its own", function()
  -- The peer closes the first connection, and its disconnect waits in the
  -- network while the scripts connect again; the Update after that tells
  -- of the close. The handler forgets the connection the id names and
  -- closes it, as a game does: the new one must not be taken for it.
  T.noLeaks(function()
    local peer = T.gamePeer()
    local net = CCNetManager:sharedNetManager()
    net:Start()
    calls, goneId = {}, nil
    local old = net:Connect(2130706433, peer.port)
    T.eq(peer:accept(), true)
    peer:close()
    T.stepUntil(function() return T.netWaiting() >= 1 end, 10)
    local current = net:Connect(2130706433, peer.port)
    local accepted = peer:accept()
    onGone = function(id)
      if id == current then current = nil end
      net:Disconnect(id)
    end
    local pumped, err = pcall(pump, net, function() return #calls >= 1 end)
    onGone = nil
    local sent = pumped and current ~= nil and net:Send(current, "still here", 10)
    local frames = sent and peer:frames(1) or {}
    net:DeleteMe()
    T.eq(pumped, true, tostring(err))
    T.eq(accepted, true)
    T.eq(goneId, old, "the disconnect is the closed connection's")
    T.eq(current ~= nil, true, "the new connection is still the script's")
    T.eq(frames[1], "still here")
  end)
end)

T.case("blocking connects, listeners and peer names", function()
  T.noLeaks(function()
    local peer = T.gamePeer()
    local net = CCNetManager:sharedNetManager()
    net:Start()
    -- A number reaches the host form as its decimal text.
    local id = net:Connect(2130706433, peer.port)
    T.eq(id ~= 4294967295, true, "connected")
    T.eq(peer:accept(), true)
    T.eq(net:GetPeerName(id), "127.0.0.1")
    T.eq(net:Send(id, "hey", 3), true)
    T.eq(peer:frames(1)[1], "hey")

    local listener = net:Listen(0, 4)
    T.eq(listener ~= 4294967295, true, "listening")
    local cases = {
      {"Send to a listener", net:Send(listener, "abc", 3), false},
      {"GetPeerName of a listener", net:GetPeerName(listener), nil},
      {"GetPeerName of an unknown id", net:GetPeerName(listener + 1000), nil},
    }
    for _, c in ipairs(cases) do T.eq(c[2], c[3], c[1]) end
    net:Disconnect(listener)
    net:Disconnect(id)
    net:DeleteMe()
  end)
end)

T.case("an asynchronous connect needs its time-out in both forms", function()
  local net = CCNetManager:sharedNetManager()
  T.argerr(function() net:ConnectAsyn("127.0.0.1", 1) end, "ConnectAsyn", 4, "[no object]", "number")
  T.argerr(function() net:ConnectAsyn(2130706433, 1) end, "ConnectAsyn", 4, "[no object]", "number")
  net:DeleteMe()
end)
