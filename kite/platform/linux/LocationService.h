// LocationService: the device's geographic position for the scripts, with
// one script handler told of each new position, at most once a frame.
//
// The system's location manager delivers positions to a delegate object,
// LocationServiceManager, which only records the newest one; the frame loop
// polls LocationService::update(), and the service calls the handler from
// there ("LocationService::_update", arguments "dd": latitude and longitude,
// cut to single precision and widened again). Several positions between two
// frames give one call with the newest.
//
// Linux has no positioning: HostLocationManager plays the system's manager.
// Its class-wide authorisation status comes from the command line
// (--location-auth), and positions are injected (tests, the host's input
// file); they reach the delegate only while updates run and use is
// authorised, as a denied device reports nothing. The desired accuracy is
// kept but means nothing here. Distances are great-circle distances on a
// sphere of the Earth's mean radius (haversine). Main thread only.
#pragma once

#include <string>

#include "kite/cocoa/CCGeometry.h"

namespace kite {

class LocationService;

// The recorded newest position and the state around it.
class LocationServiceManager {
public:
    LocationService* service = nullptr;  // not owned
    bool hasLocation = false;
    double latitude = 0;   // degrees, the newest position
    double longitude = 0;
    bool isReady = false;        // from the first position on
    bool hasPermission = false;  // the last authorisation change was to authorised
    bool pendingUpdate = false;  // a position the script has not been told about

    void didUpdateToLocation(double newLatitude, double newLongitude);
    void didChangeAuthorizationStatus(int status);
    // The newest position's coordinates in single precision; 0 without one.
    float getLatitude() const;
    float getLongitude() const;
};

class HostLocationManager {
public:
    enum AuthorizationStatus { kNotDetermined = 0, kRestricted = 1, kDenied = 2, kAuthorized = 3 };
    static constexpr double kAccuracyHundredMeters = 100;

    HostLocationManager();
    ~HostLocationManager();
    HostLocationManager(const HostLocationManager&) = delete;
    HostLocationManager& operator=(const HostLocationManager&) = delete;

    static int authorizationStatus();
    static void setAuthorizationStatus(int status);
    // "authorised", "denied" or "undetermined" (3, 2, 0); false for another word.
    static bool ParseAuthorization(const std::string& word, int* status);

    // The delegate hears the current status at once, as the system tells a
    // new delegate.
    void setDelegate(LocationServiceManager* delegate);
    void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
    double desiredAccuracy() const { return m_desiredAccuracy; }
    void startUpdatingLocation() { m_updating = true; }
    void stopUpdatingLocation() { m_updating = false; }
    bool isUpdating() const { return m_updating; }

    // A new position of the device, for the live manager; false when nothing
    // received it (no manager, not updating, or not authorised).
    static bool injectPosition(double latitude, double longitude);

private:
    LocationServiceManager* m_delegate = nullptr;
    double m_desiredAccuracy = 0;
    bool m_updating = false;
};

class LocationService {
public:
    // Mean Earth radius in metres, for the great-circle distance.
    static constexpr double kEarthRadius = 6371008.8;

    // Makes whatever of the service, its delegate object and the location
    // manager is missing; updates do not start here.
    static LocationService* Instance();
    // Destroys all three (without stopping updates first).
    static void Free();
    // The service's _update() when there is a service; once a frame.
    static void update();

    bool isLocatingPermitted() const;
    bool isLocatingDenied() const;
    void startUpdatingLocation();
    void stopUpdatingLocation();
    float getGPSLatitude() const;
    float getGPSLongitude() const;
    // x = latitude, y = longitude; (0, 0) before the first position.
    CCPoint getGPSLocation() const;
    // Metres between (a.x, a.y) and (b.x, b.y), latitudes and longitudes in
    // degrees.
    float calcGPSDistance(const CCPoint& a, const CCPoint& b) const;

    // Replaces the handler, releasing an earlier, different one in the
    // script engine; 0 for none.
    void registerScriptHandler(int handler);
    void unregisterScriptHandler() { registerScriptHandler(0); }
    int scriptHandler() const { return m_scriptHandler; }
    // Follows the delegate object: true from the first position on.
    bool isReady() const { return m_ready; }

private:
    friend class LocationServiceManager;
    LocationService() = default;
    void _update();

    bool m_ready = false;
    int m_scriptHandler = 0;
};

}  // namespace kite
