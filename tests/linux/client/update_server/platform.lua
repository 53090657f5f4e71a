-- The channel settings of the update bundle: the update server is
-- kite_testserver on KITE_TEST_PORT serving <build>/fixtures/update-server;
-- the film is off unless KITE_TEST_NO_FILM is 0.
local port = os.getenv("KITE_TEST_PORT")
local base = port and ("http://127.0.0.1:" .. port) or ""
PlatformTable = {
  common = {
    no_film = tonumber(os.getenv("KITE_TEST_NO_FILM") or "1") or 1,
    ditch_name = "test",
    config_url = base .. "/cgi/mobile_config.php",
    plat_url_device_static = base .. "/device_static.php",
    ios_sdk_version = "1.0",
    diff_list_version = 2,
    wifi_tips_open = 1,
    login_mode = 0,
    show_splash_time = 0,
    ticket_url_root = "ticket",
  },
}
