// The commands of kite_fx, and the headless frame loop its cases share.
//
// Each command is one line of the table in kite_fx.cpp: a name and a function
// that takes the arguments after the name and answers the exit code (0 done,
// 1 failed, 2 bad arguments). A case command draws frames on FxDirector: a
// director on a 960 x 640 headless GL context at content scale 1, whose clock
// moves by exactly 1/60 s a frame, so every run of a case gives the same
// frames and the same trace.
#pragma once

#include <memory>
#include <string>

namespace kite {

class CCDirector;
class CCScene;
class GLContext;

namespace fx {

struct FxCommand {
    const char* name;
    int (*run)(int argc, char** argv);
};

// The options every case takes: [--frames N] [--trace] [--out PNG].
struct CaseOptions {
    int frames = 60;
    bool trace = false;
    std::string out;
};
// False (with the reason) on an unknown or malformed option.
bool ParseCaseOptions(int argc, char** argv, CaseOptions* options, std::string* error);

class FxDirector {
public:
    FxDirector();
    ~FxDirector();

    // Makes the context and the director; false (with the reason) when no
    // GL context can be had.
    bool Start(std::string* error);
    CCDirector* director() const { return m_pDirector; }
    // One frame: the clock moves by 1/60 s, then the director's main loop
    // (scheduler, visit, draw).
    void Frame();
    // The frame drawn last, as a PNG file.
    bool WriteFrame(const std::string& path, std::string* error);
    // Ends and purges the director.
    void End();

private:
    class StepClock;
    std::unique_ptr<GLContext> m_context;
    std::unique_ptr<StepClock> m_clock;
    CCDirector* m_pDirector = nullptr;
};

// The cases of this tool.
int RunActionsCase(int argc, char** argv);

}  // namespace fx
}  // namespace kite
