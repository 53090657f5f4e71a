-- The test game: every callback the application makes appends one line to
-- the file named by KITE_TEST_JOURNAL; Update asks for the exit at the
-- count in KITE_TEST_EXIT_AT.
local journalPath = os.getenv("KITE_TEST_JOURNAL")
local exitAt = tonumber(os.getenv("KITE_TEST_EXIT_AT") or "")
local updates = 0

local function journal(line)
  if not journalPath then return end
  local f = io.open(journalPath, "a")
  if f then
    f:write(line, "\n")
    f:close()
  end
end

function Start() journal(string.format("Start %g %g", Status.NowTime, Status.ElapseTime)) end

function Update(now, elapsed)
  updates = updates + 1
  journal(string.format("Update %d %.3f %.3f", updates, now, elapsed))
  if exitAt and updates == exitAt then ExitGame() end
end

function Deactive() journal("Deactive") end
function BeforeActive() journal("BeforeActive") end
function Stop() journal("Stop") end
function BackLogin() journal("BackLogin") end
