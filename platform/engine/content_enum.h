#pragma once
/// Enum values by name in content. An enum that content sets declares its names once, beside
/// the enum:
///
///   enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
///   DRELK_CONTENT_ENUM(FogMode, Linear, Exponential, ExponentialSquared)
///
/// A content field of that enum then takes "Exponential" as well as 2; a name or a number that is
/// none of these is refused, the message listing the names. The names are the enumerators' own
/// (a renamed enumerator fails to compile here, so content and code cannot drift apart). An enum
/// without names stays a plain number in content.
#include <vector>

namespace drelk {

struct EnumName {
    const char* name;
    int value;
};

}  // namespace drelk

#define DRELK_ENUM_NAME_(E, v) ::drelk::EnumName{#v, static_cast<int>(E::v)},
#define DRELK_ENUM_EACH_1_(E, a) DRELK_ENUM_NAME_(E, a)
#define DRELK_ENUM_EACH_2_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_1_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_3_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_2_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_4_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_3_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_5_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_4_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_6_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_5_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_7_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_6_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_8_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_7_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_9_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_8_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_10_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_9_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_11_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_10_(E, __VA_ARGS__)
#define DRELK_ENUM_EACH_12_(E, a, ...) DRELK_ENUM_NAME_(E, a) DRELK_ENUM_EACH_11_(E, __VA_ARGS__)
#define DRELK_ENUM_PICK_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, N, ...) N
#define DRELK_ENUM_EACH_(E, ...)                                                                   \
    DRELK_ENUM_PICK_(__VA_ARGS__, DRELK_ENUM_EACH_12_, DRELK_ENUM_EACH_11_, DRELK_ENUM_EACH_10_, \
                     DRELK_ENUM_EACH_9_, DRELK_ENUM_EACH_8_, DRELK_ENUM_EACH_7_, DRELK_ENUM_EACH_6_, \
                     DRELK_ENUM_EACH_5_, DRELK_ENUM_EACH_4_, DRELK_ENUM_EACH_3_, DRELK_ENUM_EACH_2_, \
                     DRELK_ENUM_EACH_1_)(E, __VA_ARGS__)

/// Declares the content names of enum `E` (up to 12), in the enum's own namespace. Found by the
/// registry through argument-dependent lookup.
#define DRELK_CONTENT_ENUM(E, ...)                                                         \
    inline const std::vector<::drelk::EnumName>& DrelkContentEnumNames(E) {                \
        static const std::vector<::drelk::EnumName> names{DRELK_ENUM_EACH_(E, __VA_ARGS__)}; \
        return names;                                                                      \
    }
