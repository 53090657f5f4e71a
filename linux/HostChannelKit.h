// HostChannelKit: the host's stand-in for the channel platform's kit
// (Classes/ChannelKit.h). Linux has no channel platform; this one plays the
// part from a script given on the command line and journals what the game
// asked of it, so runs and tests can read both sides.
//
// The script (`kite --kit SPEC`, `--kit-file FILE`): "key=value" entries,
// separated by commas or line breaks ("#" starts a comment line):
//   login=ok|cancel|fail:CODE|none  the outcome of showing the login screen
//   delay=N                         ticks before that outcome (default 1)
//   user=, session=, nick=          the account a login gives
//   buy=ok|fail:CODE                the outcome of every purchase
// Defaults: login=ok,delay=1,user=1001,session=S1,nick=tester,buy=ok.
// A cancel leaves the kit logged out and posts result 0, error -12; fail:CODE
// posts result 0 with CODE and changes nothing.
//
// The journal (`--kit-journal FILE`, and journal() for tests): one line per
// call and per notification, e.g. "initialise appid=100001 check=0
// orientation=3", "showLogin 0", "showToolbar 1", "logout 1",
// "showPausePage", "purchase serial=S product=P name=N price=6 original=6
// count=1", "post login result=1 error=0", "post init", "post pause-closed",
// "post buy result=0 error=-12".
//
// Notifications wait on the kit's own queue and reach the default centre
// only from pump(), which the host runs between ticks (before the next
// frame update), never from inside a kit call. The pause page closes by
// itself on the next tick. The user centre's own actions come from the
// input file (`FRAME kit relogin|logout|leave|session-invalid`, registered
// with EventScript while a kit exists) or the calls below.
//
// Constructing the kit registers it as the shared kit; destroying it takes
// it off. Main thread only.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Classes/ChannelKit.h"

namespace kite {

struct KitScript {
    enum Login { kLoginOk, kLoginCancel, kLoginFail, kLoginNone };
    Login login = kLoginOk;
    int loginCode = 0;  // with kLoginFail
    int delay = 1;
    std::string user = "1001";
    std::string session = "S1";
    std::string nick = "tester";
    bool buyOk = true;
    int buyCode = 0;  // when !buyOk
};

// Applies the entries of `text` over *script. False with *error naming the
// key or value that is wrong; *script is then partly changed.
bool ParseKitScript(const std::string& text, KitScript* script, std::string* error);

// Registers the events file's "kit" verb, so that a file can be read (and
// checked) before the kit exists; a line run without a kit says so in the
// log. A kit registers it too, and its end takes it off.
void RegisterKitVerb();

class HostChannelKit : public ChannelKit {
public:
    explicit HostChannelKit(const KitScript& script = KitScript());
    ~HostChannelKit() override;
    HostChannelKit(const HostChannelKit&) = delete;
    HostChannelKit& operator=(const HostChannelKit&) = delete;

    // Also writes the journal to `path` from now on, a line at a time. False
    // with *error set when the file cannot be made.
    bool openJournal(const std::string& path, std::string* error);
    const std::vector<std::string>& journal() const { return m_journal; }
    const KitScript& script() const { return m_script; }

    // One tick of the host: posts every notification now due, in the order
    // they were queued.
    void pump();
    bool idle() const { return m_pending.empty(); }

    // The user centre: a login while logged in; leaving the account (logged
    // out, then a login result 0 with error -12); leaving the platform; the
    // session running out.
    void relogin();
    void userLogout();
    void leave();
    void sessionInvalid();

    void initialise(const ChannelKitConfig& config) override;
    void showLogin(int flag) override;
    void showToolbar(int place) override;
    void logout(int flag) override;
    void showPausePage() override;
    bool isLogined() const override { return m_loggedIn; }
    std::string loginUin() const override { return m_loggedIn ? m_script.user : std::string(); }
    std::string sessionId() const override { return m_loggedIn ? m_script.session : std::string(); }
    std::string nickName() const override { return m_loggedIn ? m_script.nick : std::string(); }
    int currentLoginState() const override { return m_loggedIn ? 1 : 0; }
    int buyAsync(const ChannelBuyInfo& info) override;

private:
    struct Pending {
        int ticks;
        // Applied to the kit's state just before the post.
        std::function<void()> effect;
        KitNotification notification;
    };
    void Queue(int ticks, KitNotification notification, std::function<void()> effect = nullptr);
    void QueueLogin(int ticks, bool success, int error, std::function<void()> effect);
    void Journal(const std::string& line);

    KitScript m_script;
    bool m_loggedIn = false;
    std::vector<Pending> m_pending;
    std::vector<std::string> m_journal;
    std::FILE* m_journalFile = nullptr;
};

}  // namespace kite
