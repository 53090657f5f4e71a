-- The update configuration the loopback server answers: the addresses point
-- back at the same server (kite_testserver puts its port in place of @PORT@), and
-- the version list it serves matches the local one, so the flow ends in the
-- delayed finish.
local base = "http://127.0.0.1:@PORT@"
MobileTable = {
  res_root = base .. "/res",
  error_url = base .. "/error.php",
  update_cgi_url = base .. "/cgi/update.php",
  diff_cgi = base .. "/diff",
  plat_url = base .. "/login",
  ios_update_url = "",
  ios_is_violence = 0,
  ios_is_tip = 0,
}
