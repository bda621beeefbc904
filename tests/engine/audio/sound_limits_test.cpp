// Synthesized sounds have bounded work: parts, tracks, notes and length past their limits are
// refused by field, so a sound file cannot stall the load (a track with a tiny step once filled
// its clip with notes without end).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/sound_bank.h"

namespace drelk {
namespace {

std::string Parts(int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += std::string(i ? "," : "") + R"({"wave": "sine", "freq": 440, "duration": 0.01})";
    return R"({"parts": [)" + list + "]}";
}

TEST(SoundLimits, PartsTracksNotesAndLengthsPastTheirLimitsAreRefusedByField) {
    std::string tracks;
    for (int i = 0; i < 17; ++i)
        tracks += std::string(i ? "," : "") + R"({"voice": {"wave": "sine", "freq": 440}, "notes": "C4"})";
    struct Case {
        const char* kind;
        std::string text;
        const char* field;
        const char* says;
    };
    const Case cases[] = {
        {"too many parts", Parts(65), "parts", "holds 65 parts; a sound has at most 64"},
        {"too many tracks", R"({"tempo": 120, "beats": 4, "tracks": [)" + tracks + "]}", "tracks",
         "holds 17 tracks; a sound has at most 16"},
        {"a step so short the notes never end",
         R"({"tempo": 1000, "beats": 1000, "tracks": [{"voice": {"wave": "sine", "freq": 440}, "step": 1e-9, "notes": "C4"}]})",
         "tracks[0].notes", "more than 4096 notes"},
        {"a part that ends after a minute", R"({"parts": [{"wave": "sine", "freq": 440, "start": 50, "duration": 20}]})",
         "parts[0].duration", "ends after 60 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SynthDesc desc;
        std::vector<SoundError> errors;
        EXPECT_FALSE(ParseSoundFile(c.text, "sounds/x.json", desc, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].field, c.field);
        EXPECT_THAT(errors[0].message, ::testing::HasSubstr(c.says));
    }
    // At the limits they load.
    SynthDesc desc;
    std::vector<SoundError> errors;
    EXPECT_TRUE(ParseSoundFile(Parts(64), "sounds/x.json", desc, errors)) << errors.front().Format();
}

}  // namespace
}  // namespace drelk
