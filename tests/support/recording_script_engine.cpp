/*
 * Each protocol method turns its parameters into ScriptArg values and passes them to Record.
 * Record appends a ScriptCall to the journal, shows a copy to the observer, and returns the answer
 * the test set for that slot, or 0. Calls that take a format string go through Decode first.
 * Decode reads each variadic argument named by the letters before '>', then writes queued results
 * through the caller's targets named after it. SaveStackTop, pushFunction, CallFunctionInStackTop
 * and RestoreStackTop share m_bSaved and m_bPushed, and each breach of their bracket order goes to
 * the problem list. ScopedRecordingEngine gives a new engine to the shared manager and removes it
 * only if it is still installed.
 */
#include "tests/support/recording_script_engine.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <sstream>

#include "kite/cocoa/CCGeometry.h"

namespace kite {
namespace test {

// ---- ScriptArg ------------------------------------------------------------

ScriptArg ScriptArg::Int(int64_t v) {
    // Each factory sets its kind and only that kind's field; the other fields keep their defaults,
    // which is why operator== can compare just the field its kind uses.
    ScriptArg a;
    a.kind = Kind::Int;
    a.i = v;
    return a;
}

ScriptArg ScriptArg::UInt(uint64_t v) {
    ScriptArg a;
    a.kind = Kind::UInt;
    a.u = v;
    return a;
}

ScriptArg ScriptArg::Double(double v) {
    ScriptArg a;
    a.kind = Kind::Double;
    a.d = v;
    return a;
}

ScriptArg ScriptArg::Bool(bool v) {
    ScriptArg a;
    a.kind = Kind::Bool;
    // A bool is kept in `i` as 0 or 1, so Bool shares the Int comparison in operator== and the
    // test in the printer.
    a.i = v ? 1 : 0;
    return a;
}

ScriptArg ScriptArg::Text(std::string v) {
    ScriptArg a;
    a.kind = Kind::Text;
    a.s = std::move(v);
    return a;
}

ScriptArg ScriptArg::Pointer(const void* v) {
    ScriptArg a;
    a.kind = Kind::Pointer;
    a.p = v;
    return a;
}

// Typed fills both `s` (type name) and `p` (object), and equality needs both to match.
ScriptArg ScriptArg::Typed(std::string typeName, const void* object) {
    ScriptArg a;
    a.kind = Kind::Typed;
    a.s = std::move(typeName);
    a.p = object;
    return a;
}

bool ScriptArg::operator==(const ScriptArg& o) const {
    // Kinds are compared first, so Int(1) and Bool(true) are unequal although both hold i == 1.
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::Int:
        case Kind::Bool: return i == o.i;
        case Kind::UInt: return u == o.u;
        // Plain double ==, so a recorded NaN never equals any expected value, itself included.
        case Kind::Double: return d == o.d;
        case Kind::Text: return s == o.s;
        case Kind::Pointer: return p == o.p;
        case Kind::Typed: return s == o.s && p == o.p;
    }
    return false;
}

// Used by failure messages: bools print as true/false, texts are printed between quotes as they
// stand, and pointers print as addresses.
std::ostream& operator<<(std::ostream& os, const ScriptArg& a) {
    switch (a.kind) {
        case ScriptArg::Kind::Int: return os << "int " << a.i;
        case ScriptArg::Kind::UInt: return os << "uint " << a.u;
        case ScriptArg::Kind::Double: return os << "double " << a.d;
        case ScriptArg::Kind::Bool: return os << (a.i ? "true" : "false");
        case ScriptArg::Kind::Text: return os << '"' << a.s << '"';
        case ScriptArg::Kind::Pointer: return os << "ptr " << a.p;
        case ScriptArg::Kind::Typed: return os << a.s << ' ' << a.p;
    }
    return os;
}

// Prints slot("name", "format", args...), leaving out name and format when empty; an execute slot
// shows only its arguments, e.g. executeNodeEvent(ptr 0x10, int 3).
std::ostream& operator<<(std::ostream& os, const ScriptCall& call) {
    os << call.slot << '(';
    if (!call.name.empty()) os << '"' << call.name << "\", ";
    if (!call.format.empty()) os << '"' << call.format << "\", ";
    for (size_t i = 0; i < call.args.size(); ++i) os << (i ? ", " : "") << call.args[i];
    return os << ')';
}

// ---- recording ------------------------------------------------------------

void RecordingScriptEngine::SetScriptType(int scriptType) {
    // The manager is told to refresh only when this engine is the one installed, so changing the
    // type of an engine not yet installed leaves the manager alone.
    m_nScriptType = scriptType;
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    if (manager->getScriptEngine() == this) manager->refreshScriptType();
}

// Copies the matching calls, keeping their journal order.
std::vector<ScriptCall> RecordingScriptEngine::CallsTo(const std::string& slot) const {
    std::vector<ScriptCall> out;
    for (const ScriptCall& call : m_calls)
        if (call.slot == slot) out.push_back(call);
    return out;
}

std::string RecordingScriptEngine::Problems() const {
    std::string text;
    for (const std::string& p : m_problems) text += p + "\n";
    // An open SaveStackTop is listed here as well as failing Balanced, so a message built from
    // Problems explains the failure.
    if (m_bSaved) text += "SaveStackTop without RestoreStackTop\n";
    return text;
}

int RecordingScriptEngine::AnswerOf(const char* slot, int fallback) const {
    auto it = m_answers.find(slot);
    return it == m_answers.end() ? fallback : it->second;
}

int RecordingScriptEngine::Record(const char* slot, std::vector<ScriptArg> args, std::string name,
                                  std::string format) {
    // The call is appended before the observer runs, so calls the observer itself triggers land
    // after it in the journal.
    m_calls.push_back({slot, std::move(name), std::move(format), std::move(args)});
    if (m_observer) {
        // A copy: the observer may make calls that grow the journal.
        const ScriptCall call = m_calls.back();
        m_observer(call);
    }
    // The slot's answer from SetAnswer, else 0; slots with their own fallback call AnswerOf again.
    return AnswerOf(slot);
}

namespace {
// Null C strings are recorded as "(null)", so a Text argument always holds a string; a caller
// passing that literal text cannot be told apart.
std::string Text(const char* s) { return s ? s : "(null)"; }
}  // namespace

void RecordingScriptEngine::removeScriptObjectByCCObject(CCObject* pObject) {
    Record("removeScriptObjectByCCObject", {ScriptArg::Pointer(pObject)});
}

void RecordingScriptEngine::removeScriptHandler(int nHandler) {
    Record("removeScriptHandler", {ScriptArg::Int(nHandler)});
}

int RecordingScriptEngine::copyScriptHandler(int nHandler) {
    Record("copyScriptHandler", {ScriptArg::Int(nHandler)});
    // Record's answer is dropped in favour of this fallback: handler 7 gives 1007 and handler 0
    // gives 0, unless SetAnswer set a value for the slot, which then applies to every id.
    return AnswerOf("copyScriptHandler", nHandler ? 1000 + nHandler : 0);
}

int RecordingScriptEngine::executeString(const char* codes) {
    return Record("executeString", {ScriptArg::Text(Text(codes))});
}

int RecordingScriptEngine::executeScriptFile(const char* filename) {
    return Record("executeScriptFile", {ScriptArg::Text(Text(filename))});
}

int RecordingScriptEngine::executeGlobalFunction(const char* functionName) {
    return Record("executeGlobalFunction", {ScriptArg::Text(Text(functionName))});
}

int RecordingScriptEngine::executeNodeEvent(CCNode* pNode, int nAction) {
    return Record("executeNodeEvent", {ScriptArg::Pointer(pNode), ScriptArg::Int(nAction)});
}

int RecordingScriptEngine::executeMenuItemEvent(CCMenuItem* pMenuItem) {
    return Record("executeMenuItemEvent", {ScriptArg::Pointer(pMenuItem)});
}

int RecordingScriptEngine::executeNotificationEvent(CCNotificationCenter* pNotificationCenter,
                                                    const char* pszName) {
    return Record("executeNotificationEvent",
                  {ScriptArg::Pointer(pNotificationCenter), ScriptArg::Text(Text(pszName))});
}

int RecordingScriptEngine::executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget,
                                                      const char* pszTypeName) {
    return Record("executeCallFuncActionEvent",
                  {ScriptArg::Pointer(pAction), ScriptArg::Pointer(pTarget),
                   ScriptArg::Text(Text(pszTypeName))});
}

int RecordingScriptEngine::executeSchedule(CCTimer* pTimer, float dt, CCNode* pNode) {
    // The float dt is widened to a Double argument, so tests compare it as a double.
    return Record("executeSchedule",
                  {ScriptArg::Pointer(pTimer), ScriptArg::Double(dt), ScriptArg::Pointer(pNode)});
}

int RecordingScriptEngine::executeLayerTouchesEvent(CCLayer* pLayer, int eventType,
                                                    CCSet* pTouches) {
    return Record("executeLayerTouchesEvent",
                  {ScriptArg::Pointer(pLayer), ScriptArg::Int(eventType),
                   ScriptArg::Pointer(pTouches)});
}

int RecordingScriptEngine::executeLayerTouchEvent(CCLayer* pLayer, int eventType,
                                                  CCTouch* pTouch) {
    return Record("executeLayerTouchEvent",
                  {ScriptArg::Pointer(pLayer), ScriptArg::Int(eventType), ScriptArg::Pointer(pTouch)});
}

int RecordingScriptEngine::executeLayerKeypadEvent(CCLayer* pLayer, int eventType) {
    return Record("executeLayerKeypadEvent", {ScriptArg::Pointer(pLayer), ScriptArg::Int(eventType)});
}

int RecordingScriptEngine::executeAccelerometerEvent(CCLayer* pLayer,
                                                     CCAcceleration* pAccelerationValue) {
    return Record("executeAccelerometerEvent",
                  {ScriptArg::Pointer(pLayer), ScriptArg::Pointer(pAccelerationValue)});
}

int RecordingScriptEngine::executeCCResCspriteAnimateEndEvent(CCResSpriteAnimate* pAction,
                                                              const char* pszAnimationName) {
    return Record("executeCCResCspriteAnimateEndEvent",
                  {ScriptArg::Pointer(pAction), ScriptArg::Text(Text(pszAnimationName))});
}

int RecordingScriptEngine::executeControlEvent(int nHandler, int nEvent, CCNode* pSender,
                                               const CCPoint& location) {
    // The location by value: the caller's point is gone after the call.
    return Record("executeControlEvent",
                  {ScriptArg::Int(nHandler), ScriptArg::Int(nEvent), ScriptArg::Pointer(pSender),
                   ScriptArg::Double(location.x), ScriptArg::Double(location.y)});
}

// ---- the callback convention ----------------------------------------------

std::vector<ScriptArg> RecordingScriptEngine::Decode(const char* name, const char* format,
                                                     va_list ap) {
    std::vector<ScriptArg> args;
    // A null format reads no argument and writes no result.
    if (!format) return args;
    const char* p = format;
    // Each letter consumes one va_arg (two for "s#") in format order, so the types read must match
    // what the caller passed; the loop ends at '>' or at the end of the format.
    for (; *p && *p != '>'; ++p) {
        switch (*p) {
            // A bool passed through "..." is promoted to int, so it is read as int; likewise a
            // float arrives as a double for 'd'.
            case 'b': args.push_back(ScriptArg::Bool(va_arg(ap, int) != 0)); break;
            case 'd': args.push_back(ScriptArg::Double(va_arg(ap, double))); break;
            case 'i': args.push_back(ScriptArg::Int(va_arg(ap, int))); break;
            case 'I': args.push_back(ScriptArg::UInt(va_arg(ap, unsigned int))); break;
            case 'l': args.push_back(ScriptArg::Int(va_arg(ap, int64_t))); break;
            case 'L': args.push_back(ScriptArg::UInt(va_arg(ap, uint64_t))); break;
            case 's': {
                const char* text = va_arg(ap, const char*);
                // "s#" is a pointer followed by an int length: ("abcdef", 3) records "abc", while
                // a null pointer or a length of 0 or less records an empty text. The ++p steps
                // over the '#'.
                if (p[1] == '#') {
                    int length = va_arg(ap, int);
                    args.push_back(ScriptArg::Text(text && length > 0 ? std::string(text, length)
                                                                      : std::string()));
                    ++p;
                } else {
                    args.push_back(ScriptArg::Text(Text(text)));
                }
                break;
            }
            // 'n' and 'o' are both kept as a bare pointer.
            case 'n':
            case 'o': args.push_back(ScriptArg::Pointer(va_arg(ap, void*))); break;
            case 'u': {
                // 'u' reads a CCScriptTypedObject pointer and records its type name and object; a
                // null record becomes Pointer(nullptr).
                auto* record = va_arg(ap, const CCScriptTypedObject*);
                args.push_back(record ? ScriptArg::Typed(Text(record->typeName), record->object)
                                      : ScriptArg::Pointer(nullptr));
                break;
            }
            default:
                // Takes no argument, as in the real engine; the caller's format
                // is wrong either way.
                Problem(std::string("CallFunction[") + Text(name) + "] args_fmt error: " + format);
                break;
        }
    }
    // Without a '>' there is no result section, and m_results is untouched.
    if (*p != '>') return args;

    // m_results is never consumed, so every later call-format call writes the same values from
    // index 0, as SetResults promises.
    size_t next = 0;
    for (++p; *p; ++p) {
        // Once results run out, `value` is null and the remaining targets are read from `ap` but
        // left untouched.
        const ScriptArg* value = next < m_results.size() ? &m_results[next] : nullptr;
        // Every numeric result goes through double and is then cast to the target type:
        // Double(2.9) written to an 'i' target gives 2. Kinds other than Double and UInt use `i`.
        auto asDouble = [value]() {
            switch (value->kind) {
                case ScriptArg::Kind::Double: return value->d;
                case ScriptArg::Kind::UInt: return static_cast<double>(value->u);
                default: return static_cast<double>(value->i);
            }
        };
        switch (*p) {
            case 'd': {
                auto* out = va_arg(ap, double*);
                if (value) *out = asDouble();
                break;
            }
            case 'i': {
                auto* out = va_arg(ap, int*);
                if (value) *out = static_cast<int>(asDouble());
                break;
            }
            case 'I': {
                auto* out = va_arg(ap, unsigned int*);
                if (value) *out = static_cast<unsigned int>(asDouble());
                break;
            }
            case 'l': {
                auto* out = va_arg(ap, int64_t*);
                if (value) *out = static_cast<int64_t>(asDouble());
                break;
            }
            case 'L': {
                auto* out = va_arg(ap, uint64_t*);
                if (value) *out = static_cast<uint64_t>(asDouble());
                break;
            }
            case 's': {
                char* out = va_arg(ap, char*);
                if (p[1] == '#') {
                    // "s#" takes a buffer and an in/out capacity: with capacity 4 and result
                    // "hello", the buffer gets "hel" plus NUL and the capacity becomes 3. A
                    // capacity of 0 writes nothing.
                    auto* capacity = va_arg(ap, unsigned int*);
                    ++p;
                    if (value && *capacity > 0) {
                        size_t n = std::min<size_t>(value->s.size(), *capacity - 1);
                        std::memcpy(out, value->s.data(), n);
                        out[n] = '\0';
                        *capacity = static_cast<unsigned int>(n);
                    }
                } else if (value) {
                    std::memcpy(out, value->s.c_str(), value->s.size() + 1);
                }
                break;
            }
            default:
                // The continue skips ++next, so an unknown letter uses up no result and the next
                // known letter gets it.
                Problem(std::string("CallFunction[") + Text(name) + "] result_fmt error: " + format);
                continue;  // takes no target
        }
        // One result per known target letter, counted even when no value was left.
        ++next;
    }
    return args;
}

int RecordingScriptEngine::CallGlobalFunctionAdv(const char* pszFunctionName,
                                                 const char* pszFormat, ...) {
    va_list ap;
    va_start(ap, pszFormat);
    // The results are written to the caller's targets during Decode, so they are in place before
    // Record runs and before the observer sees the call.
    std::vector<ScriptArg> args = Decode(pszFunctionName, pszFormat, ap);
    va_end(ap);
    // A null format is recorded as an empty format, the same as "".
    return Record("CallGlobalFunctionAdv", std::move(args), Text(pszFunctionName),
                  pszFormat ? pszFormat : "");
}

int RecordingScriptEngine::CallFunctionInStackTop(const char* pszDebugName,
                                                  const char* pszFormat, ...) {
    // A call outside the bracket is still decoded and recorded; the breach is only noted.
    if (!m_bSaved)
        Problem(std::string("CallFunctionInStackTop(") + Text(pszDebugName) +
                ") outside SaveStackTop/RestoreStackTop");
    va_list ap;
    va_start(ap, pszFormat);
    std::vector<ScriptArg> args = Decode(pszDebugName, pszFormat, ap);
    va_end(ap);
    // The slot's answer is returned only when a pushFunction in the current bracket returned true;
    // otherwise 1 is returned even if an answer was set.
    int answer = Record("CallFunctionInStackTop", std::move(args), Text(pszDebugName),
                        pszFormat ? pszFormat : "");
    // Nothing callable on the stack top: the real engine answers 1.
    return m_bPushed ? answer : 1;
}

int RecordingScriptEngine::SaveStackTop() {
    // A second Save is noted but simply reopens the bracket, and any earlier push stops counting.
    if (m_bSaved) Problem("SaveStackTop while an earlier SaveStackTop is not restored");
    m_bSaved = true;
    m_bPushed = false;
    return Record("SaveStackTop", {});
}

void RecordingScriptEngine::RestoreStackTop() {
    // Both flags are cleared whether or not a Save came first, so a later Save starts clean.
    if (!m_bSaved) Problem("RestoreStackTop without SaveStackTop");
    m_bSaved = false;
    m_bPushed = false;
    Record("RestoreStackTop", {});
}

bool RecordingScriptEngine::pushFunction(int nHandler) {
    if (!m_bSaved) Problem("pushFunction outside SaveStackTop/RestoreStackTop");
    Record("pushFunction", {ScriptArg::Int(nHandler)});
    // pushFunction defaults to true; SetAnswer("pushFunction", 0) makes pushes fail. One
    // successful push keeps m_bPushed set until the next Save or Restore.
    bool pushed = AnswerOf("pushFunction", 1) != 0;
    m_bPushed = m_bPushed || pushed;
    return pushed;
}

// ---- the rest -------------------------------------------------------------

void RecordingScriptEngine::Close() { Record("Close", {}); }

void RecordingScriptEngine::HotUpdateAllScripts(bool bReport) {
    Record("HotUpdateAllScripts", {ScriptArg::Bool(bReport)});
}

void RecordingScriptEngine::AddLuaPath(const char* pszFolder) {
    Record("AddLuaPath", {ScriptArg::Text(Text(pszFolder))});
}

void RecordingScriptEngine::SetGcStepmul(int nStepmul) {
    Record("SetGcStepmul", {ScriptArg::Int(nStepmul)});
}

void RecordingScriptEngine::SetGcStepData(int nStepData) {
    Record("SetGcStepData", {ScriptArg::Int(nStepData)});
    // After recording, the value goes on to the protocol's own setter, which stores what
    // GcStepData() reads. SetGcStepmul is only recorded.
    CCScriptEngineProtocol::SetGcStepData(nStepData);
}

void RecordingScriptEngine::SetGcFrameTime(float fFrameTime) {
    Record("SetGcFrameTime", {ScriptArg::Double(fFrameTime)});
    CCScriptEngineProtocol::SetGcFrameTime(fFrameTime);
}

void RecordingScriptEngine::SetCollectTime(float fCollectTime) {
    Record("SetCollectTime", {ScriptArg::Double(fCollectTime)});
    CCScriptEngineProtocol::SetCollectTime(fCollectTime);
}

// ---- ScopedRecordingEngine -------------------------------------------------

ScopedRecordingEngine::ScopedRecordingEngine(int scriptType)
    : m_pEngine(new RecordingScriptEngine(scriptType)) {
    // The manager takes the engine as its current one; m_pEngine stays valid only while the
    // manager holds it.
    CCScriptEngineManager::sharedManager()->setScriptEngine(m_pEngine);
}

ScopedRecordingEngine::~ScopedRecordingEngine() {
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    // The engine is removed only if it is still the installed one, so an engine a test installed
    // after this scope began stays in place.
    if (manager->getScriptEngine() == m_pEngine) manager->removeScriptEngine();
}

}  // namespace test
}  // namespace kite
