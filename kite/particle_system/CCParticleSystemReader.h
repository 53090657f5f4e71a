// Effect scripts: the reader and writer of the XML form, and the listener of
// a script's asynchronous load.
//
//   <ParticleSystem is_cycle="false">        root (any name when reading)
//     <cycle_total_time>2</cycle_total_time>  effect settings
//     <Technique>
//       <particle_quota>20</particle_quota>   technique settings
//       <render type="Billboard">...</render>
//       <Emitter type="Box">...</Emitter>
//       <Affector type="Colour">...</Affector>
//     </Technique>
//   </ParticleSystem>
//
// Scripts come from the update server: a document that does not parse, has
// no root or names a template already cached gives no template; elements of
// unknown types are skipped with a log line.
#pragma once

#include <cstdint>
#include <string>

#include "kite/particle_system/EngineSdkXml.h"
#include "kite/resource/ResRecords.h"

namespace kite {

class CCMyParticleSystem;

class CCParticleSystemReader {
public:
    virtual ~CCParticleSystemReader() = default;
    // Exactly `length` bytes, as one document, into a template named `name`.
    virtual CCMyParticleSystem* ParseBuffer(const char* text, const std::string& name, unsigned long length);
    // A plain-text file; the template takes the file's base name.
    virtual CCMyParticleSystem* ParseFile(const std::string& path);
    // Writes the canonical layout; settings only where they differ from
    // their defaults.
    virtual void SaveScript(CCMyParticleSystem* effect, const std::string& path);

    CCMyParticleSystem* ParseScript(engine_sdk::TiXmlDocument* document, const std::string& name);
    // The document SaveScript writes, for callers that keep it in memory.
    static void WriteDocument(CCMyParticleSystem* effect, engine_sdk::TiXmlDocument* document);
};

// Hands a loaded script to its effect on the main thread. Made for each load
// and ended by the resource service with Free.
class ParticleSystemLoader final : public IResourceLoadListner {
public:
    ParticleSystemLoader(CCMyParticleSystem* effect, const std::string& path);

    void ParserResource(ResLoadInfo& info) override;
    void OperationCompleted(uint64_t handle, ResLoadInfo& info) override;
    void Free() override;

    // Loaders not yet freed: script loads still in the resource service.
    static int LiveCount();

private:
    ~ParticleSystemLoader();

    CCMyParticleSystem* m_pEffect;  // not owned
    std::string m_strPath;
};

}  // namespace kite
