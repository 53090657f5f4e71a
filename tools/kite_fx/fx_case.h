// What the case commands of kite_fx share: their options and the headless
// frame loop. A case draws frames on FxDirector: a director on a 960 x 640
// headless GL context at content scale 1, with the services the client
// registers, whose clock moves by exactly 1/60 s a frame, so every run of a
// case gives the same frames and the same trace.
#pragma once

#include <memory>
#include <string>

namespace kite {
class CCDirector;
class GLContext;
namespace test {
class FakeClock;
}  // namespace test
}  // namespace kite

namespace kite_fx {

// The options every case takes: [--frames N] [--trace] [--out PNG].
struct CaseOptions {
    int frames = 60;
    bool trace = false;
    std::string out;
};
// False (with the reason) on an unknown or malformed option. A case with
// an option of its own that takes a value names it as `extra`; its value
// goes to `extraValue`.
bool ParseCaseOptions(int argc, char** argv, CaseOptions* options, std::string* error, const char* extra = nullptr,
                      std::string* extraValue = nullptr);

class FxDirector {
public:
    FxDirector();
    ~FxDirector();

    // Makes the context and the director; false (with the reason) when no
    // GL context can be had.
    bool Start(std::string* error);
    kite::CCDirector* director() const { return m_pDirector; }
    // One frame: the clock moves by 1/60 s, then the director's main loop
    // (scheduler, visit, draw).
    void Frame();
    // The frame drawn last, as a PNG file.
    bool WriteFrame(const std::string& path, std::string* error);
    // Ends and purges the director.
    void End();

private:
    std::unique_ptr<kite::GLContext> m_context;
    std::unique_ptr<kite::test::FakeClock> m_clock;
    kite::CCDirector* m_pDirector = nullptr;
};

}  // namespace kite_fx
