// CCFilmLayer: the opening film shown over the loading screen at launch.
//
// Not a video: a timed slide show. An optional logo screen (the configured
// splash time), then six film steps of still pictures that pan or fade while
// up to three captions a step fade in and out, with a skip button:
//
//   step field   0 built   1 logo   2..7 film steps 1..6   8 ended
//   film step    1        2      3       4       5       6
//   duration ms  8000     1000   6000    6000    3000    8000   (32 s)
//   picture      pans     none   fades   fades   fades   fades
//   captions     3        0      2       2       1       2
//
// Every step's time runs on one step timer: "now" is read at the start of
// each Update and a step ends on the first frame at or past its duration,
// whatever the pictures did (they load through the csprite manager and show
// nothing until they arrive). The captions are read from the configuration's
// AlertCnLanguage table when their step starts, each cut to 511 bytes at a
// character boundary.
//
// The layer has no scheduler entry: the application's frame update calls
// Update once a frame. When the last step ends, or a tap lands on the skip
// button or anywhere on the window-sized touch container, the layer tells
// the application through FilmPlayEnd (on every tap, also after the end).
//
// The step timer reads the clock the layer was given; by default the engine's
// wall clock (kite/support/CCTime.h, which tests replace), multiplied by the
// film speed (SetFilmSpeed; the host's --film-speed) so a run can get through
// the film quickly. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/support/CCTime.h"

namespace kite {

class CCLabelTTF;
class CCSpriteUI;

namespace extension {
class CCControl;
class CCControlButton;
class CCScale9Sprite;
}  // namespace extension

class CCFilmLayer : public CCLayer {
public:
    // Milliseconds since the clock's start, wrapping at 32 bits.
    using StepClock = std::function<uint32_t()>;

    // Builds the layer with the default step timer.
    CCFilmLayer();
    // Builds the layer on `clock` (the film speed does not apply to it).
    explicit CCFilmLayer(StepClock clock);
    ~CCFilmLayer() override;
    // Off the stage the film shows nothing more: its pictures go at once
    // (they are bound to the csprite manager, which ends with the director,
    // while the application may hold the layer a little longer).
    void onExit() override;

    // The per-frame driver, called by the application's frame update.
    void Update();
    // The skip handler: step 8 and FilmPlayEnd, on every call.
    void touchUpInsideActionJump(CCObject* sender, unsigned int event);
    void NotifyFilmEnd();

    void StartNewStep();
    void FinishCurrentStep();
    void StartOpenLoading();
    void StartStep1();
    void StartStep2();
    void StartStep3();
    void StartStep4();
    void StartStep5();
    void StartStep6();

    // The timing functions; they read the fields and change nothing.
    float GetBGMovePos() const;
    float GetBgFadeFactor() const;
    float GetPerfaceFactor() const;
    uint32_t GetPerfaceIndex() const;

    // The default step timer runs `speed` times faster (1 and up; 0 counts
    // as 1). Layers made before keep theirs.
    static void SetFilmSpeed(unsigned speed);
    static unsigned GetFilmSpeed();

    // What tests and the run's checks look at.
    int GetStep() const { return m_step; }
    int GetPanWidth() const { return m_pan_width; }
    int GetCaptionCount() const { return m_caption_count; }
    const std::string& GetCaption(int index) const { return m_captions[index]; }
    uint32_t GetStepDuration() const { return m_step_duration; }
    uint32_t GetStepStart() const { return m_step_start; }
    uint32_t GetNow() const { return m_now; }
    extension::CCControl* GetTouchContainer() const { return m_touch_container; }
    extension::CCControl* GetRootContainer() const { return m_root; }
    extension::CCControlButton* GetSkipButton() const { return m_jump_button; }
    CCLabelTTF* GetCaptionLabel() const { return m_caption_label; }
    CCSpriteUI* GetBackdrop() const { return m_black_back; }
    CCSpriteUI* GetFadingPicture() const { return m_fading_picture; }
    extension::CCScale9Sprite* GetPanningPicture() const { return m_panning_picture; }
    extension::CCScale9Sprite* GetLogo() const { return m_logo; }

private:
    void Build();
    // Step field, duration and fade fractions of a film step, then its
    // captions read from AlertCnLanguage.
    void BeginStep(int field, uint32_t duration, float fadeIn, float fadeOut,
                   std::initializer_list<const char*> captionKeys);
    void AddFadingPicture(const char* file);
    // Elapsed / duration in single precision (0 for a step of no length).
    float StepFraction() const;
    uint32_t CaptionPeriod() const;

    extension::CCControl* m_root = nullptr;
    CCSpriteUI* m_black_back = nullptr;
    CCSpriteUI* m_fading_picture = nullptr;
    extension::CCControlButton* m_jump_button = nullptr;
    CCLabelTTF* m_caption_label = nullptr;
    extension::CCScale9Sprite* m_logo = nullptr;
    extension::CCScale9Sprite* m_panning_picture = nullptr;
    extension::CCControl* m_touch_container = nullptr;
    int32_t m_step = 0;
    float m_window_scale = 1.0f;
    uint32_t m_now = 0;
    std::string m_captions[5];
    int32_t m_caption_count = 0;
    int32_t m_last_caption_index = 0;
    int32_t m_pan_width = 0;
    uint32_t m_step_start = 0;
    uint32_t m_step_duration = 0;
    float m_fade_in_end = 0;
    float m_fade_out_start = 0;
    StepClock m_clock;
};

}  // namespace kite
