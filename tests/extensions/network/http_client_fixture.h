// The HTTP client on a stepped frame loop: a loopback server of the test's
// own, a data folder (cache path) and a resource-service root in a scratch
// folder, and a recording script engine that receives the script callbacks.
// Frames are stepped by hand; every wait for the transfer thread is bounded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "extensions/network/HttpClient.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/resource/CCResService.h"
#include "linux/CCApplication.h"
#include "tests/support/http_test_server.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

// One script callback as the client made it.
struct HttpCallback {
    int code;
    std::string data;
    int length;
    bool success;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made on this thread, so objects released last on the transfer
        // thread are deleted here.
        CCPoolManager::sharedPoolManager();
        CCApplication::sharedApplication()->setDataFolder(m_dir.path());
        // The director makes the resource service.
        CCDirector::sharedDirector();
        ResService::sharedResService()->SetGameRootPath(m_dir / "game");
    }
    void TearDown() override {
        extension::CCHttpClient::destroyInstance();
        CCPoolManager::sharedPoolManager()->pop();
    }

    extension::CCHttpClient* Client() { return extension::CCHttpClient::getInstance(); }
    bool DispatchPaused() { return CCDirector::sharedDirector()->getScheduler()->isTargetPaused(Client()); }

    // One frame: the scheduler's tick, then the pool drain.
    void Frame() {
        CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
        CCPoolManager::sharedPoolManager()->pop();
    }
    // Waits until `n` finished responses wait for the dispatch.
    bool WaitQueued(size_t n, int timeoutMs = 10000) {
        return WaitFor([&] { return extension::CCHttpClient::getQueuedResponseCount() >= n; }, timeoutMs);
    }
    // Steps frames until nothing is pending.
    bool RunUntilDelivered(int timeoutMs = 10000) {
        return WaitFor(
            [&] {
                Frame();
                return extension::CCHttpClient::getPendingCount() == 0;
            },
            timeoutMs);
    }
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // A request for `url` whose answer goes to script handler `handler`.
    static extension::CCHttpRequest* Request(const std::string& url, int type, int handler = 1) {
        auto* request = new extension::CCHttpRequest();
        request->setUrl(url.c_str());
        request->setRequestType(static_cast<extension::CCHttpRequest::HttpRequestType>(type));
        request->setResponseCallbackId(handler);
        return request;
    }
    void Send(extension::CCHttpRequest* request) {
        Client()->send(request);
        request->release();
    }

    // The script callbacks made so far, in order.
    std::vector<HttpCallback> Callbacks() const {
        std::vector<HttpCallback> out;
        for (const ScriptCall& call : m_engine->CallsTo("CallFunctionInStackTop")) {
            EXPECT_EQ(call.name, "real_callback");
            EXPECT_EQ(call.format, "is#ib");
            if (call.args.size() != 4) continue;
            out.push_back({static_cast<int>(call.args[0].i), call.args[1].s, static_cast<int>(call.args[2].i),
                           call.args[3].i != 0});
        }
        return out;
    }

    ScratchDir m_dir;
    ScopedRecordingEngine m_engine;
};

}  // namespace test
}  // namespace kite
