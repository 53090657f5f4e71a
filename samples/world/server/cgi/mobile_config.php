-- The update configuration the world sample's server answers: every address
-- names the server itself (kite_testserver puts its port in place of @PORT@
-- and its game server's in place of @GAME_PORT@). The game finds its game
-- server here, as a game finds the servers of its region.
local base = "http://127.0.0.1:@PORT@"
MobileTable = {
  res_root = base .. "/res",
  error_url = base .. "/error.php",
  update_cgi_url = base .. "/cgi/update.php",
  diff_cgi = base .. "/diff",
  plat_url = base .. "/login",
  ios_update_url = base .. "/download.html",
  ios_is_violence = 0,
  ios_is_tip = 0,
  game_server = "127.0.0.1:@GAME_PORT@",
}
