// The type-length-value reader: the choice bytes say which items a message
// is read as (the way a reader pops the fields it expects, blocks included),
// the rest is the message. Seeds: messages written by the serialiser.
// Property: the values read, written again and read back, come out equal.
#include <cmath>
#include <cstring>
#include <functional>

#include "enginesrc/common/tlvprotocol.h"
#include "fuzz/fuzz_target.h"

namespace {

struct Value {
    int kind = 0;  // 0 u8, 1 i16, 2 i32, 3 i64, 4 float, 5 double, 6 text, 7 block
    int64_t i = 0;
    double d = 0;
    std::string text;
    std::vector<Value> block;
};

bool Same(const Value& a, const Value& b) {
    if (a.kind != b.kind || a.i != b.i || a.text != b.text || a.block.size() != b.block.size()) return false;
    // Bit patterns: a NaN read from the message must come back a NaN.
    if (std::memcmp(&a.d, &b.d, sizeof a.d) != 0 && !(std::isnan(a.d) && std::isnan(b.d))) return false;
    for (size_t k = 0; k < a.block.size(); ++k)
        if (!Same(a.block[k], b.block[k])) return false;
    return true;
}

// Pops items of the kinds the choices give until one fails or the choices
// run out; a block reads its own items from the following choices.
std::vector<Value> Read(TLVUnserializer& in, kite::fuzz::FuzzInput& choices, int depth) {
    std::vector<Value> out;
    while (choices.remaining() > 0) {
        Value v;
        v.kind = choices.Byte() % 9;
        bool ok = false;
        switch (v.kind) {
            case 0: { uint8_t x; ok = in.Pop(&x); v.i = x; break; }
            case 1: { int16_t x; ok = in.Pop(&x); v.i = x; break; }
            case 2: { int32_t x; ok = in.Pop(&x); v.i = x; break; }
            case 3: { int64_t x; ok = in.Pop(&x); v.i = x; break; }
            case 4: { float x; ok = in.Pop(&x); v.d = x; break; }
            case 5: { double x; ok = in.Pop(&x); v.d = x; break; }
            case 6: { const char* x = nullptr; ok = in.Pop(&x); if (ok) v.text = x; break; }
            case 7: {
                TLVUnserializer block;
                ok = depth < 8 && in.Pop(&block);
                if (ok) v.block = Read(block, choices, depth + 1);
                break;
            }
            default:
                return out;  // the end of this block's items
        }
        if (!ok) return out;
        out.push_back(std::move(v));
    }
    return out;
}

bool Write(TLVSerializer& out, const std::vector<Value>& values, std::vector<std::string>& buffers) {
    for (const Value& v : values) {
        bool ok = false;
        switch (v.kind) {
            case 0: ok = out.Push(static_cast<uint8_t>(v.i)); break;
            case 1: ok = out.Push(static_cast<int16_t>(v.i)); break;
            case 2: ok = out.Push(static_cast<int32_t>(v.i)); break;
            case 3: ok = out.Push(static_cast<int64_t>(v.i)); break;
            case 4: ok = out.Push(static_cast<float>(v.d)); break;
            case 5: ok = out.Push(v.d); break;
            case 6: ok = out.Push(v.text.c_str()); break;
            default: {
                buffers.emplace_back(65536 + 64, '\0');
                TLVSerializer block;
                block.Reset(buffers.back().data(), static_cast<unsigned int>(buffers.back().size()));
                ok = Write(block, v.block, buffers) && out.Push(block);
                break;
            }
        }
        if (!ok) return false;
    }
    return true;
}

std::string Message(const std::vector<Value>& values) {
    std::vector<std::string> buffers;
    std::string bytes(4096, '\0');
    TLVSerializer out;
    out.Reset(bytes.data(), static_cast<unsigned int>(bytes.size()));
    Write(out, values, buffers);
    bytes.resize(out.Size());
    return bytes;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    auto make = [](int kind, int64_t i, double d, std::string text) {
        Value v;
        v.kind = kind;
        v.i = i;
        v.d = d;
        v.text = std::move(text);
        return v;
    };
    const Value text = make(6, 0, 0, "name");
    Value block = make(7, 0, 0, "");
    block.block = {make(2, -5, 0, ""), text};
    const Value u8 = make(0, 200, 0, ""), i64 = make(3, INT64_MIN, 0, ""), dbl = make(5, 0, 0.1, "");
    // Choices: u8, text, block (i32, text, end), i64, double.
    seeds.Add("mixed", kite::fuzz::WithChoices(std::string("\x00\x06\x07\x02\x06\x08\x03\x05", 8),
                                               Message({u8, text, block, i64, dbl})));
    seeds.Add("empty-text", kite::fuzz::WithChoices("\x06", std::string("\x07\x01\x00\x00\x00\x00", 6)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string choices, message;
    kite::fuzz::SplitChoices(data, size, &choices, &message);
    kite::fuzz::FuzzInput kinds(reinterpret_cast<const uint8_t*>(choices.data()), choices.size());
    TLVUnserializer in;
    in.Reset(message.data(), static_cast<unsigned int>(message.size()));
    const std::vector<Value> values = Read(in, kinds, 0);

    std::vector<std::string> buffers;
    std::string again(message.size() + 64, '\0');
    TLVSerializer out;
    out.Reset(again.data(), static_cast<unsigned int>(again.size()));
    KITE_FUZZ_CHECK(Write(out, values, buffers));

    // Read back with the same kinds, blocks ending where they ended.
    std::string replay;
    std::function<void(const std::vector<Value>&)> kindsOf = [&](const std::vector<Value>& vs) {
        for (const Value& v : vs) {
            replay += static_cast<char>(v.kind);
            if (v.kind == 7) {
                kindsOf(v.block);
                replay += '\x08';
            }
        }
    };
    kindsOf(values);
    kite::fuzz::FuzzInput replayKinds(reinterpret_cast<const uint8_t*>(replay.data()), replay.size());
    TLVUnserializer back;
    back.Reset(again.data(), out.Size());
    const std::vector<Value> read = Read(back, replayKinds, 0);
    KITE_FUZZ_CHECK(read.size() == values.size());
    for (size_t k = 0; k < read.size(); ++k) KITE_FUZZ_CHECK(Same(read[k], values[k]));
    return 0;
}
