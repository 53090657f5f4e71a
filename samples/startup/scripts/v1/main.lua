-- Version 1 of the sample's game, as the bundle ships it. The update
-- replaces it with version 2 before any script runs, so a journal that
-- names this version shows an update that did not happen.
local path = os.getenv("KITE_TEST_JOURNAL")
if path then
  local f = io.open(path, "a")
  if f then
    f:write("main v1\n")
    f:close()
  end
end

function Start() end
function Update() end
