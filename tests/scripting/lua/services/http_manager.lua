local T = KiteTest
-- The HTTP request builder against a local server over a folder: answers
-- as the handler sees them, the write-file mode, a callback replaced while
-- a request is on its way, the URL coding, and the builder's delete.

local root = "www/"
T.writeFile(root .. "five.txt", "hello")
T.writeFile(root .. "f.bin", "12345")
local server = T.httpServer(T.dataDir() .. root)

-- Sends the builder's request and steps frames until `got` holds `count`.
local function sendAndWait(m, got, count)
  m:AsyncHttpRequest()
  T.stepUntil(function() return #got >= count end)
end

local function recorder(got, tag)
  return function(code, text, length, flag) got[#got + 1] = {tag, code, text, length, flag} end
end

T.case("a file and a missing one: code, body, length and flag", function()
  T.noLeaks(function()
    local got = {}
    local m = HttpManager:new()
    m:SetCallBackFunc(recorder(got, "f"))
    m:SetUrl(server.url .. "/five.txt")
    sendAndWait(m, got, 1)
    m:SetUrl(server.url .. "/none.txt")
    sendAndWait(m, got, 2)
    T.eq(got[1][2], 200)
    T.eq(got[1][3], "hello")
    T.eq(got[1][4], 5)
    T.eq(got[1][5], false)
    T.eq(got[2][2], 404)
    T.eq(got[2][5], false)
    m:delete()
  end)
end)

T.case("write-file mode stores the body below the download folder", function()
  T.noLeaks(function()
    local got = {}
    local m = HttpManager()
    m:SetWriteFileMode(true)
    m:SetDownloadPath("downloads/")
    m:SetCallBackFunc(recorder(got, "w"))
    m:SetUrl(server.url .. "/f.bin")
    sendAndWait(m, got, 1)
    T.eq(got[1][2], 200)
    T.eq(got[1][3], "f.bin")
    T.eq(got[1][4], 5)
    T.eq(got[1][5], true)
    local f = io.open(T.dataDir() .. "downloads/f.bin", "rb")
    T.eq(f ~= nil, true, "the written file")
    T.eq(f:read("*a"), "12345")
    f:close()
  end)
end)

T.case("a callback replaced or a builder deleted while a request is on its way loses no answer", function()
  T.noLeaks(function()
    local got = {}
    local m = HttpManager:new_local()
    m:SetUrl(server.url .. "/five.txt")
    m:SetCallBackFunc(recorder(got, "f"))
    m:AsyncHttpRequest()
    m:SetCallBackFunc(recorder(got, "g"))
    m:AsyncHttpRequest()
    -- The builder goes with its callback; the request it sent keeps its own.
    m:delete()
    T.stepUntil(function() return #got >= 2 end)
    -- One transfer thread answers them in the order they were sent.
    T.eq(got[1][1] .. got[2][1], "fg")
    T.eq(got[1][2], 200)
    T.eq(got[2][2], 200)
  end)
end)

T.case("delete empties the box, and the collection after it destroys nothing more", function()
  T.noLeaks(function()
    local m = HttpManager:new()
    m:SetCallBackFunc(function() end)
    T.eq(T.poolInUse("HttpManager"), 1)
    m:delete()
    T.eq(T.poolInUse("HttpManager"), 0)
    T.eq(tolua.isnull(m), true)
    T.raises(function() return m:GetUrl() end, "invalid 'self' in function 'GetUrl'")
    T.raises(function() m:delete() end, "delete")
    m = nil
    T.fullGC()
    -- Collected without a delete: the box's builder goes, and its callback.
    local n = HttpManager:new()
    n:SetCallBackFunc(function() end)
    n = nil
  end)
end)

T.case("settings, URL coding and the shared time-outs", function()
  local m = HttpManager:new()
  T.eq(m:GetParamByKey("x"), nil)
  m:SetParams("x", "1")
  T.eq(m:GetParamByKey("x"), "1")
  T.eq(m:GetUploadFilePath("file"), nil)
  m:SetUploadFilePath("file", "logs/a.txt")
  T.eq(m:GetUploadFilePath("file"), "logs/a.txt")
  T.raises(function() return m:GetUploadFilePath({}) end, "'GetUploadFilePathByKey'")
  T.raises(function() return HttpManager:new(1) end, "'new'")
  T.raises(function() return HttpManager(1) end, "'new'")
  m:SetIsPost(true)
  T.eq(m:GetIsPost(), true)
  m:SetLoadPriority(3)
  T.eq(m:GetLoadPriority(), 3)
  T.eq(HttpManager:UrlEncode("a b&é"), "a+b%26%C3%A9")
  T.eq(HttpManager:UrlDecode("a+b%26%C3%A9"), "a b&é")
  local connect, read = HttpManager:GetConnectTimeOut(), HttpManager:GetReadTimeOut()
  HttpManager:SetConnectTimeOut(7)
  HttpManager:SetReadTimeOut(9)
  T.eq(HttpManager:GetConnectTimeOut(), 7)
  T.eq(HttpManager:GetReadTimeOut(), 9)
  HttpManager:SetConnectTimeOut(connect)
  HttpManager:SetReadTimeOut(read)
  m:delete()
end)
