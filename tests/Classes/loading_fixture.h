// LoadingTest: the application launched with the loading screen's and the
// film's pictures in its bundle (and the film itself off, so a test makes
// the film it wants on a clock of its own), plus what the screen and film
// tests share: the captions and loading texts of the configuration, frames
// until the pictures have arrived, and a 960 x 640 capture of the running
// scene drawn into a framebuffer of that size.
#pragma once

#include <GLES2/gl2.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "linux/gl/FrameCapture.h"
#include "tests/Classes/app_fixture.h"

namespace kite {
namespace test {

class LoadingTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The launch's flow fails at once: no login scene replaces the
        // loading scene, and the screen stays for the test.
        CCLoadingManager::SetNextResultForTest(false);
        for (const char* file :
             {"res/loading/engine_loading.csprite", "res/loading/engine_lading_back.csprite",
              "res/film/heiping.csprite", "res/film/jump.csprite", "res/film/filmstep3.csprite",
              "res/film/filmstep4.csprite", "res/film/filmstep5.csprite", "res/film/filmstep6.csprite",
              "res/film/filmstep1.jpg", "platform/logo.jpg"}) {
            std::ifstream in(std::string(KITE_FILM_MEDIA) + "/" + file, std::ios::binary);
            bundleFiles[file] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        configTable =
            "{ fps = 60, LoadingModule = { loading_DOWM_SPEED = 'Speed', "
            "loading_CURRENT_LOAING_PROCCESS = 'Done', loading_TOTAL_PROCCESS = 'Size' } }";
    }
    void TearDown() override {
        ReleaseCapture();
        AppTest::TearDown();
    }

    // Launches with the captions as they stand then.
    bool Launch(const std::string& device = "iphone4") {
        bundleFiles["scriptspak/cn.lua"] = captions;
        return AppTest::Launch(device);
    }

    // Frames (16 ms each) until `ready` holds, at most `limit`.
    template <typename Ready>
    bool FramesUntil(Ready ready, int limit = 600) {
        for (int i = 0; i < limit && !ready(); ++i) {
            Frame();
            usleep(1000);
        }
        return ready();
    }

    // The running scene drawn into a 960 x 640 framebuffer, top-down.
    RGBAImage Capture960() {
        if (!m_fbo) {
            glGenFramebuffers(1, &m_fbo);
            glGenRenderbuffers(1, &m_colour);
            glGenRenderbuffers(1, &m_depth);
            glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
            glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* RGBA8 (OES_rgb8_rgba8) */, 960, 640);
            glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 960, 640);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        glViewport(0, 0, 960, 640);
        glClearColor(0, 0, 0, 1);
        director->drawScene();
        glFinish();
        RGBAImage image = CaptureFrame(960, 640);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return image;
    }

    // AlertCnLanguage of the bundle: the film's captions (step 1's second
    // in Chinese) and the question's texts.
    std::string captions =
        "AlertCnLanguage = { confirm = 'OK', cancel = 'Cancel', heiti = 'Arial', "
        "backgroup_message = 'Download in the background?', no_wifi_message = 'No Wi-Fi: download (', "
        "film_step_1_1 = 'one', film_step_1_2 = '\\232\\191\\156\\230\\150\\185', film_step_1_3 = 'three', "
        "film_step_3_1 = 'A village', film_step_3_2 = 'by the sea', film_step_4_1 = 'red', film_step_4_2 = 'long', "
        "film_step_5_1 = 'Then the storm came', film_step_6_1 = 'Now', film_step_6_2 = 'fly' }\n";

private:
    void ReleaseCapture() {
        if (!m_fbo) return;
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteRenderbuffers(1, &m_depth);
        m_fbo = m_colour = m_depth = 0;
    }
    GLuint m_fbo = 0, m_colour = 0, m_depth = 0;
};

}  // namespace test
}  // namespace kite
