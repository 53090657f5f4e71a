/*
 * Turns effect script XML into cached template effects, writes effects back as XML, and delivers
 * asynchronously loaded scripts to their effect. Reading goes through ParseBuffer or ParseFile
 * into ParseScript. ParseScript asks the shared data manager for a new template and hands each
 * Technique element to a new technique; other root children that hold text become effect settings.
 * ParticleSystemLoader counts live instances in s_liveLoaders and, on completion, passes the
 * loaded bytes to the effect.
 */
#include "kite/particle_system/CCParticleSystemReader.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/StrUtil.h"

namespace kite {

namespace {

// Raised by each loader's constructor and lowered by its destructor; LiveCount reports it.
int s_liveLoaders = 0;

// Appends a child element named name whose only content is text.
void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

}  // namespace

CCMyParticleSystem* CCParticleSystemReader::ParseBuffer(const char* text, const std::string& name,
                                                        unsigned long length) {
    if (!text) return nullptr;
    // The parser reads to a terminating zero; the delivered bytes need not
    // end in one.
    std::vector<char> copy(text, text + length);
    // Example: 5 delivered bytes become a 6-byte buffer ending in zero.
    copy.push_back('\0');
    engine_sdk::TiXmlDocument document;
    document.Parse(copy.data());
    // The caller names the failure (the loader logs the script's path).
    if (document.Error()) return nullptr;
    return ParseScript(&document, name);
}

CCMyParticleSystem* CCParticleSystemReader::ParseFile(const std::string& path) {
    std::string base, extension, folder;
    // Only the base name is used; the extension and folder are discarded.
    StrUtil::splitFullFilename(path, base, extension, folder);
    engine_sdk::TiXmlDocument document;
    if (!document.LoadFile(path.c_str())) {
        CCLog(kLogWarning, "particle script %s: %s", path.c_str(), document.ErrorDesc());
        return nullptr;
    }
    return ParseScript(&document, base);
}

CCMyParticleSystem* CCParticleSystemReader::ParseScript(engine_sdk::TiXmlDocument* document,
                                                        const std::string& name) {
    if (!document) return nullptr;
    engine_sdk::TiXmlElement* root = document->RootElement();
    if (!root) return nullptr;
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    // A name already held as a template gives null rather than replacing the existing template.
    if (manager->IsParticleTemplateExist(name)) return nullptr;
    CCMyParticleSystem* effect = manager->CreateTemplate(name);
    if (!effect) return nullptr;
    effect->SetIsTemplate(true);
    // is_cycle is read from the root's attribute, the same form WriteDocument writes.
    if (const char* cycle = root->Attribute("is_cycle")) effect->SetAttribute("is_cycle", cycle);
    for (engine_sdk::TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!std::strcmp(child->Value(), "Technique")) {
            // Techniques are created in document order, and each is filled from its own element.
            effect->CreateTechnique()->ParseScript(child);
        } else if (const char* text = child->GetText()) {
            effect->SetAttribute(child->Value(), text);
        }
    }
    return effect;
}

void CCParticleSystemReader::WriteDocument(CCMyParticleSystem* effect, engine_sdk::TiXmlDocument* document) {
    if (!effect || !document) return;
    engine_sdk::TiXmlElement root("ParticleSystem");
    char text[64];
    // is_cycle is always written, unlike the settings that follow.
    effect->GetAttribute("is_cycle", text, sizeof text);
    root.SetAttribute("is_cycle", text);
    const kmVec3 scale = {effect->getScaleX(), effect->getScaleY(), effect->GetScaleZ()};
    if (!CCParticleHelper::IsEqual(scale, kmVec3{1, 1, 1})) AddText(&root, "ps_scale", CCParticleHelper::ToString(scale));
    if (!CCParticleHelper::IsEqual(effect->GetScaleTime(), 1.0f))
        AddText(&root, "scale_time", CCParticleHelper::ToString(effect->GetScaleTime()));
    if (!CCParticleHelper::IsEqual(effect->GetScaleSpeed(), 1.0f))
        AddText(&root, "scale_speed", CCParticleHelper::ToString(effect->GetScaleSpeed()));
    const CCRect& bound = effect->GetCustomBox();
    char rect[128];
    // The bound is always written, as min x, min y, max x, max y with four decimals each.
    std::snprintf(rect, sizeof rect, "%.4f %.4f %.4f %.4f", bound.getMinX(), bound.getMinY(), bound.getMaxX(),
                  bound.getMaxY());
    AddText(&root, "bound", rect);
    if (!CCParticleHelper::IsEqual(effect->GetCycleTotalTime(), CCMyParticleSystem::DEFAULT_CYCLETIME))
        AddText(&root, "cycle_total_time", CCParticleHelper::ToString(effect->GetCycleTotalTime()));
    // Techniques are saved in index order, so a reload recreates them in the same order.
    for (unsigned int i = 0; i < effect->GetNumTechniques(); ++i) {
        engine_sdk::TiXmlElement technique("Technique");
        effect->GetTechnique(i)->SaveScript(&technique);
        root.InsertEndChild(technique);
    }
    document->InsertEndChild(root);
}

void CCParticleSystemReader::SaveScript(CCMyParticleSystem* effect, const std::string& path) {
    if (!effect) return;
    engine_sdk::TiXmlDocument document;
    WriteDocument(effect, &document);
    if (!document.SaveFile(path.c_str())) CCLog(kLogWarning, "particle script %s cannot be written", path.c_str());
}

// ----- loader

ParticleSystemLoader::ParticleSystemLoader(CCMyParticleSystem* effect, const std::string& path)
    : m_pEffect(effect), m_strPath(path) {
    ++s_liveLoaders;
}

ParticleSystemLoader::~ParticleSystemLoader() { --s_liveLoaders; }

int ParticleSystemLoader::LiveCount() { return s_liveLoaders; }

// Nothing happens on the loading side; the bytes are handled in OperationCompleted.
void ParticleSystemLoader::ParserResource(ResLoadInfo&) {}

void ParticleSystemLoader::OperationCompleted(uint64_t, ResLoadInfo& info) {
    // After Free the effect pointer is null, so a late call does nothing.
    if (!m_pEffect) return;
    if (info.load_result != 0) {
        // The load is over: the effect must not abort it when it goes.
        m_pEffect->OnXmlFileFailed();
        // Every effect made from a missing script hears of it; the log
        // names the script once.
        static std::set<std::string>* reported = new std::set<std::string>();
        // The set is never freed and grows by one entry for each distinct failing path.
        if (reported->insert(m_strPath).second)
            CCLog(kLogWarning, "particle script %s could not be loaded (result %d)", m_strPath.c_str(),
                  static_cast<int>(info.load_result));
        return;
    }
    // A negative length is passed as 0.
    m_pEffect->OnXmlFileFinish(reinterpret_cast<const char*>(info.data),
                               info.data_len > 0 ? static_cast<unsigned long>(info.data_len) : 0);
    // A load that delivered its bytes but still left the effect unfinished is logged.
    if (!m_pEffect->IsLoadFinish())
        CCLog(kLogWarning, "particle script %s could not be read", m_strPath.c_str());
}

// The destructor is private, so this is the only way a loader ends. The pointer is cleared before
// the object is deleted.
void ParticleSystemLoader::Free() {
    m_pEffect = nullptr;
    delete this;
}

}  // namespace kite
