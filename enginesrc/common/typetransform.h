// A number or a bool as text, formed once by the constructor:
// int and short "%d", unsigned "%u", long long "%lld", float "%f" (six
// decimals), double "%0.0f" (the nearest whole number), bool "true"/"false".
#pragma once

class TypeTransform {
public:
    explicit TypeTransform(int value);
    explicit TypeTransform(unsigned int value);
    explicit TypeTransform(short value);
    explicit TypeTransform(long long value);
    explicit TypeTransform(float value);
    explicit TypeTransform(double value);
    explicit TypeTransform(bool value);
    virtual ~TypeTransform();

    const char* ToString() const { return m_text; }

private:
    // The longest text is "%0.0f" of -DBL_MAX: a sign and 309 digits.
    char m_text[320];
};
