/*
 * Implements the host's kit from a parsed KitScript: each call the game makes writes a journal
 * line and, where it has an outcome, queues a notification with a tick count. pump() counts those
 * down once per host tick, applies each due entry's effect to the login state, journals it and
 * posts it to the default centre. The "kit" verb of the events file reaches the same queue through
 * whichever HostChannelKit is the shared kit when its frame comes. The kit must be constructed
 * before such lines run, and pump() must be called every tick for anything queued to arrive.
 */
#include "linux/HostChannelKit.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kite/platform/CCCommon.h"
#include "linux/EventScript.h"

namespace kite {

namespace {

// The kit's error of a login the user cancelled or left.
constexpr int kErrorCancelled = -12;

// Accepts only a whole base-10 number: "12x" fails on *end, and the range check refuses values a
// 64-bit long holds but int does not. *out is written only on success.
bool ParseInt(const std::string& text, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

// "fail:CODE"
bool ParseFailure(const std::string& value, int* code) {
    // "fail:-12" gives -12; "fail:" alone fails because ParseInt refuses empty text.
    return value.compare(0, 5, "fail:") == 0 && ParseInt(value.substr(5), code);
}

// Each key sets its own fields; a value that fails is reported without touching the others, except
// as noted for delay.
bool ApplyEntry(const std::string& key, const std::string& value, KitScript* script, std::string* error) {
    if (key == "login") {
        if (value == "ok") script->login = KitScript::kLoginOk;
        else if (value == "cancel") script->login = KitScript::kLoginCancel;
        else if (value == "none") script->login = KitScript::kLoginNone;
        else if (ParseFailure(value, &script->loginCode)) script->login = KitScript::kLoginFail;
        else {
            *error = "bad value \"" + value + "\" for login (ok, cancel, fail:CODE or none)";
            return false;
        }
    } else if (key == "delay") {
        // ParseInt has already stored the value when the sign is checked, so "delay=-3" leaves -3
        // in the script while refusing it.
        if (!ParseInt(value, &script->delay) || script->delay < 0) {
            *error = "bad value \"" + value + "\" for delay (a count of ticks)";
            return false;
        }
    } else if (key == "user") {
        // These three take any text as it stands, an empty value included.
        script->user = value;
    } else if (key == "session") {
        script->session = value;
    } else if (key == "nick") {
        script->nick = value;
    } else if (key == "buy") {
        if (value == "ok") {
            script->buyOk = true;
        } else if (ParseFailure(value, &script->buyCode)) {
            script->buyOk = false;
        } else {
            *error = "bad value \"" + value + "\" for buy (ok or fail:CODE)";
            return false;
        }
    } else {
        *error = "unknown key \"" + key + "\"";
        return false;
    }
    return true;
}

// "  ok\r" becomes "ok"; text of blanks alone becomes empty.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// %g drops trailing zeros, so a price of 6 journals as "6" and 0.5 as "0.5".
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// "FRAME kit relogin": the user centre's actions reach the shared kit when
// their frame comes, if it is the host's.
bool ReadKitVerb(const std::string& args, EventScript::Action* action, std::string* error) {
    // Trimmed so that extra blanks around the action still match.
    const std::string what = Trimmed(args);
    void (HostChannelKit::*member)() = nullptr;
    if (what == "relogin") member = &HostChannelKit::relogin;
    else if (what == "logout") member = &HostChannelKit::userLogout;
    else if (what == "leave") member = &HostChannelKit::leave;
    else if (what == "session-invalid") member = &HostChannelKit::sessionInvalid;
    if (!member) {
        *error = "kit needs relogin, logout, leave or session-invalid, not \"" + what + "\"";
        return false;
    }
    *action = [member, what] {
        auto* kit = dynamic_cast<HostChannelKit*>(ChannelKit::Shared());
        if (!kit) {
            CCLog(kLogWarning, "kit %s: no host channel kit", what.c_str());
            return;
        }
        (kit->*member)();
    };
    return true;
}

}  // namespace

bool ParseKitScript(const std::string& text, KitScript* script, std::string* error) {
    size_t at = 0;
    // Using <= lets the last segment run when the text ends without a separator; at then passes
    // size and ends the loop.
    while (at <= text.size()) {
        size_t end = text.find_first_of(",\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string entry = Trimmed(text.substr(at, end - at));
        at = end + 1;
        // "#" is tested per segment, so "login=ok,#note" skips only the part after the comma.
        // Entries apply in order, a later key overriding an earlier one, and the first bad entry
        // stops with earlier ones kept.
        if (entry.empty() || entry[0] == '#') continue;
        // Split at the first "=", so a value may itself hold "=".
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            *error = "entry \"" + entry + "\" is not key=value";
            return false;
        }
        if (!ApplyEntry(Trimmed(entry.substr(0, equals)), Trimmed(entry.substr(equals + 1)), script, error))
            return false;
    }
    return true;
}

void RegisterKitVerb() { EventScript::RegisterVerb("kit", ReadKitVerb); }

HostChannelKit::HostChannelKit(const KitScript& script) : m_script(script) {
    ChannelKit::SetShared(this);
    RegisterKitVerb();
}

HostChannelKit::~HostChannelKit() {
    // Only the kit that is still the shared one clears the sharing and the verb, so destroying a
    // kit that another has replaced leaves that other's registration in place.
    if (ChannelKit::Shared() == this) {
        ChannelKit::SetShared(nullptr);
        EventScript::RegisterVerb("kit", nullptr);
    }
    if (m_journalFile) std::fclose(m_journalFile);
}

bool HostChannelKit::openJournal(const std::string& path, std::string* error) {
    // "w" empties an existing journal file.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        *error = "cannot write the kit journal " + path + ": " + std::strerror(errno);
        return false;
    }
    // The old file is closed only once the new one opened, so a failure keeps journaling where it
    // did.
    if (m_journalFile) std::fclose(m_journalFile);
    m_journalFile = file;
    return true;
}

void HostChannelKit::Journal(const std::string& line) {
    m_journal.push_back(line);
    if (m_journalFile) {
        std::fprintf(m_journalFile, "%s\n", line.c_str());
        // Flushed per line so the file holds every line written so far even if the process ends
        // abruptly.
        std::fflush(m_journalFile);
    }
}

void HostChannelKit::Queue(int ticks, KitNotification notification, std::function<void()> effect) {
    // Never within the call that caused it: the next tick at the earliest.
    m_pending.push_back({ticks < 1 ? 1 : ticks, std::move(effect), std::move(notification)});
}

void HostChannelKit::QueueLogin(int ticks, bool success, int error, std::function<void()> effect) {
    KitNotification login;
    login.name = kKitLoginNotification;
    login.entries["result"] = success ? 1 : 0;
    login.entries["error"] = error;
    Queue(ticks, std::move(login), std::move(effect));
}

// A tick count of 1 posts on the first pump after queuing.
void HostChannelKit::pump() {
    std::vector<Pending> due;
    std::vector<Pending> waiting;
    for (Pending& pending : m_pending) {
        if (--pending.ticks <= 0)
            due.push_back(std::move(pending));
        else
            waiting.push_back(std::move(pending));
    }
    // Observers may call the kit again, which queues for later ticks.
    m_pending.swap(waiting);
    KitNotificationCenter& center = KitNotificationCenter::defaultCenter();
    for (Pending& pending : due) {
        // The effect runs first so observers of the post already see the new isLogined().
        if (pending.effect) pending.effect();
        const KitNotification& n = pending.notification;
        std::string line = "post " + n.name;
        // Only these two entries are journaled; a notification without them journals as "post
        // init".
        for (const char* key : {"result", "error"}) {
            auto found = n.entries.find(key);
            if (found != n.entries.end()) line += std::string(" ") + key + "=" + std::to_string(found->second);
        }
        Journal(line);
        center.post(n);
    }
}

void HostChannelKit::initialise(const ChannelKitConfig& config) {
    Journal("initialise appid=" + std::to_string(config.appId) + " check=" +
            std::to_string(config.versionCheckLevel) + " orientation=" + std::to_string(config.orientation));
    KitNotification init;
    init.name = kKitInitNotification;
    Queue(1, std::move(init));
}

void HostChannelKit::showLogin(int flag) {
    Journal("showLogin " + std::to_string(flag));
    switch (m_script.login) {
        case KitScript::kLoginOk:
            // Logged in only when the result posts, not during showLogin.
            QueueLogin(m_script.delay, true, 0, [this] { m_loggedIn = true; });
            break;
        case KitScript::kLoginCancel:
            QueueLogin(m_script.delay, false, kErrorCancelled, [this] { m_loggedIn = false; });
            break;
        case KitScript::kLoginFail:
            // A failure queues no effect, so the login state stays as it was.
            QueueLogin(m_script.delay, false, m_script.loginCode, nullptr);
            break;
        // Nothing is queued, so the game never hears a login outcome.
        case KitScript::kLoginNone:
            break;
    }
}

void HostChannelKit::showToolbar(int place) { Journal("showToolbar " + std::to_string(place)); }

// Takes effect at once and posts nothing.
void HostChannelKit::logout(int flag) {
    Journal("logout " + std::to_string(flag));
    m_loggedIn = false;
}

void HostChannelKit::showPausePage() {
    Journal("showPausePage");
    KitNotification closed;
    closed.name = kKitPauseClosedNotification;
    Queue(1, std::move(closed));
}

// Always returns 0; the outcome comes only from the script, with a copy of the order in the
// notification.
int HostChannelKit::buyAsync(const ChannelBuyInfo& info) {
    Journal("purchase serial=" + info.cooOrderSerial + " product=" + info.productId + " name=" + info.productName +
            " price=" + Number(info.productPrice) + " original=" + Number(info.productOrignalPrice) +
            " count=" + std::to_string(info.productCount));
    KitNotification result;
    result.name = kKitBuyNotification;
    result.entries["result"] = m_script.buyOk ? 1 : 0;
    result.entries["error"] = m_script.buyOk ? 0 : m_script.buyCode;
    result.hasBuyInfo = true;
    result.buyInfo = info;
    Queue(1, std::move(result));
    return 0;
}

// Posts a success whatever the current state.
void HostChannelKit::relogin() { QueueLogin(1, true, 0, [this] { m_loggedIn = true; }); }

// Logged out at once and again when the result posts, so a relogin posted in between in the same
// pump still ends logged out.
void HostChannelKit::userLogout() {
    m_loggedIn = false;
    QueueLogin(1, false, kErrorCancelled, [this] { m_loggedIn = false; });
}

// Leaving and the session running out post without changing the login state.
void HostChannelKit::leave() {
    KitNotification left;
    left.name = kKitLeaveNotification;
    Queue(1, std::move(left));
}

void HostChannelKit::sessionInvalid() {
    KitNotification invalid;
    invalid.name = kKitSessionInvalidNotification;
    Queue(1, std::move(invalid));
}

}  // namespace kite
