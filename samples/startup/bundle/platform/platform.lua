-- The channel settings of the start-up sample. Its update, login and
-- statistics server is kite_testserver on KITE_TEST_PORT (tools/run_sample
-- and the e2e tests start it); the channel platform logs in (login_mode 1)
-- through the host's stand-in kit. KITE_TEST_FORCE_MODE set to 1 makes an
-- application below the server's minimum version show the update prompt.
local port = os.getenv("KITE_TEST_PORT")
local base = port and ("http://127.0.0.1:" .. port) or ""
PlatformTable = {
  common = {
    no_film = 1,
    login_mode = 1,
    loading_mode = 0,
    diff_list_version = 2,
    close_vesion_force_mode = tonumber(os.getenv("KITE_TEST_FORCE_MODE") or "0") or 0,
    -- The downloads are a few KiB: never ask about Wi-Fi, whatever the host has.
    wifi_tips_open = 0,
    ditch_name = "test",
    ticket_url_root = "ticket",
    ios_sdk_version = "1.0",
    config_url = base .. "/cgi/mobile_config.php",
    plat_url_device_static = base .. "/device_static.php",
    show_splash_time = 0,
  },
}
