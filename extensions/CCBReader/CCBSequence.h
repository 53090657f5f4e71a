// The timelines of a ".ccbi" document: a sequence (CCBSequence), the
// keyframed properties of one node in one sequence (CCBSequenceProperty) and
// their keyframes (CCBKeyframe). The reader makes them; the timeline manager
// keeps them.
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

class CCBKeyframe : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCBKeyframe() = default;
    ~CCBKeyframe() override;
    CCBKeyframe(const CCBKeyframe&) = delete;
    CCBKeyframe& operator=(const CCBKeyframe&) = delete;

    CCObject* getValue() const { return m_pValue; }
    // Holds the new value and gives up the old one (either may be null).
    void setValue(CCObject* value);
    float getTime() const { return m_fTime; }
    void setTime(float time) { m_fTime = time; }
    int getEasingType() const { return m_nEasingType; }
    void setEasingType(int type) { m_nEasingType = type; }
    float getEasingOpt() const { return m_fEasingOpt; }
    void setEasingOpt(float option) { m_fEasingOpt = option; }

private:
    CCObject* m_pValue = nullptr;
    float m_fTime = 0;
    int m_nEasingType = 0;
    float m_fEasingOpt = 0;
};

class CCBSequence : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }
    const char* getName() const { return m_name.c_str(); }
    void setName(const char* name) { m_name = name ? name : ""; }
    int getSequenceId() const { return m_nSequenceId; }
    void setSequenceId(int id) { m_nSequenceId = id; }
    int getChainedSequenceId() const { return m_nChainedSequenceId; }
    void setChainedSequenceId(int id) { m_nChainedSequenceId = id; }

private:
    float m_fDuration = 0;
    std::string m_name;
    int m_nSequenceId = 0;
    int m_nChainedSequenceId = 0;
};

class CCBSequenceProperty : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCBSequenceProperty();
    ~CCBSequenceProperty() override;
    CCBSequenceProperty(const CCBSequenceProperty&) = delete;
    CCBSequenceProperty& operator=(const CCBSequenceProperty&) = delete;

    virtual bool init();

    const char* getName() const { return m_name.c_str(); }
    void setName(const char* name) { m_name = name ? name : ""; }
    int getType() const { return m_nType; }
    void setType(int type) { m_nType = type; }
    // The array itself: the reader appends to it.
    CCArray* getKeyframes() { return m_pKeyframes; }

private:
    std::string m_name;
    int m_nType = 0;
    CCArray* m_pKeyframes = nullptr;
};

}  // namespace extension
}  // namespace kite
