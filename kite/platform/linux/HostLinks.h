// HostLinks: opening web and install addresses on the Linux host. There is
// no system to hand them to (and the host never starts a browser), so an
// address is logged on standard error and kept for tests.
#pragma once

#include <string>

namespace kite {

// The install address for a manifest: a text of at least 7 characters ending
// in ".plist" gets the over-the-air install prefix (unencoded); any other
// text is its own address.
std::string AppDownloadAddress(const char* text);

// Logs "open URL <address> (not opened on Linux)"; an empty or null address
// is refused with a line of its own.
void OpenAddress(const char* address);
// The last address passed to OpenAddress, "" before any.
const std::string& LastOpenedAddress();
void ClearLastOpenedAddress();

}  // namespace kite
