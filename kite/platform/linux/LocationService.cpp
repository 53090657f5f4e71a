/*
 * Runs the location service as three linked singletons: the service the scripts call, a delegate
 * object that records the newest position, and a host manager that stands in for the system's
 * manager. Instance makes any of the three that is missing and links them. Free destroys all
 * three. Positions enter only through injectPosition, are stored by the delegate, and reach the
 * script when the frame loop calls update(). The authorisation status is kept for the whole class,
 * outside any manager object, so it survives Free.
 */
#include "kite/platform/linux/LocationService.h"

#include <cmath>

#include "kite/script_support/CCScriptSupport.h"

namespace kite {

namespace {

LocationService* sLocationServiceInst = nullptr;
LocationServiceManager* sLocationServiceManager = nullptr;
// Instance makes each of these and Free destroys them. The delegate object points back at the
// service, and the manager points at the delegate, but neither pointer owns its target.
HostLocationManager* sLocationManager = nullptr;

// Until told otherwise the host's user has allowed location use: there is
// no prompt to answer.
int s_authorizationStatus = HostLocationManager::kAuthorized;

double Radians(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace

// ------------------------------------------------------------ LocationServiceManager

void LocationServiceManager::didUpdateToLocation(double newLatitude, double newLongitude) {
    // Only the first position changes readiness. It sets the flag on the delegate object and,
    // through friend access, on the service. Later positions leave both flags set.
    if (!isReady) {
        isReady = true;
        if (service) service->m_ready = true;
    }
    hasLocation = true;
    latitude = newLatitude;
    longitude = newLongitude;
    // Set on every position. A second position before the next frame only overwrites latitude and
    // longitude, so _update reports the newest one once.
    pendingUpdate = true;
}

void LocationServiceManager::didChangeAuthorizationStatus(int status) {
    // Any status other than authorised clears the flag, restricted included. isLocatingPermitted
    // does not read this flag; it reads the class-wide status.
    hasPermission = status == HostLocationManager::kAuthorized;
}

float LocationServiceManager::getLatitude() const { return hasLocation ? static_cast<float>(latitude) : 0.0f; }

float LocationServiceManager::getLongitude() const { return hasLocation ? static_cast<float>(longitude) : 0.0f; }

// ------------------------------------------------------------ HostLocationManager

HostLocationManager::HostLocationManager() {}

HostLocationManager::~HostLocationManager() {}

int HostLocationManager::authorizationStatus() { return s_authorizationStatus; }

void HostLocationManager::setAuthorizationStatus(int status) {
    s_authorizationStatus = status;
    // Only the live manager's delegate hears the change. With no manager the status is just
    // stored, and a later setDelegate passes it on.
    if (sLocationManager && sLocationManager->m_delegate) sLocationManager->m_delegate->didChangeAuthorizationStatus(status);
}

bool HostLocationManager::ParseAuthorization(const std::string& word, int* status) {
    if (word == "authorised") {
        *status = kAuthorized;
    } else if (word == "denied") {
        *status = kDenied;
    } else if (word == "undetermined") {
        *status = kNotDetermined;
    } else {
        // An unknown word leaves *status as it was.
        return false;
    }
    return true;
}

void HostLocationManager::setDelegate(LocationServiceManager* delegate) {
    m_delegate = delegate;
    if (delegate) delegate->didChangeAuthorizationStatus(s_authorizationStatus);
}

bool HostLocationManager::injectPosition(double latitude, double longitude) {
    HostLocationManager* manager = sLocationManager;
    // Each failed condition drops the position without a trace. For example, after
    // setAuthorizationStatus(kDenied) this returns false and the last recorded position stays.
    if (!manager || !manager->m_updating || s_authorizationStatus != kAuthorized || !manager->m_delegate) return false;
    manager->m_delegate->didUpdateToLocation(latitude, longitude);
    return true;
}

// ------------------------------------------------------------ LocationService

LocationService* LocationService::Instance() {
    // The pieces are made in this order so each link has its target. setDelegate then gives the
    // new delegate the current status at once, which sets hasPermission.
    if (!sLocationServiceInst) sLocationServiceInst = new LocationService();
    if (!sLocationServiceManager) {
        sLocationServiceManager = new LocationServiceManager();
        sLocationServiceManager->service = sLocationServiceInst;
    }
    if (!sLocationManager) {
        sLocationManager = new HostLocationManager();
        sLocationManager->setDesiredAccuracy(HostLocationManager::kAccuracyHundredMeters);
        sLocationManager->setDelegate(sLocationServiceManager);
    }
    return sLocationServiceInst;
}

void LocationService::Free() {
    // The handler goes with the service: nothing can call it any more, and a
    // script that frees and makes the service again must not pile them up.
    if (sLocationServiceInst && sLocationServiceInst->m_scriptHandler)
        RemoveScriptHandler(sLocationServiceInst->m_scriptHandler);
    delete sLocationServiceInst;
    sLocationServiceInst = nullptr;
    delete sLocationServiceManager;
    sLocationServiceManager = nullptr;
    delete sLocationManager;
    sLocationManager = nullptr;
}

void LocationService::update() {
    if (sLocationServiceInst) sLocationServiceInst->_update();
}

bool LocationService::isLocatingPermitted() const {
    return HostLocationManager::authorizationStatus() == HostLocationManager::kAuthorized;
}

bool LocationService::isLocatingDenied() const {
    return HostLocationManager::authorizationStatus() == HostLocationManager::kDenied;
}

void LocationService::startUpdatingLocation() {
    if (sLocationManager) sLocationManager->startUpdatingLocation();
}

void LocationService::stopUpdatingLocation() {
    if (sLocationManager) sLocationManager->stopUpdatingLocation();
}

float LocationService::getGPSLatitude() const { return sLocationServiceManager ? sLocationServiceManager->getLatitude() : 0; }

float LocationService::getGPSLongitude() const {
    return sLocationServiceManager ? sLocationServiceManager->getLongitude() : 0;
}

CCPoint LocationService::getGPSLocation() const { return CCPointMake(getGPSLatitude(), getGPSLongitude()); }

float LocationService::calcGPSDistance(const CCPoint& a, const CCPoint& b) const {
    // x holds latitude and y longitude, as in getGPSLocation. Example: from (0, 0) to (0, 1), dLat
    // is 0 and dLon is about 0.017453 rad. That gives h about 7.615e-5 and c about 0.017453, so
    // the distance is about 111195 m.
    const double lat1 = Radians(a.x);
    const double lat2 = Radians(b.x);
    const double dLat = lat2 - lat1;
    const double dLon = Radians(static_cast<double>(b.y) - a.y);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // h can creep past 1 by rounding for antipodal points.
    const double c = 2 * std::asin(std::sqrt(std::fmin(1.0, h)));
    // The metres are cut to float, which keeps about seven significant digits.
    return static_cast<float>(kEarthRadius * c);
}

void LocationService::registerScriptHandler(int handler) {
    // The same reference handed in again stays valid; releasing it would
    // leave the service calling a dead one.
    if (m_scriptHandler && m_scriptHandler != handler) RemoveScriptHandler(m_scriptHandler);
    m_scriptHandler = handler;
}

void LocationService::_update() {
    // When no position has arrived since the last call, nothing is sent, so a frame without news
    // makes no script call.
    if (!sLocationServiceManager || !sLocationServiceManager->pendingUpdate) return;
    // Cleared before the call: the handler may free the service (and with it
    // the delegate object).
    sLocationServiceManager->pendingUpdate = false;
    CallScriptHandler(m_scriptHandler, "LocationService::_update", "dd", sLocationServiceManager->getLatitude(),
                      sLocationServiceManager->getLongitude());
}

}  // namespace kite
