-- The application's answers follow the host's device and language
-- (run with --lang ko --device ipad).
local T = KiteTest

T.case("a Korean tablet", function()
  local app = CCApplication:sharedApplication()
  T.eq(app:getCurrentLanguage(), 7)
  T.eq(app:getTargetPlatform(), kTargetIpad)
end)
