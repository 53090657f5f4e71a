// The module interfaces scripts and the script agent reach the value
// animation through. Outside namespace kite, as the bindings name them.
//
// A module dies only through Free; Release (which drops what Init made)
// comes before it. Every creation that answers true hands the setter (and a
// custom getter) to the module; on false the setter stays with the caller,
// while a custom or key-frame getter has been freed already.
#pragma once

#include "kite/animation/AnimValue.h"

class IModule {
public:
    virtual int Init() = 0;
    virtual int Start() = 0;
    virtual int Update() = 0;
    virtual int Stop() = 0;
    virtual int Release() = 0;
    virtual void Free() = 0;

protected:
    virtual ~IModule() {}
};

class IAnimationModule : public IModule {
public:
    // Advances every animation by the time since the previous call.
    virtual void ManualUpdate() = 0;
    virtual bool CreateKeyFrameAnimGetterAsTemplate(const char* name, AnimDataType type,
                                                    const AnimValue* values, unsigned int count,
                                                    bool loop, bool spline) = 0;
    virtual bool CreateAnimationByTemplateGetterWithName(const char* name,
                                                         const char* templateName,
                                                         IAnimValSetter* setter,
                                                         double speedRatio) = 0;
    virtual bool CreateAnimationByTemplateGetter(const char* templateName, IAnimValSetter* setter,
                                                 double speedRatio) = 0;
    virtual bool CreateAnimationByCustomGetterWithName(const char* name, IAnimValGetter* getter,
                                                       IAnimValSetter* setter,
                                                       double speedRatio) = 0;
    virtual bool CreateAnimationByCustomGetter(IAnimValGetter* getter, IAnimValSetter* setter,
                                               double speedRatio) = 0;
    virtual bool CreateAnimationByKeyFrameDataWithName(const char* name, IAnimValSetter* setter,
                                                       double speedRatio, AnimDataType type,
                                                       const AnimValue* values,
                                                       unsigned int count, bool loop,
                                                       bool spline) = 0;
    virtual bool CreateAnimationByKeyFrameData(IAnimValSetter* setter, double speedRatio,
                                               AnimDataType type, const AnimValue* values,
                                               unsigned int count, bool loop, bool spline) = 0;
    // A getter of the key frames that the caller owns (Free); null on bad data.
    virtual IAnimValGetter* CreateKeyFrameAnimValGetterOnFly(AnimDataType type,
                                                             const AnimValue* values,
                                                             unsigned int count, bool loop,
                                                             bool spline) = 0;
    // Every animation and every template goes.
    virtual void ClearAllInfo() = 0;

protected:
    ~IAnimationModule() override {}
};
