local T = KiteTest
-- Singletons a script makes and frees over and over: the handler each one
-- held goes with it, so a hundred cycles leave no closure behind. And the
-- upload-path getter's errors name the engine operation it calls.

local cycles = {
  {"LocationService", function(fn)
    LocationService:Instance():registerScriptHandler(fn)
    LocationService:Free()
  end},
  {"ImagePicker", function(fn)
    ImagePicker:Instance():OpenCamera(fn)
    ImagePicker:Free()
  end},
  {"ImagePicker, photo library", function(fn)
    ImagePicker:Instance():OpenPhotoLibrary(fn)
    ImagePicker:Free()
  end},
}

for _, c in ipairs(cycles) do
  T.case(c[1] .. ": Instance, a handler and Free, 100 times", function()
    T.noLeaks(function()
      for i = 1, 100 do c[2](function() return i end) end
    end)
  end)
end

T.case("GetUploadFilePath's errors name GetUploadFilePathByKey", function()
  T.selferr(function() return HttpManager.GetUploadFilePath(nil, "k") end, "GetUploadFilePathByKey")
  local manager = HttpManager:new_local()
  T.argerr(function() return manager:GetUploadFilePath({}) end, "GetUploadFilePathByKey", 2, "table", "string")
  manager:SetUploadFilePath("k", "a.txt")
  T.eq(manager:GetUploadFilePath("k"), "a.txt")
end)
