// Native ends for value-animation tests: a setter that writes what it
// receives into a shared journal (values, end notices, its own death) and
// can run a test's hook on each value or end, and a ramp getter whose value
// is its own time, so a delivered value shows the state's time.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kite/animation/AnimValue.h"
#include "kite/animation/KeyFrameAnimValGetter.h"

namespace kite {
namespace test {

struct AnimJournal {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    std::string Text() const {
        std::string out;
        for (const std::string& l : lines) out += (out.empty() ? "" : " ") + l;
        return out;
    }
    void Clear() { lines.clear(); }
};

inline std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Journal lines: "<tag>=<component 0>", "<tag>:end", "<tag>:freed".
class RecordingSetter : public IAnimValSetter {
public:
    RecordingSetter(AnimJournal* journal, const std::string& tag) : m_journal(journal), m_tag(tag) {}

    bool OnSetValue(const AnimValue& value) override {
        m_journal->Add(m_tag + "=" + Num(value.Get(0)));
        return onValue ? onValue(value) : false;
    }
    void OnRegularEnd() override {
        m_journal->Add(m_tag + ":end");
        if (onEnd) onEnd();
    }
    void Free() override { delete this; }

    // Answers OnSetValue (true stops the animation).
    std::function<bool(const AnimValue&)> onValue;
    std::function<void()> onEnd;

protected:
    ~RecordingSetter() override { m_journal->Add(m_tag + ":freed"); }

private:
    AnimJournal* m_journal;
    std::string m_tag;
};

// Numeric key frames (0, 0) and (length, length): the value is the time,
// held at the ends; the period is the length.
inline KeyFrameAnimValGetter* Ramp(double length, bool loop) {
    KeyFrameAnimValGetter* getter = new KeyFrameAnimValGetter(ADT_NUMERIC, loop, false);
    AnimValue a;
    AnimValue b;
    b.SetTime(length);
    b.Set(0, length);
    getter->AddKeyFrame(a);
    if (length > 0) getter->AddKeyFrame(b);
    return getter;
}

// A getter that counts its frees, for refusals that must free it.
class CountingGetter : public IAnimValGetter {
public:
    explicit CountingGetter(int* freed) : m_freed(freed) {}
    AnimValue GetValue(double time) override {
        AnimValue v;
        v.Set(0, time);
        return v;
    }
    double GetPeriod() override { return 1.0; }
    bool IsLoop() override { return false; }
    void Free() override {
        ++*m_freed;
        delete this;
    }

private:
    int* m_freed;
};

}  // namespace test
}  // namespace kite
