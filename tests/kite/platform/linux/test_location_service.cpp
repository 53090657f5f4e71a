// The location service: positions injected into the host's location manager
// reaching the script handler once a frame, the handler's replacement, the
// permission states, and great-circle distances.
#include <gtest/gtest.h>

#include <vector>

#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/LocationService.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

using test::ScriptArg;
using test::ScriptCall;

// Each test starts authorised and updating, so positions injected through HostInput are accepted;
// the authorisation is set on HostLocationManager, so TearDown restores it apart from freeing the
// service.
class LocationServiceTest : public testing::Test {
protected:
    void SetUp() override {
        HostLocationManager::setAuthorizationStatus(HostLocationManager::kAuthorized);
        service = LocationService::Instance();
        // Without this call HostInput::location refuses positions, as the permission test shows.
        service->startUpdatingLocation();
    }
    void TearDown() override {
        LocationService::Free();
        HostLocationManager::setAuthorizationStatus(HostLocationManager::kAuthorized);
    }
    // The handler calls of the frame's poll, as (handler, latitude, longitude).
    std::vector<std::vector<ScriptArg>> Poll() {
        // Clearing first leaves only the calls of this one update.
        engine->ClearCalls();
        LocationService::update();
        std::vector<std::vector<ScriptArg>> calls;
        int pushed = 0;
        for (const ScriptCall& call : engine->Calls()) {
            // A pushFunction names the handler for the CallFunctionInStackTop calls after it, so
            // the last one seen is paired with each call.
            if (call.slot == "pushFunction") pushed = static_cast<int>(call.args[0].i);
            if (call.slot != "CallFunctionInStackTop") continue;
            EXPECT_EQ(call.name, "LocationService::_update");
            EXPECT_EQ(call.format, "dd");
            std::vector<ScriptArg> args{ScriptArg::Int(pushed)};
            args.insert(args.end(), call.args.begin(), call.args.end());
            calls.push_back(args);
        }
        EXPECT_TRUE(engine->Balanced()) << engine->Problems();
        return calls;
    }

    test::ScopedRecordingEngine engine;
    LocationService* service = nullptr;
};

using Calls = std::vector<std::vector<ScriptArg>>;

TEST_F(LocationServiceTest, TheNewestPositionReachesTheHandlerOnceAFrameCutToFloat) {
    service->registerScriptHandler(7);
    // Before any position arrives the service reads 0,0 and is not ready.
    EXPECT_EQ(service->getGPSLocation().x, 0);
    EXPECT_EQ(service->getGPSLocation().y, 0);
    EXPECT_FALSE(service->isReady());
    EXPECT_TRUE(Poll().empty()) << "no position yet";

    ASSERT_TRUE(HostInput::location(10, 20));
    // Two positions before one frame: only the second reaches the handler.
    ASSERT_TRUE(HostInput::location(51.5, -0.12));
    // -0.11999999731779099 is -0.12 held as a float and widened to double, which is what the
    // handler receives.
    EXPECT_EQ(Poll(), (Calls{{ScriptArg::Int(7), ScriptArg::Double(51.5), ScriptArg::Double(-0.11999999731779099)}}))
        << "one call, the newest position";
    // The position went out on the previous frame, so this one has nothing new.
    EXPECT_TRUE(Poll().empty()) << "told once";
    EXPECT_TRUE(service->isReady());
    EXPECT_FLOAT_EQ(service->getGPSLongitude(), -0.12f);
    EXPECT_EQ(service->scriptHandler(), 7) << "the handler stays registered";
}

TEST_F(LocationServiceTest, ASecondHandlerReplacesTheFirst) {
    service->registerScriptHandler(7);
    service->registerScriptHandler(9);
    // Registering 9 releases 7 at once.
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").size(), 1u);
    EXPECT_EQ(engine->CallsTo("removeScriptHandler")[0].args[0], ScriptArg::Int(7));
    HostInput::location(1, 2);
    const Calls calls = Poll();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][0], ScriptArg::Int(9));

    // The same reference registered again is still the live one.
    engine->ClearCalls();
    service->registerScriptHandler(9);
    EXPECT_TRUE(engine->CallsTo("removeScriptHandler").empty());

    // Unregistering releases the live handler, 9.
    service->unregisterScriptHandler();
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").back().args[0], ScriptArg::Int(9));
}

TEST_F(LocationServiceTest, APositionWithoutAHandlerIsNotDeliveredLater) {
    HostInput::location(1, 2);
    EXPECT_TRUE(Poll().empty());
    service->registerScriptHandler(7);
    EXPECT_TRUE(Poll().empty()) << "the frame without a handler used the position up";
    // The position is still stored, only never delivered.
    EXPECT_FLOAT_EQ(service->getGPSLatitude(), 1);
}

TEST_F(LocationServiceTest, PositionsFlowOnlyWhileUpdatingAndAuthorised) {
    struct Case {
        const char* word;
        bool permitted;
        bool denied;
        bool updating;
        bool delivered;
    };
    // Only the first case accepts positions: authorised and updating. Stopped, denied and
    // undetermined all refuse them, and HostInput::location returns whether the manager took one.
    const Case cases[] = {
        {"authorised", true, false, true, true},
        {"authorised", true, false, false, false},
        {"denied", false, true, true, false},
        {"undetermined", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.updating ? " updating" : " stopped"));
        int status = -1;
        // Turns the case's word into the status value the manager takes; the parse must succeed
        // for every word used here.
        ASSERT_TRUE(HostLocationManager::ParseAuthorization(c.word, &status));
        HostLocationManager::setAuthorizationStatus(status);
        if (c.updating)
            service->startUpdatingLocation();
        else
            service->stopUpdatingLocation();
        EXPECT_EQ(service->isLocatingPermitted(), c.permitted);
        EXPECT_EQ(service->isLocatingDenied(), c.denied);
        EXPECT_EQ(HostInput::location(3, 4), c.delivered);
    }
}

TEST_F(LocationServiceTest, DistancesAreGreatCircleMetres) {
    struct Case {
        CCPoint a, b;
        float metres;
    };
    // One degree along a meridian is 111195.08 m, and half the globe is 180 times that, 20015114
    // m; a point against itself gives 0.
    const Case cases[] = {
        {CCPointMake(48.8566f, 2.3522f), CCPointMake(48.8566f, 2.3522f), 0},
        {CCPointMake(51.5f, -0.12f), CCPointMake(48.8566f, 2.3522f), 342572.53f},  // London, Paris
        {CCPointMake(0, 0), CCPointMake(1, 0), 111195.08f},                      // one degree of a meridian
        {CCPointMake(0, 0), CCPointMake(0, 180), 20015114.0f},                   // half the globe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_FLOAT_EQ(service->calcGPSDistance(c.a, c.b), c.metres);
    }
}

// After Free no manager accepts positions and update has no service to poll; Instance then makes a
// fresh service reading 0, which the last Free removes so none outlives the test.
TEST(LocationServiceLifecycle, FreeLeavesNothingBehind) {
    LocationService::Instance()->startUpdatingLocation();
    LocationService::Free();
    EXPECT_FALSE(HostInput::location(1, 2)) << "no manager to take it";
    LocationService::update();  // no service: nothing to poll
    EXPECT_EQ(LocationService::Instance()->getGPSLatitude(), 0);
    LocationService::Free();
}

}  // namespace
}  // namespace kite
