// CCWaterEffectManager: the process-wide owner of the water effects.
//
// Effects are kept per game scene by name. The manager also holds what the
// effects share: the water folder (animation path = folder + name +
// ".csprite"), the cell size (an effect's quarters are half a cell), the
// mask atlas's texture name and the table from a quarter's neighbour code to
// its rectangle in that atlas, and the scene height that turns map rows into
// screen y.
//
// The 4 x 4 mask atlas: code k = a·8 + b·4 + c·2 + d (a top-left, b
// top-right, c bottom-left, d bottom-right; 1 where the corner has water)
// sits in column k mod 4 and row k div 4, inset by 0.005 on every side so
// that filtering never reaches the next tile:
//
//   u → 0      0.25     0.5      0.75     1
//   v ┌────────┬────────┬────────┬────────┐
//   0 │   0    │   1    │   2    │   3    │
//     ├────────┼────────┼────────┼────────┤
//     │   4    │   5    │   6    │   7    │
//     ├────────┼────────┼────────┼────────┤
//     │   8    │   9    │   10   │   11   │
//     ├────────┼────────┼────────┼────────┤
//     │   12   │   13   │   14   │   15   │
//   1 └────────┴────────┴────────┴────────┘
//
// The manager watches the game scenes: when one is destroyed, its effects
// are deleted with it (DelSceneWaterEffect), so nothing points into a scene
// that has gone and a new scene at the same address starts without water.
// RegisterWithDirector puts the purge in the director's water slot.
//
// Main thread only.
#pragma once

#include <map>
#include <string>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCGameScene;
class CCWaterEffect;

// A texture rectangle: left, top, right, bottom.
struct RealRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    RealRect() = default;
    RealRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
};

class CCWaterEffectManager : public CCObject {
public:
    static CCWaterEffectManager* SharedWaterEffectMgr();
    // Deletes the manager with every effect; nothing when there is none.
    static void PurgeWaterEffectMgr();
    // The purge runs when the director ends, in the director's water slot.
    static void RegisterWithDirector();

    ~CCWaterEffectManager() override;

    // ----- configuration
    // A non-empty folder ending in neither "/" nor "\\" gets "/" appended.
    void InitWaterPath(const std::string& folder, const std::string& maskTex, int cellWidth, int cellHeight);
    void UpdateSenceInfo(int width, int height);
    const std::string& GetMaskTex() const { return m_strMaskTex; }
    int GetSceneHeight() const { return m_nSceneHeight; }
    const std::string& GetWaterPath() const { return m_strWaterPath; }
    // Keeps an existing code's rectangle.
    void AddMaskTex(int a, int b, int c, int d, const RealRect& rect);
    // The code's rectangle, or the whole-water tile without inset.
    RealRect& GetMaskUV(int a, int b, int c, int d);

    // ----- effects (every call on a missing effect answers false, null or 0)
    bool CreateWaterEffect(CCGameScene* scene, const std::string& name, float alpha);
    CCWaterEffect* GetWaterEffect(CCGameScene* scene, const std::string& name);
    bool IsExistWaterEffect(CCGameScene* scene, const std::string& name);
    bool AddWaterElement(CCGameScene* scene, const std::string& name, int x, int y);
    bool DelWaterElement(CCGameScene* scene, const std::string& name, int x, int y);
    bool IsExistWaterElement(CCGameScene* scene, const std::string& name, int x, int y);
    bool ResetWaterAlpha(CCGameScene* scene, const std::string& name, float alpha);
    bool SetWaterSpeedRadio(CCGameScene* scene, const std::string& name, float ratio);
    float GetWaterSpeedRatio(CCGameScene* scene, const std::string& name);
    bool DelWaterEffect(CCGameScene* scene, const std::string& name);
    void DelSceneWaterEffect(CCGameScene* scene);
    void Clear();

private:
    CCWaterEffectManager();
    static void OnSceneEnd(CCGameScene* scene);

    std::map<CCGameScene*, std::map<std::string, CCWaterEffect*>> m_effects;  // effects owned
    std::map<int, RealRect> m_maskTable;
    std::string m_strMaskTex;
    std::string m_strWaterPath;
    int m_nCellWidth = 256;
    int m_nCellHeight = 256;
    int m_nSceneWidth = 0;
    int m_nSceneHeight = 0;
};

}  // namespace kite
