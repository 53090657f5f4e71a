/*
 * Formats the constructor's argument once into the fixed buffer with snprintf, so ToString only
 * hands back that text.
 */
#include "enginesrc/common/typetransform.h"

#include <cstdio>

TypeTransform::TypeTransform(int value) { std::snprintf(m_text, sizeof m_text, "%d", value); }
TypeTransform::TypeTransform(unsigned int value) { std::snprintf(m_text, sizeof m_text, "%u", value); }
// A short is promoted to int when passed through the variadic call, so "%d" matches it.
TypeTransform::TypeTransform(short value) { std::snprintf(m_text, sizeof m_text, "%d", value); }
TypeTransform::TypeTransform(long long value) { std::snprintf(m_text, sizeof m_text, "%lld", value); }
TypeTransform::TypeTransform(float value) {
    std::snprintf(m_text, sizeof m_text, "%f", static_cast<double>(value));
}
// "%0.0f" prints no decimals, rounding to the nearest whole number: 2.7 gives "3".
TypeTransform::TypeTransform(double value) { std::snprintf(m_text, sizeof m_text, "%0.0f", value); }
TypeTransform::TypeTransform(bool value) { std::snprintf(m_text, sizeof m_text, "%s", value ? "true" : "false"); }
TypeTransform::~TypeTransform() = default;
