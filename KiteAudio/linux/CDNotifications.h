// A small named-notification list for the audio layer. Observers are called
// on the thread that posts, in the order they were added; an observer may
// remove itself (or others) while being called.
#pragma once

#include <functional>
#include <string>

class CDNotificationCenter {
public:
    using Handler = std::function<void()>;

    // The token names the observer for removeObserver.
    static void addObserver(const void* token, const std::string& name, Handler handler);
    // Removes every registration of the token.
    static void removeObserver(const void* token);
    static void postNotification(const std::string& name);
};
