// The kite client on Linux: opens the view (headless unless --window), runs a
// timed frame loop and, when asked, writes a screenshot of the last frame.
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

int main(int argc, char** argv) {
    int frames = 60;
    std::string screenshot;
    kite::GLContextConfig config;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) screenshot = argv[++i];
        else if (!std::strcmp(argv[i], "--window")) config.window = true;
    }
    std::string error;
    auto gl = kite::GLContext::Create(config, &error);
    if (!gl) {
        std::fprintf(stderr, "kite: cannot open the view: %s\n", error.c_str());
        return 1;
    }
    for (int f = 0; f < frames; ++f) {
        glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl->SwapBuffers();
    }
    if (!screenshot.empty()) {
        kite::RGBAImage img = kite::CaptureFrame(gl->Width(), gl->Height());
        if (!kite::WritePNG(screenshot, img, &error)) {
            std::fprintf(stderr, "kite: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
