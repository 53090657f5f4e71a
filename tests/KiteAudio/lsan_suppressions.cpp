// libsndfile 1.2.0 leaks the Vorbis header state (about 6 KB) when it fails
// to open a truncated Ogg Vorbis file. The leak is inside the library, after
// sf_open has returned failure, so nothing on our side can free it; the
// damaged-file tests would otherwise fail on it.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }
