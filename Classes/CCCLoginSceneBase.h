// CCCLoginSceneBase: the root of the login scenes, a game scene that
// remembers the last successful login. Built, it reads the account, ticket
// and time the login module stored in the cookie table "Common"; alone it is
// the automatic re-login's scene, which shows nothing and hands that stored
// login back as soon as one exists. Main thread only.
#pragma once

#include <map>
#include <string>

#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"

namespace kite {

typedef std::map<std::string, std::string> LoginData;

class CCCLoginSceneBase : public CCGameScene {
public:
    // Cookie values longer than this are cut, never overflow their field.
    static constexpr unsigned int kCookieValueLimit = 511;

    // The base scene alone (the automatic re-login), autoreleased.
    static CCCLoginSceneBase* create();

    CCCLoginSceneBase();
    ~CCCLoginSceneBase() override;

    // True once a login was stored (the last account is not empty).
    bool IsAutionFinsh() const { return !m_last_account.empty(); }
    // plat_user_name, time, ticket and ext1..ext3.
    LoginData GetAutoLoginInfo() const;
    // The login module's step, once a frame; nothing here.
    virtual void Update() {}

protected:
    std::string m_last_account;
    std::string m_last_time;
    std::string m_last_ticket;
    std::string m_ext1;
    std::string m_ext2;
    std::string m_ext3;
};

}  // namespace kite
