// Texts the loading screen and the opening film read from the configuration
// scripts (ConfigTable.LoadingModule, AlertCnLanguage) into buffers of a
// fixed capacity. A text that does not fit is cut at the last whole UTF-8
// character that does, with a log line; a missing key, a value that is no
// text or a missing script engine give the empty text (the variable reader
// logs its own line). Main thread only.
#pragma once

#include <cstddef>
#include <string>

namespace kite {

// <table>.<key>, read with "ss>s#" into `capacity` bytes (terminator included).
std::string ReadConfigText(const char* table, const char* key, size_t capacity);
// <table>.<sub>.<key>, read with "sss>s#".
std::string ReadConfigText(const char* table, const char* sub, const char* key, size_t capacity);

// The longest prefix of `text` of at most `limit` bytes that ends on a
// character boundary.
size_t Utf8Cut(const char* text, size_t length, size_t limit);

}  // namespace kite
