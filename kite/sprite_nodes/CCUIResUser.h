// CCUIResUser: what an interface node bound to an image of a csprite
// resource keeps for those who wait for the image. A waiter registered
// before the image arrives is called once it has; one registered after is
// called at once. Each waiter is freed right after its call, or uncalled
// with the node.
//
//   registerUserCallback ─► ok? ─yes─► onSourceLoaded, Free
//                             └─no──► waiting list ─► onUISourceLoaded ─► each: onSourceLoaded, Free
//
// The resource-ok flag, once on, stays on: a node bound again calls new
// waiters at once. A waiter may release the node from inside its call; the
// list is taken out first, so the rest are still called.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace kite {

class UIResLoadCallback {
public:
    virtual void onSourceLoaded() = 0;
    // Ends the callback's life.
    virtual void Free() = 0;

protected:
    ~UIResLoadCallback() = default;
};

class CCUIResUser {
public:
    CCUIResUser() = default;
    // Frees the waiting callbacks without calling them.
    virtual ~CCUIResUser();
    CCUIResUser(const CCUIResUser&) = delete;
    CCUIResUser& operator=(const CCUIResUser&) = delete;

    virtual std::string getResName() const { return m_resName; }
    virtual std::string getImageName() const { return m_imageName; }

    bool IsResOk() const { return m_bResOk; }
    // Owns the callback from here on.
    void registerUserCallback(UIResLoadCallback* callback);
    // The image has arrived: every waiter in registration order.
    void onUISourceLoaded();

protected:
    bool m_bResOk = false;
    std::vector<UIResLoadCallback*> m_callbacks;
    std::string m_resName;
    std::string m_imageName;
};

}  // namespace kite
