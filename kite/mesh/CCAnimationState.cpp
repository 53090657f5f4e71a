/*
 * Tracks, per animation name, a playback state (time, length, weight, loop, enabled flag and an
 * optional per-bone weight mask) that a set owns. Each state keeps a raw pointer to its set and
 * reports visible changes through _notifyDirty. Enabling goes through
 * _notifyAnimationStateEnabled, which lets the set keep its ordered enabled list. The set creates,
 * deep-copies and deletes its states.
 */
#include "kite/mesh/CCAnimationState.h"

#include <algorithm>
#include <cmath>

namespace kite {

CCAnimationState::CCAnimationState(const std::string& animName, CCAnimationStateSet* parent, float timePos,
                                   float length, float weight, bool enabled)
    : m_animationName(animName),
      m_parent(parent),
      m_timePos(timePos),
      m_length(length),
      m_weight(weight),
      m_enabled(enabled) {
    // The parent must be non-null, since creation itself counts as a change; m_loop keeps its
    // default of true here, unlike in the copying constructor.
    m_parent->_notifyDirty();
}

CCAnimationState::CCAnimationState(CCAnimationStateSet* parent, const CCAnimationState& other)
    : m_animationName(other.m_animationName),
      m_parent(parent),
      m_timePos(other.m_timePos),
      m_length(other.m_length),
      m_weight(other.m_weight),
      m_enabled(other.m_enabled),
      m_loop(other.m_loop) {
    m_parent->_notifyDirty();
}

CCAnimationState::~CCAnimationState() { destroyBlendMask(); }

void CCAnimationState::setTimePosition(float timePos) {
    // An unchanged position neither wraps nor marks the set dirty.
    if (timePos == m_timePos) return;
    m_timePos = timePos;
    if (m_loop) {
        if (m_length == 0) {
            // fmod by 0 is NaN, and a NaN time poses every bone at NaN.
            m_timePos = 0;
        } else {
            // fmod keeps the input's sign: with length 2, an input of -0.5 gives -0.5 and the next
            // line stores 1.5, while an input of 5.0 stores 1.0.
            m_timePos = static_cast<float>(std::fmod(static_cast<double>(m_timePos), static_cast<double>(m_length)));
            if (m_timePos < 0) m_timePos += m_length;
        }
    } else {
        // Non-looping time clamps to [0, length]: with length 2, an input of 3 stores 2, which
        // hasEnded then reports as ended.
        if (m_timePos < 0) m_timePos = 0;
        if (m_timePos > m_length) m_timePos = m_length;
    }
    if (m_enabled) m_parent->_notifyDirty();
}

void CCAnimationState::setWeight(float weight) {
    m_weight = weight;
    if (m_enabled) m_parent->_notifyDirty();
}

// Notifies even when the flag is unchanged, so re-enabling an enabled state moves it to the end of
// the set's enabled order.
void CCAnimationState::setEnabled(bool enabled) {
    m_enabled = enabled;
    m_parent->_notifyAnimationStateEnabled(this, enabled);
}

bool CCAnimationState::operator==(const CCAnimationState& rhs) const {
    return m_animationName == rhs.m_animationName && m_enabled == rhs.m_enabled && m_timePos == rhs.m_timePos &&
           m_weight == rhs.m_weight && m_length == rhs.m_length && m_loop == rhs.m_loop;
}

// Keeps this state's name, parent and blend mask, and marks the set dirty even when the state is
// disabled.
void CCAnimationState::copyStateFrom(const CCAnimationState& other) {
    m_timePos = other.m_timePos;
    m_length = other.m_length;
    m_weight = other.m_weight;
    m_enabled = other.m_enabled;
    m_loop = other.m_loop;
    m_parent->_notifyDirty();
}

// An existing mask is kept whatever its size; the hint is the exact entry count, and a negative
// initial weight becomes 0.
void CCAnimationState::createBlendMask(size_t blendMaskSizeHint, float initialWeight) {
    if (m_blendMask) return;
    m_blendMask = new std::vector<float>(blendMaskSizeHint, initialWeight < 0 ? 0.0f : initialWeight);
}

void CCAnimationState::destroyBlendMask() {
    delete m_blendMask;
    m_blendMask = nullptr;
}

// A missing mask is first made at the source's size, but an existing one keeps its own size, so
// the source must hold at least that many entries.
void CCAnimationState::_setBlendMask(const std::vector<float>* blendMask) {
    if (!blendMask) {
        _setBlendMaskData(nullptr);
        return;
    }
    if (!m_blendMask) createBlendMask(blendMask->size(), 0);
    _setBlendMaskData(blendMask->data());
}

void CCAnimationState::_setBlendMaskData(const float* blendMaskData) {
    if (!blendMaskData) {
        destroyBlendMask();
        return;
    }
    if (m_blendMask) std::copy(blendMaskData, blendMaskData + m_blendMask->size(), m_blendMask->begin());
    if (m_enabled) m_parent->_notifyDirty();
}

void CCAnimationState::setBlendMaskEntry(size_t boneHandle, float weight) {
    // Out-of-range handles and a missing mask are ignored, yet an enabled state still marks the
    // set dirty.
    if (m_blendMask && boneHandle < m_blendMask->size()) (*m_blendMask)[boneHandle] = weight;
    if (m_enabled) m_parent->_notifyDirty();
}

CCAnimationStateSet::CCAnimationStateSet() = default;

// Copies each state under this set, then rebuilds the enabled list in the same order by finding
// the copies by name.
CCAnimationStateSet::CCAnimationStateSet(const CCAnimationStateSet& other) {
    for (const auto& entry : other.m_animationStates)
        m_animationStates[entry.first] = new CCAnimationState(this, *entry.second);
    for (CCAnimationState* state : other.m_enabledAnimationStates)
        m_enabledAnimationStates.push_back(m_animationStates[state->getAnimationName()]);
}

CCAnimationStateSet::~CCAnimationStateSet() { removeAllAnimationStates(); }

CCAnimationState* CCAnimationStateSet::createAnimationState(const std::string& animName, float timePos, float length,
                                                           float weight, bool enabled) {
    // A state already under the name is replaced; it must not stay behind in
    // the enabled list once freed.
    removeAnimationState(animName);
    CCAnimationState* state = new CCAnimationState(animName, this, timePos, length, weight, enabled);
    m_animationStates[animName] = state;
    return state;
}

CCAnimationState* CCAnimationStateSet::getAnimationState(const std::string& name) const {
    auto found = m_animationStates.find(name);
    return found == m_animationStates.end() ? nullptr : found->second;
}

bool CCAnimationStateSet::hasAnimationState(const std::string& name) const {
    return m_animationStates.count(name) != 0;
}

void CCAnimationStateSet::removeAnimationState(const std::string& name) {
    auto found = m_animationStates.find(name);
    if (found == m_animationStates.end()) return;
    // The state is unlinked before deletion so the enabled list never holds a freed pointer;
    // unknown names are ignored.
    m_enabledAnimationStates.remove(found->second);
    delete found->second;
    m_animationStates.erase(found);
}

void CCAnimationStateSet::removeAllAnimationStates() {
    for (auto& entry : m_animationStates) delete entry.second;
    m_animationStates.clear();
    m_enabledAnimationStates.clear();
}

void CCAnimationStateSet::_notifyAnimationStateEnabled(CCAnimationState* target, bool enabled) {
    // Removing first keeps each state in the list at most once; enabling then appends it last.
    m_enabledAnimationStates.remove(target);
    if (enabled) m_enabledAnimationStates.push_back(target);
    _notifyDirty();
}

}  // namespace kite
