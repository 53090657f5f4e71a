/*
 * Keeps the category and activity the game asked for, fails either request when the host's flags
 * say so, and passes interruptions to the delegate and then to LongAudioPlayer.
 */
#include "KiteAudio/linux/CDAudioSession.h"

#include "KiteAudio/linux/LongAudioPlayer.h"

CDAudioSession& CDAudioSession::sharedInstance() {
    static CDAudioSession session;
    return session;
}

bool CDAudioSession::setCategory(CDAudioSessionCategory category) {
    if (categoryFails_) return false;
    category_ = category;
    return true;
}

bool CDAudioSession::setActive(bool active) {
    // Counted before the failure check, so refused attempts are counted as well.
    ++activationAttempts_;
    if (activationFails_) return false;
    active_ = active;
    return true;
}

void CDAudioSession::beginInterruption() {
    if (delegate_) delegate_->beginInterruption();
    LongAudioPlayer::notifyInterruption(true);
}

void CDAudioSession::endInterruption() {
    if (delegate_) delegate_->endInterruption();
    LongAudioPlayer::notifyInterruption(false);
}

// Assigning a default-built session clears the delegate and the attempt count, and restores the
// route, category and flags.
void CDAudioSession::reset() { *this = CDAudioSession(); }
