#include "game/foundation/CMath.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace drelk::CMath {

float GetAngle(Vector3 angle1, Vector3 angle2) {
    const float angle = Vector3::Angle(angle1, angle2);
    return Vector3::Cross(angle1, angle2).y < 0.0f ? -angle : angle;
}

float GetPercentage(float number) { return 100.0f / number; }

int GetPercentage(int value, int percentageValue) {
    // 64-bit product: large counts times a percentage must not overflow on the way.
    return static_cast<int>(static_cast<std::int64_t>(value) * percentageValue / 100);
}

namespace {

// A finite value as 15 significant decimal digits (digits[0] weighs 10^exponent). Counts are
// rounded from these digits, not from the binary value, so 12.25 and 0.15 round the way a
// player reading them would expect (up at a 5).
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

DecimalDigits SignificantDigits(double magnitude) {
    char text[48];
    std::snprintf(text, sizeof text, "%.14e", magnitude);
    DecimalDigits d;
    // Only the digits are taken, so whatever radix character the C library prints is skipped.
    const char* p = text;
    for (; *p != '\0' && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    if (*p == 'e') {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        int e = 0;
        for (; *p >= '0' && *p <= '9'; ++p) e = e * 10 + (*p - '0');
        d.exponent = negative ? -e : e;
    }
    return d;
}

// Rounds half away from zero to `maxDecimals` places; prints without trailing zeros in the
// fraction, with ',' between groups of three when `grouped`.
std::string FormatFixed(double value, int maxDecimals, bool grouped) {
    DecimalDigits d = SignificantDigits(std::fabs(value));
    const int keep = d.exponent + 1 + maxDecimals;  // digits in front of the cut
    if (keep < 0) {
        d.digits.clear();
    } else if (keep < static_cast<int>(d.digits.size())) {
        const bool roundUp = d.digits[keep] >= '5';
        d.digits.resize(keep);
        if (roundUp) {
            int i = keep - 1;
            while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
            if (i >= 0) {
                ++d.digits[i];
            } else {
                d.digits.insert(d.digits.begin(), '1');
                ++d.exponent;
            }
        }
    }
    const auto digitAt = [&d](int power) {
        const int index = d.exponent - power;
        return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
    };

    std::string whole;
    for (int power = d.exponent > 0 ? d.exponent : 0; power >= 0; --power) whole.push_back(digitAt(power));
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);

    std::string fraction;
    for (int power = -1; power >= -maxDecimals; --power) fraction.push_back(digitAt(power));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();

    std::string out;
    // A value that rounds to zero is shown without a sign.
    if (std::signbit(value) && (whole != "0" || !fraction.empty())) out.push_back('-');
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (grouped && i > 0 && (whole.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(whole[i]);
    }
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

}  // namespace

std::string FormatNumberWithK(double num) {
    // Non-finite values would make the thousands rule below recurse forever.
    if (std::isnan(num)) return "NaN";
    if (std::isinf(num)) return num > 0 ? "Infinity" : "-Infinity";
    if (num >= 100000) return FormatNumberWithK(num / 1000) + "K";
    if (num >= 10000) return FormatFixed(num / 1000, 1, false) + "K";
    return FormatFixed(num, 0, true);
}

std::string GetIndexPostFix(int index) {
    switch (index) {
        case 1: return "1st";
        case 2: return "2nd";
        case 3: return "3rd";
        default: return std::to_string(index) + "th";
    }
}

}  // namespace drelk::CMath
