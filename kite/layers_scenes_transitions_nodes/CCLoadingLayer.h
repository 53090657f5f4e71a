// CCLoadingLayer: the screen that stays up while the update flow
// (CCLoadingManager) runs.
//
//   +--------------------------------------------------------------+
//   |                  background (window height / 640)            |
//   |                                                              |
//   |   speed:12.0KB      size:1.0 MB/ 2.0MB      percent:50%      |  y 33.5
//   |           [=========*-------------------]  bar 626 x 15      |  y 0
//   |                        tips                    [update]      |  y -26 (60)
//   |                                        [start]               |  y -50
//   +--------------------------------------------------------------+
//   (container coordinates: the container's lower-left corner sits at
//   (-w/2, -3h/8) of the layer, so x w/2 is the window's middle)
//
// The manager writes to it: tips (setString, seitipsColor, setFontWeight),
// the bar (SetSlider; the glow effect at its head follows), the three
// download figures (updateloadResult, from the resource service's speeds and
// downloaded size and the manager's total), the start button
// (ShowEnterGameButtion) and the update-message button (made visible by the
// manager). The layer talks back only from its buttons: the update-message
// button brings the force-update prompt up again, the start button enters
// the game at once on Wi-Fi and otherwise opens the background-download
// question first. The question does not swallow touches, so a second press
// of the start button under it opens a second question; the layer then
// knows only the second, and its buttons close only that one.
//
// Texts come from ConfigTable.LoadingModule and AlertCnLanguage, each cut to
// 255 bytes at a character boundary. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kite/cocoa/ccTypes.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {

class CCLabelTTF;
class CCMyParticleSystem;
class CCSpriteUI;

namespace extension {
class CCControl;
class CCControlButton;
class CCControlSlider;
}  // namespace extension

class CCLoadingLayer : public CCLayer {
public:
    // The bar's length in points, which the glow's x follows.
    static constexpr float kBarWidth = 626.0f;

    CCLoadingLayer();
    ~CCLoadingLayer() override;

    // The effect roots and the two effects; each call adds one more effect
    // to the start button.
    void AddParticle();
    void SetSlider(double value);
    // Refreshes the three download figures from the resource service and
    // the manager's total; the argument is not used.
    void updateloadResult(double value);
    // What the figures are made of.
    struct DownloadFigures {
        double globalSpeed;     // bytes per millisecond, shown as KB
        double currentSpeed;
        double downloadedBytes;
        uint32_t totalKB;
    };
    // Shows the three figures made of `figures`.
    void ShowFigures(const DownloadFigures& figures);
    void setString(const std::string& text);
    void seitipsColor(const ccColor3B& color);
    void setFontWeight(unsigned int weight);
    void ShowEnterGameButtion();
    void Update();

    void touchUpInsideAction(CCObject* sender = nullptr, unsigned int event = 0);
    void touchUpInsideActionEnterGame(CCObject* sender = nullptr, unsigned int event = 0);
    void touchUpInsideActionConfirmBackGroup(CCObject* sender = nullptr, unsigned int event = 0);
    void touchUpInsideActionCancleBackGroup(CCObject* sender = nullptr, unsigned int event = 0);
    // The background-download question, autoreleased and not yet added.
    extension::CCControl* createAlertBackGroupWindow();
    // Ends the director and the process; no control is bound to it.
    void closeCallback(CCObject* sender);

    // The parts the manager and tests reach.
    extension::CCControlButton* getUpdateButton() const { return m_update_button; }
    extension::CCControlButton* getStartButton() const { return m_start_button; }
    extension::CCControl* getAlertWindow() const { return m_alert; }
    extension::CCControl* getContainer() const;
    extension::CCControlSlider* getProgressBar() const { return m_progress; }
    CCMyParticleSystem* getProgressEffect() const { return m_progress_effect; }
    CCLabelTTF* getTipsLabel() const { return m_tips; }
    CCLabelTTF* getSpeedLabel() const { return m_speed; }
    CCLabelTTF* getSizeLabel() const { return m_size; }
    CCLabelTTF* getPercentLabel() const { return m_percent; }
    CCSpriteUI* getBackground() const { return m_background; }
    const std::string& getLoadingText(const std::string& key) const;

private:
    extension::CCControlButton* m_update_button = nullptr;
    extension::CCControlButton* m_start_button = nullptr;
    extension::CCControl* m_alert = nullptr;
    CCLabelTTF* m_tips = nullptr;
    CCLabelTTF* m_percent = nullptr;
    CCLabelTTF* m_speed = nullptr;
    CCLabelTTF* m_size = nullptr;
    // The figures are formatted here: a refresh allocates nothing but the
    // labels' pictures.
    char* m_text = nullptr;
    CCSpriteUI* m_background = nullptr;
    float m_background_scale = 1.0f;
    std::map<std::string, std::string> m_loading_texts;
    CCMyParticleSystem* m_progress_effect = nullptr;
    extension::CCControlSlider* m_progress = nullptr;
};

}  // namespace kite
