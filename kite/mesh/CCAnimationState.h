// Animation states: where an entity is in each animation of its skeleton,
// how much each counts, whether it loops and whether it plays.
//
// A set owns one state per animation and keeps the enabled ones in the order
// they were (last) enabled; CCSkeleton::setAnimationState applies them in
// that order. The set's dirty number moves on every change a user can see
// (time and weight changes count only for enabled states), so an entity can
// tell whether its pose needs working out again. A zero-length animation
// stays at time 0.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace kite {

class CCAnimationStateSet;

class CCAnimationState {
public:
    CCAnimationState(const std::string& animName, CCAnimationStateSet* parent, float timePos, float length,
                     float weight = 1.0f, bool enabled = false);
    CCAnimationState(CCAnimationStateSet* parent, const CCAnimationState& other);
    virtual ~CCAnimationState();

    const std::string& getAnimationName() const { return m_animationName; }
    float getTimePosition() const { return m_timePos; }
    void setTimePosition(float timePos);
    float getLength() const { return m_length; }
    void setLength(float length) { m_length = length; }
    float getWeight() const { return m_weight; }
    void setWeight(float weight);
    void addTime(float offset) { setTimePosition(m_timePos + offset); }
    bool hasEnded() const { return m_timePos >= m_length && !m_loop; }
    bool getEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool getLoop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    CCAnimationStateSet* getParent() const { return m_parent; }

    bool operator==(const CCAnimationState& rhs) const;
    bool operator!=(const CCAnimationState& rhs) const { return !(*this == rhs); }
    void copyStateFrom(const CCAnimationState& other);

    void createBlendMask(size_t blendMaskSizeHint, float initialWeight = 1.0f);
    void destroyBlendMask();
    void _setBlendMask(const std::vector<float>* blendMask);
    void _setBlendMaskData(const float* blendMaskData);
    void setBlendMaskEntry(size_t boneHandle, float weight);
    bool hasBlendMask() const { return m_blendMask != nullptr; }
    const std::vector<float>* getBlendMask() const { return m_blendMask; }

private:
    std::vector<float>* m_blendMask = nullptr;
    std::string m_animationName;
    CCAnimationStateSet* m_parent;
    float m_timePos;
    float m_length;
    float m_weight;
    bool m_enabled;
    bool m_loop = true;
};

class CCAnimationStateSet {
public:
    typedef std::list<CCAnimationState*> EnabledAnimationStateList;

    CCAnimationStateSet();
    CCAnimationStateSet(const CCAnimationStateSet& other);
    CCAnimationStateSet& operator=(const CCAnimationStateSet&) = delete;
    ~CCAnimationStateSet();

    CCAnimationState* createAnimationState(const std::string& animName, float timePos, float length,
                                           float weight = 1.0f, bool enabled = false);
    CCAnimationState* getAnimationState(const std::string& name) const;
    bool hasAnimationState(const std::string& name) const;
    void removeAnimationState(const std::string& name);
    void removeAllAnimationStates();
    const EnabledAnimationStateList& GetEnabledAnimationStateList() const { return m_enabledAnimationStates; }
    const std::map<std::string, CCAnimationState*>& GetAnimationStates() const { return m_animationStates; }

    void _notifyDirty() { ++m_dirtyFrameNumber; }
    void _notifyAnimationStateEnabled(CCAnimationState* target, bool enabled);
    uint32_t getDirtyFrameNumber() const { return m_dirtyFrameNumber; }

private:
    uint32_t m_dirtyFrameNumber = 0xFFFFFFFFu;
    std::map<std::string, CCAnimationState*> m_animationStates;
    EnabledAnimationStateList m_enabledAnimationStates;
};

}  // namespace kite
