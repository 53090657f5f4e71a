// Particle effect scripts from a pack: the XML reader of techniques,
// emitters, affectors and renderers, through the template cache as the
// effect manager reads them, then written back and read again.
// Seeds: the effect scripts of the engine's tests (copied at build time),
// and a script of every element type made here. Property: what the reader
// made, the writer writes as a script the reader takes again.
#include <string>

#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleSystemReader.h"
#include "kite/platform/CCCommon.h"

namespace {
void Quiet(int, const char*, void*) {}
}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("every-kind",
              "<ParticleSystem is_cycle=\"true\"><cycle_total_time>2</cycle_total_time>"
              "<Technique><particle_quota>20</particle_quota><emitted_emitter_quota>3</emitted_emitter_quota>"
              "<render type=\"Billboard\"><texture_name>a.png</texture_name><billboard_type>2</billboard_type></render>"
              "<Emitter type=\"Box\"><emission_rate>50</emission_rate><box_width>10</box_width></Emitter>"
              "<Emitter type=\"Circle\"><radius>4</radius></Emitter><Emitter type=\"Line\"/><Emitter type=\"Point\"/>"
              "<Emitter type=\"Sphere\"/><Emitter type=\"Position\"/>"
              "<Affector type=\"Colour\"><colour_aff_time_colour>0 1 1 1 1</colour_aff_time_colour></Affector>"
              "<Affector type=\"Scale\"/><Affector type=\"Rotation\"/><Affector type=\"Deflector\"/>"
              "<Affector type=\"LinearForce\"/><Affector type=\"Unknown\"/></Technique></ParticleSystem>");
    seeds.Add("huge-quota",
              "<ParticleSystem><Technique><particle_quota>4294967295</particle_quota>"
              "<render type=\"Billboard\"/><Emitter type=\"Point\"><emission_rate>1e30</emission_rate></Emitter>"
              "</Technique></ParticleSystem>");
    seeds.Add("unclosed", "<ParticleSystem><Technique><Emitter type=\"Box\">");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        kite::fuzz::HeadlessStage();
        kite::CCSetLogObserver(&Quiet, nullptr);
        return true;
    }();
    (void)quiet;
    kite::CCParticleSystemReader reader;
    kite::CCMyParticleSystem* effect = reader.ParseBuffer(reinterpret_cast<const char*>(data), "fuzz", size);
    if (effect) {
        engine_sdk::TiXmlDocument written;
        kite::CCParticleSystemReader::WriteDocument(effect, &written);
        engine_sdk::TiXmlPrinter printer;
        written.Accept(&printer);
        const std::string text = printer.CStr();
        kite::CCParticleDataManager::PurgeParticleDataMgr();
        KITE_FUZZ_CHECK(reader.ParseBuffer(text.data(), "fuzz", text.size()) != nullptr);
    }
    // Templates are cached by name: each input starts from none.
    kite::CCParticleDataManager::PurgeParticleDataMgr();
    kite::fuzz::DrainAutorelease();
    return 0;
}
