// HostSystem: what the device's operating system answers on iOS, as the
// Linux host stands in for it.
//
// The host picks a device profile (screen bounds, scale, idiom, model and
// system version of one of five devices), the user's preferred language, and
// the per-user Library and Caches folders from its command line; the
// application object, the OpenGL view and the device queries read them here.
// It also keeps the few application-wide switches the shell sets (icon badge,
// status bar, idle timer), which have no effect on Linux, and carries the
// application's lifecycle events (from the window or an injection file) to
// the shell's delegate.
//
// Defaults, before the host sets anything: the iphone4 profile, the first
// entry of $LANGUAGE or $LANG, $XDG_DATA_HOME/kite (else
// ~/.local/share/kite) and its "Caches" folder. Main thread only; the
// defaults are safe to read during static initialisation.
#pragma once

#include <functional>
#include <string>

namespace kite {

enum DeviceIdiom {
    kDeviceIdiomPhone = 0,
    kDeviceIdiomPad = 1,
};

struct DeviceProfile {
    const char* name;           // the host's --device value
    float width;                // portrait bounds in points
    float height;
    float scale;                // pixels per point
    DeviceIdiom idiom;
    const char* model;          // hardware model text, such as "iPhone5,2"
    const char* systemVersion;  // such as "6.1"
};

// The profiles the host can stand for; null for an unknown name.
const DeviceProfile* FindDeviceProfile(const std::string& name);
// "iphone4|iphone5|..." for usage texts.
std::string DeviceProfileNames();

// The language code of a locale text: what comes before the first "_", "-",
// "." or "@" ("zh_CN.UTF-8" and "zh-Hans" give "zh").
std::string LanguageCode(const std::string& locale);

// The application events of the platform, in the words of the host's
// injection file.
enum class HostEvent { kResign, kActive, kBackground, kForeground, kMemoryWarning, kTerminate };
bool ParseHostEvent(const std::string& word, HostEvent* event);
const char* HostEventName(HostEvent event);

class HostSystem {
public:
    static const DeviceProfile& device();
    static void setDevice(const DeviceProfile& profile);

    // The first entry of the preferred-language list, as a locale text.
    static std::string preferredLanguage();
    static void setPreferredLanguage(const std::string& locale);

    // The per-user Library (the resource root) and Caches folders, absolute.
    static std::string libraryFolder();
    static void setLibraryFolder(const std::string& folder);
    static std::string cachesFolder();
    static void setCachesFolder(const std::string& folder);
    static std::string defaultLibraryFolder();

    // Asked for an X11 window (the view falls back to headless without one).
    static bool windowRequested();
    static void setWindowRequested(bool window);

    static int iconBadgeNumber();
    static void setIconBadgeNumber(int number);
    static bool statusBarHidden();
    static void setStatusBarHidden(bool hidden);
    static bool idleTimerDisabled();
    static void setIdleTimerDisabled(bool disabled);

    // The shell's delegate receives every posted lifecycle event; without a
    // handler events are dropped.
    static void setEventHandler(std::function<void(HostEvent)> handler);
    static void postEvent(HostEvent event);

    // Back to the defaults (tests).
    static void reset();
};

}  // namespace kite
