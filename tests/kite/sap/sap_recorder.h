// A sweep-and-prune listener that writes down every pair report, and small
// helpers to build boxes and name their owners.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kite/sap/ArraySAP.h"

namespace kite {
namespace test {

inline kmAABB Box(float x0, float y0, float x1, float y1, float z0 = 0, float z1 = 1) {
    kmAABB box;
    box.min = {x0, y0, z0};
    box.max = {x1, y1, z1};
    return box;
}

// Owners are numbered; a box's user data points at its owner's number.
struct Owners {
    explicit Owners(int count) : ids(count) {
        for (int i = 0; i < count; ++i) ids[i] = i;
    }
    void* operator[](int i) { return &ids[i]; }
    static int Of(const void* userData) { return *static_cast<const int*>(userData); }
    std::vector<int> ids;
};

// Reports as "+a,b" (create) and "-a,b" (delete) with the owner numbers in
// the order the set passed them; a delete whose pair data is not the token its
// create returned is noted as "-a,b!".
class SapRecorder : public SweepAndPrune::ArraySAP::SAPCommonListner {
public:
    void* OnPairCreate(const void* userData0, const void* userData1) override {
        calls.push_back("+" + Name(userData0, userData1));
        return Token(userData0, userData1);
    }
    void OnPairDelete(const void* userData0, const void* userData1, void* pairData) override {
        std::string call = "-" + Name(userData0, userData1);
        if (pairData != Token(userData0, userData1)) call += "!";
        calls.push_back(call);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    static std::string Name(const void* u0, const void* u1) {
        return std::to_string(Owners::Of(u0)) + "," + std::to_string(Owners::Of(u1));
    }
    static void* Token(const void* u0, const void* u1) {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(Owners::Of(u0) * 100000 + Owners::Of(u1) + 1));
    }

    std::vector<std::string> calls;
};

}  // namespace test
}  // namespace kite
