// CCWaterEffect: animated water over the cells of a map, in one game scene.
//
// Every water cell is four quarters; each quarter is a water sprite running
// the effect's csprite animation, seen through a mask sprite (a
// CCSpritesBlender in the scene's render group 32). The mask tile a quarter
// shows depends on which of the cell's eight neighbours are water too, so
// cells join seamlessly and shores fade out:
//
//   cell (x, y), quarters of qw x qh points     shore bits (neighbour dx, dy)
//   ┌────┬────┐                                  4 (-1,-1)  2 (0,-1)  8 (1,-1)
//   │ 0  │ 1  │   offsets (0,0) (1,0)            1 (-1, 0)     cell  128 (1, 0)
//   ├────┼────┤                                 16 (-1, 1) 64 (0, 1) 32 (1, 1)
//   │ 3  │ 2  │   offsets (0,1) (1,1)
//   └────┴────┘   the opposite of bit b is 128 / b
//
// A bit is set while that neighbour is not a water cell of this effect.
// Every quarter's animation starts at the engine time, so all quarters show
// the same frame whenever they were made.
//
// Each record retains its four blenders and animations and removes the
// blenders from their parent when it goes: a scene that ends takes its
// render groups with it, and an animation that played once is dropped by the
// action manager, so neither may be reached through a bare pointer. The
// manager deletes a scene's effects when the scene ends.
//
// Main thread only. Created and deleted by CCWaterEffectManager.
#pragma once

#include <map>
#include <string>

namespace kite {

class CCGameScene;
class CCResSpriteAnimate;
class CCSprite;
class CCSpritesBlender;

// A cell's map coordinates; ordered by x, then y.
struct MapCoord {
    int x = 0;
    int y = 0;
    MapCoord() = default;
    MapCoord(int cx, int cy) : x(cx), y(cy) {}
    bool operator<(const MapCoord& other) const { return x != other.x ? x < other.x : y < other.y; }
};

// One water cell. Nodes and animations are retained while the record lives.
struct UnitElement {
    int x = 0;
    int y = 0;
    unsigned int shoreFlags = 0;
    CCResSpriteAnimate* animations[4] = {};
    CCSpritesBlender* nodes[4] = {};
};

class CCWaterEffect {
public:
    // Shore bits by neighbour.
    enum : unsigned int {
        kShoreLeft = 1,
        kShoreAbove = 2,
        kShoreAboveLeft = 4,
        kShoreAboveRight = 8,
        kShoreBelowLeft = 16,
        kShoreBelowRight = 32,
        kShoreBelow = 64,
        kShoreRight = 128,
    };
    // The render group the quarters are shown in.
    static constexpr int kRenderGroup = 32;
    // Quarters smaller than this are raised to it.
    static constexpr int kMinQuarterSize = 32;

    CCWaterEffect(CCGameScene* scene, int quarterWidth, int quarterHeight, float alpha, const std::string& animPath);
    virtual ~CCWaterEffect();

    CCWaterEffect(const CCWaterEffect&) = delete;
    CCWaterEffect& operator=(const CCWaterEffect&) = delete;

    // False when the cell exists.
    bool AddElement(int x, int y);
    // False when there is no such cell.
    bool DelElement(int x, int y);
    bool IsExistElement(int x, int y) const;
    // Null when missing.
    UnitElement* GetElement(int x, int y);

    // Negative ratios become 0; every quarter animation takes the ratio.
    void SetWaterSpeedRadio(float ratio);
    float GetWaterSpeedRatio() const { return m_fSpeedRatio; }
    // Acts only on a change of 0.000001 or more.
    void ResetAlpha(float alpha);
    float GetAlpha() const { return m_fAlpha; }

    int GetQuarterWidth() const { return m_nQuarterWidth; }
    int GetQuarterHeight() const { return m_nQuarterHeight; }
    const std::string& GetAnimPath() const { return m_strAnimPath; }
    CCGameScene* GetScene() const { return m_pScene; }
    size_t GetElementCount() const { return m_elements.size(); }

    // The quarter's neighbour code (a·8 + b·4 + c·2 + d of its 2 x 2 block of
    // the cell's surroundings), from the record's shore bits.
    static int QuarterCode(unsigned int shoreFlags, int quarter);

protected:
    // Null when the cell exists; the record is not yet in the map.
    UnitElement* CreateElement(int x, int y);
    // The four mask rectangles from the shore bits.
    void UpdateElement(UnitElement* element);
    // Removes the record's blenders from their parent and frees it.
    void DelElement(UnitElement* element);

private:
    std::map<MapCoord, UnitElement*> m_elements;  // owned
    int m_nQuarterWidth;
    int m_nQuarterHeight;
    std::string m_strAnimPath;
    float m_fAlpha;
    float m_fSpeedRatio = 1.0f;
    CCGameScene* m_pScene;  // not retained: the manager drops the effect when the scene ends
};

}  // namespace kite
