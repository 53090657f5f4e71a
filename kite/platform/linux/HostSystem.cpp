/*
 * Keeps one process-wide State, built on first use and never freed, behind HostSystem's static
 * getters and setters. Its defaults come from the environment: language from $LANGUAGE or $LANG,
 * and folders from $XDG_DATA_HOME or the home folder. Device profiles are looked up by name in a
 * fixed table. Event words map to HostEvent by their index in a parallel name table. reset swaps
 * in a freshly built State, which re-reads the environment and drops the event handler.
 */
#include "kite/platform/linux/HostSystem.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kite {

namespace {

// Portrait bounds in points, scale, idiom, model, system version.
const DeviceProfile kProfiles[] = {
    {"iphone4", 320, 480, 2, kDeviceIdiomPhone, "iPhone3,1", "6.1"},
    {"iphone5", 320, 568, 2, kDeviceIdiomPhone, "iPhone5,2", "6.1"},
    {"ipad", 768, 1024, 1, kDeviceIdiomPad, "iPad2,1", "6.1"},
    {"ipad-mini", 768, 1024, 1, kDeviceIdiomPad, "iPad2,5", "6.1"},
    {"ipad-retina", 768, 1024, 2, kDeviceIdiomPad, "iPad3,4", "6.1"},
};

// Indexed by HostEvent's numeric value, so the order must follow the enum; ParseHostEvent casts
// the matching index back to HostEvent.
const char* const kEventNames[] = {"resign", "active", "background", "foreground", "memwarn", "terminate"};

std::string EnvText(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give "", so callers treat them alike.
    return value ? value : "";
}

std::string LanguageFromEnvironment() {
    // $LANGUAGE is a list ("zh_CN:en"); its first entry wins over $LANG.
    std::string list = EnvText("LANGUAGE");
    // Without ':' find gives npos and substr keeps the whole text, so "en_US" stays "en_US" while
    // "zh_CN:en" gives "zh_CN".
    std::string first = list.substr(0, list.find(':'));
    if (!first.empty()) return first;
    return EnvText("LANG");
}

std::string HomeFolder() {
    std::string home = EnvText("HOME");
    if (!home.empty()) return home;
    const passwd* entry = getpwuid(getuid());
    // Falls back to the password entry of the real user id, then to "/tmp" if there is none.
    return entry && entry->pw_dir ? entry->pw_dir : "/tmp";
}

struct State {
    const DeviceProfile* device = &kProfiles[0];
    std::string language = LanguageFromEnvironment();
    std::string library = HostSystem::defaultLibraryFolder();
    // Members initialise in declaration order, so library must stay above caches or caches would
    // be built from an empty string.
    std::string caches = library + "/Caches";
    bool window = false;
    int badge = 0;
    bool statusBarHidden = false;
    bool idleTimerDisabled = false;
    std::function<void(HostEvent)> eventHandler;
};

State& TheState() {
    // Built on the first call, so code running during static initialisation never sees it
    // unconstructed.
    static State* state = new State();  // read until exit, also by static destructors
    return *state;
}

}  // namespace

const DeviceProfile* FindDeviceProfile(const std::string& name) {
    for (const DeviceProfile& profile : kProfiles)
        if (name == profile.name) return &profile;
    return nullptr;
}

std::string DeviceProfileNames() {
    std::string names;
    for (const DeviceProfile& profile : kProfiles) {
        if (!names.empty()) names += '|';
        names += profile.name;
    }
    return names;
}

std::string LanguageCode(const std::string& locale) { return locale.substr(0, locale.find_first_of("_-.@")); }

bool ParseHostEvent(const std::string& word, HostEvent* event) {
    for (size_t i = 0; i < sizeof kEventNames / sizeof kEventNames[0]; ++i) {
        if (word == kEventNames[i]) {
            *event = static_cast<HostEvent>(i);
            return true;
        }
    }
    return false;
}

const char* HostEventName(HostEvent event) { return kEventNames[static_cast<int>(event)]; }

const DeviceProfile& HostSystem::device() { return *TheState().device; }
// Only the address is kept, so the profile must outlive its use; the table entries from
// FindDeviceProfile are static.
void HostSystem::setDevice(const DeviceProfile& profile) { TheState().device = &profile; }

std::string HostSystem::preferredLanguage() { return TheState().language; }
void HostSystem::setPreferredLanguage(const std::string& locale) { TheState().language = locale; }

std::string HostSystem::libraryFolder() { return TheState().library; }
// Changing the library leaves caches where it was; each folder is set on its own.
void HostSystem::setLibraryFolder(const std::string& folder) { TheState().library = folder; }
std::string HostSystem::cachesFolder() { return TheState().caches; }
void HostSystem::setCachesFolder(const std::string& folder) { TheState().caches = folder; }

std::string HostSystem::defaultLibraryFolder() {
    // A relative $XDG_DATA_HOME is invalid by its own rules and is ignored.
    std::string data = EnvText("XDG_DATA_HOME");
    // For example, XDG_DATA_HOME="data" is not absolute, so the result is $HOME/.local/share/kite.
    if (data.empty() || data[0] != '/') data = HomeFolder() + "/.local/share";
    return data + "/kite";
}

bool HostSystem::windowRequested() { return TheState().window; }
void HostSystem::setWindowRequested(bool window) { TheState().window = window; }

int HostSystem::iconBadgeNumber() { return TheState().badge; }
void HostSystem::setIconBadgeNumber(int number) { TheState().badge = number; }
bool HostSystem::statusBarHidden() { return TheState().statusBarHidden; }
void HostSystem::setStatusBarHidden(bool hidden) { TheState().statusBarHidden = hidden; }
bool HostSystem::idleTimerDisabled() { return TheState().idleTimerDisabled; }
void HostSystem::setIdleTimerDisabled(bool disabled) { TheState().idleTimerDisabled = disabled; }

void HostSystem::setEventHandler(std::function<void(HostEvent)> handler) {
    TheState().eventHandler = std::move(handler);
}

void HostSystem::postEvent(HostEvent event) {
    // A copy: the handler may replace itself.
    std::function<void(HostEvent)> handler = TheState().eventHandler;
    if (handler) handler(event);
}

// The fresh State re-reads $LANGUAGE, $LANG and the data-folder variables as they are now, not as
// at startup.
void HostSystem::reset() { TheState() = State(); }

}  // namespace kite
