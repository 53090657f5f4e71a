/*
 * Keeps the single manager, its per-scene and per-name table of owned water effects, and the
 * settings the effects read back: water folder, mask texture, cell size, scene height and the mask
 * table. The manager is made on first use and hooks OnSceneEnd into the game scene's end
 * observers, so a scene's effects are deleted when that scene ends. The purge unhooks it and
 * deletes every effect. Element, alpha and speed calls only look up the effect by scene and name
 * and forward to it.
 */
#include "kite/water/CCWaterEffectManager.h"

#include "kite/CCEngineServices.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/water/CCWaterEffect.h"

namespace kite {

namespace {

CCWaterEffectManager* s_sharedManager = nullptr;

}  // namespace

CCWaterEffectManager* CCWaterEffectManager::SharedWaterEffectMgr() {
    // Made on first use; a call after a purge makes a fresh manager with default settings and no
    // effects.
    if (!s_sharedManager) s_sharedManager = new CCWaterEffectManager();
    return s_sharedManager;
}

void CCWaterEffectManager::PurgeWaterEffectMgr() {
    // Forgotten first: deleting the effects must not find a half-gone manager.
    CCWaterEffectManager* manager = s_sharedManager;
    // While the delete runs, OnSceneEnd finds no manager and does nothing.
    s_sharedManager = nullptr;
    delete manager;
}

void CCWaterEffectManager::RegisterWithDirector() {
    CCEngineService water;
    // The argument the director passes is not used.
    water.end = [](CCObject*) { PurgeWaterEffectMgr(); };
    CCRegisterEngineService(kCCServiceWaterEffect, water);
}

CCWaterEffectManager::CCWaterEffectManager() {
    for (int k = 0; k < 16; ++k) {
        // Tile k sits at column k mod 4 and row k div 4: k = 5 gives (0.255, 0.255, 0.495, 0.495).
        const float left = 0.25f * (k % 4);
        const float top = 0.25f * (k / 4);
        m_maskTable[k] = RealRect(left + 0.005f, top + 0.005f, left + 0.245f, top + 0.245f);
    }
    // Hooked once per manager; the destructor unhooks it before deleting the effects.
    CCGameScene::addEndObserver(&CCWaterEffectManager::OnSceneEnd);
}

CCWaterEffectManager::~CCWaterEffectManager() {
    CCGameScene::removeEndObserver(&CCWaterEffectManager::OnSceneEnd);
    Clear();
}

void CCWaterEffectManager::OnSceneEnd(CCGameScene* scene) {
    // Static because the scene calls it without an object, so it reaches the manager through the
    // shared pointer.
    if (s_sharedManager) s_sharedManager->DelSceneWaterEffect(scene);
}

void CCWaterEffectManager::InitWaterPath(const std::string& folder, const std::string& maskTex, int cellWidth,
                                         int cellHeight) {
    m_strWaterPath = folder;
    // "water" becomes "water/"; an empty folder stays empty, so paths are just the name plus
    // ".csprite".
    if (!m_strWaterPath.empty() && m_strWaterPath.back() != '/' && m_strWaterPath.back() != '\\')
        m_strWaterPath += "/";
    m_strMaskTex = maskTex;
    m_nCellWidth = cellWidth;
    m_nCellHeight = cellHeight;
}

void CCWaterEffectManager::UpdateSenceInfo(int width, int height) {
    m_nSceneWidth = width;
    m_nSceneHeight = height;
}

void CCWaterEffectManager::AddMaskTex(int a, int b, int c, int d, const RealRect& rect) {
    // insert leaves an existing key alone; a = 1, b = 0, c = 1, d = 1 gives key 11.
    m_maskTable.insert({a * 8 + b * 4 + c * 2 + d, rect});
}

RealRect& CCWaterEffectManager::GetMaskUV(int a, int b, int c, int d) {
    // Returned for any code missing from the table.
    static RealRect defalut(0.75f, 0.75f, 1.0f, 1.0f);
    auto found = m_maskTable.find(a * 8 + b * 4 + c * 2 + d);
    return found == m_maskTable.end() ? defalut : found->second;
}

bool CCWaterEffectManager::CreateWaterEffect(CCGameScene* scene, const std::string& name, float alpha) {
    // operator[] makes the scene's table when it has none, so a scene gets an entry on its first
    // effect.
    std::map<std::string, CCWaterEffect*>& effects = m_effects[scene];
    if (effects.count(name)) return false;
    // Quarters are half a cell, so the default 256 gives 128. Folder "water/" and name "lake" give
    // "water/lake.csprite".
    effects[name] = new CCWaterEffect(scene, m_nCellWidth / 2, m_nCellHeight / 2, alpha,
                                      m_strWaterPath + name + ".csprite");
    return true;
}

CCWaterEffect* CCWaterEffectManager::GetWaterEffect(CCGameScene* scene, const std::string& name) {
    // Uses find rather than operator[], so lookups never add a scene.
    auto sceneEntry = m_effects.find(scene);
    if (sceneEntry == m_effects.end()) return nullptr;
    auto found = sceneEntry->second.find(name);
    return found == sceneEntry->second.end() ? nullptr : found->second;
}

bool CCWaterEffectManager::IsExistWaterEffect(CCGameScene* scene, const std::string& name) {
    return GetWaterEffect(scene, name) != nullptr;
}

bool CCWaterEffectManager::AddWaterElement(CCGameScene* scene, const std::string& name, int x, int y) {
    CCWaterEffect* effect = GetWaterEffect(scene, name);
    return effect && effect->AddElement(x, y);
}

bool CCWaterEffectManager::DelWaterElement(CCGameScene* scene, const std::string& name, int x, int y) {
    CCWaterEffect* effect = GetWaterEffect(scene, name);
    return effect && effect->DelElement(x, y);
}

bool CCWaterEffectManager::IsExistWaterElement(CCGameScene* scene, const std::string& name, int x, int y) {
    CCWaterEffect* effect = GetWaterEffect(scene, name);
    return effect && effect->IsExistElement(x, y);
}

bool CCWaterEffectManager::ResetWaterAlpha(CCGameScene* scene, const std::string& name, float alpha) {
    CCWaterEffect* effect = GetWaterEffect(scene, name);
    if (!effect) return false;
    effect->ResetAlpha(alpha);
    return true;
}

bool CCWaterEffectManager::SetWaterSpeedRadio(CCGameScene* scene, const std::string& name, float ratio) {
    CCWaterEffect* effect = GetWaterEffect(scene, name);
    if (!effect) return false;
    effect->SetWaterSpeedRadio(ratio);
    return true;
}

float CCWaterEffectManager::GetWaterSpeedRatio(CCGameScene* scene, const std::string& name) {
    CCWaterEffect* effect = GetWaterEffect(scene, name);
    // Answers 0 for a missing effect, not the effect's default of 1.
    return effect ? effect->GetWaterSpeedRatio() : 0.0f;
}

bool CCWaterEffectManager::DelWaterEffect(CCGameScene* scene, const std::string& name) {
    auto sceneEntry = m_effects.find(scene);
    if (sceneEntry == m_effects.end()) return false;
    auto found = sceneEntry->second.find(name);
    if (found == sceneEntry->second.end()) return false;
    CCWaterEffect* effect = found->second;
    // Erased before the delete; the scene's table stays in place, possibly empty.
    sceneEntry->second.erase(found);
    delete effect;
    return true;
}

void CCWaterEffectManager::DelSceneWaterEffect(CCGameScene* scene) {
    auto sceneEntry = m_effects.find(scene);
    if (sceneEntry == m_effects.end()) return;
    // Taken out before the deletes: removing a quarter may end a scene whose
    // observer comes back here.
    std::map<std::string, CCWaterEffect*> effects;
    effects.swap(sceneEntry->second);
    m_effects.erase(sceneEntry);
    // Deleting an effect frees its cells and removes their blenders from their parent.
    for (auto& entry : effects) delete entry.second;
}

void CCWaterEffectManager::Clear() {
    std::map<CCGameScene*, std::map<std::string, CCWaterEffect*>> all;
    // Swapped out first, so a DelSceneWaterEffect reached during these deletes finds nothing to
    // delete a second time.
    all.swap(m_effects);
    for (auto& sceneEntry : all)
        for (auto& entry : sceneEntry.second) delete entry.second;
}

}  // namespace kite
