// The model record as JSON: every record goes to JSON and back byte for byte, and an
// import refuses every fault naming the member.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "model/model_json.h"
#include "model/demo_model.h"
#include "model/sfd.h"

namespace {

// Builds a record from raw bytes. It is not initialised first, so fill has to write all
// sizeof(SFD) bytes.
SFD record_of(void (*fill)(uint8_t* bytes)) {
    SFD r;
    fill(reinterpret_cast<uint8_t*>(&r));
    return r;
}

// Stores a frequency by its bit pattern, because a particular NaN payload cannot be written as an
// ordinary float literal. memcpy places the four bytes whatever the alignment of Frequency inside
// the record.
void set_float(SFD& r, int mode, int k, uint32_t bits) {
    const auto f = std::bit_cast<float>(bits);
    std::memcpy(&r.MData[mode].Frequency[k], &f, 4);
}

struct RoundTrip {
    const char* name;
    SFD record;
};

// The records that must survive the trip through JSON, from plain to extreme.
// NamesAndValuesAreTheRecordsOwn picks "odd" by its index 4, so a record added before it shifts
// that index.
std::vector<RoundTrip> round_trips() {
    std::vector<RoundTrip> v;
    v.push_back({"demo", make_demo_model()});
    v.push_back({"zero", record_of([](uint8_t* b) { std::memset(b, 0, sizeof(SFD)); })});
    // Every byte 0xFF: NaN frequencies with every payload bit set, texts of eight
    // 0xFF characters with no terminator, -1 in every signed member.
    v.push_back({"all FF", record_of([](uint8_t* b) { std::memset(b, 0xFF, sizeof(SFD)); })});
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. Each byte is
    // the low eight bits of one draw.
    v.push_back({"random", record_of([](uint8_t* b) {
                     std::mt19937 g(1253);
                     for (size_t i = 0; i < sizeof(SFD); ++i) b[i] = static_cast<uint8_t>(g());
                 })});
    SFD odd = make_demo_model();
    set_float(odd, 0, 0, 0x7F800000);  // inf
    set_float(odd, 0, 1, 0xFF800000);  // -inf
    set_float(odd, 1, 0, 0x7FC00001);  // a quiet NaN with a payload
    set_float(odd, 1, 1, 0xFF800001);  // a signalling NaN, sign set
    set_float(odd, 2, 0, 0x80000000);  // -0
    set_float(odd, 2, 1, 0x00000001);  // the smallest denormal
    set_float(odd, 3, 0, 0x7F7FFFFF);  // the largest float
    // 0.1 has no exact binary form, so the text needs enough digits to lead back to exactly these
    // bits.
    set_float(odd, 3, 1, 0x3DCCCCCD);  // 0.1
    odd.MANUFAC_Data[2][0] = 0;        // a zero inside the vendor text
    odd.MANUFAC_Data[0][1] = '"';      // characters JSON escapes
    odd.MANUFAC_Data[1][1] = '\\';
    odd.MANUFAC_Data[2][1] = 0x01;
    odd.MANUFAC_Data[3][1] = 0xE9;     // a byte above 0x7F
    // The first index is the character and the second the text, the reverse of the JSON, where
    // MANUFAC_Data[1] is a whole string. Clearing characters 4 to 7 makes text 1 end after four
    // characters, so the exported string has four and the import must restore the zeros.
    for (int r = 4; r < 8; ++r) odd.MANUFAC_Data[r][1] = 0;
    odd.MData[4].Polarity = -128;
    odd.Cal_Mnt[29][5] = -32768;
    v.push_back({"odd", odd});
    return v;
}

TEST(ModelJson, EveryRecordComesBackByteForByte) {
    for (const RoundTrip& t : round_trips()) {
        const std::string text = model_to_json(t.record);
        SFD back;
        std::memset(&back, 0x5A, sizeof back);
        std::string err;
        const platform::Outcome<SFD> got = model_from_json(text);
        if (got) back = *got;
        ASSERT_TRUE(platform::said(got, &err)) << t.name << ": " << err;
        // Bytes are compared, not members: a NaN is unequal to itself and -0 equals 0, so
        // comparing floats would reject good records and miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &t.record, sizeof back), 0) << t.name;
        // And the text of the record read back is the same text.
        EXPECT_EQ(model_to_json(back), text) << t.name;
    }
}

TEST(ModelJson, NamesAndValuesAreTheRecordsOwn) {
    const nlohmann::json j = nlohmann::json::parse(model_to_json(round_trips()[4].record));
    EXPECT_EQ(j["MData"][4]["Frequency"][0], 37.5);  // the demo's 37.5 kHz, as written
    EXPECT_EQ(j["MData"][0]["Frequency"][0], "inf");
    EXPECT_EQ(j["MData"][1]["Frequency"][0], "nan(0x7FC00001)");
    // The length is given because a string built from the literal alone would stop at the zero. A
    // zero with text after it is kept in the JSON, whereas the trailing zeros of the next text are
    // left out.
    EXPECT_EQ(j["MANUFAC_Data"][0], std::string("ZQ\0 DEMO", 8));
    EXPECT_EQ(j["MANUFAC_Data"][1], "\"\\\x01\xC3\xA9");  // ends at its terminator; U+00E9 for 0xE9
    EXPECT_EQ(j["DDC_Data"]["DATA"][1], 255);              // EDID bytes unsigned
    EXPECT_EQ(j["MData"][4]["Polarity"], -128);
    // Counts the top-level members, so one added to or dropped from the export shows up here.
    EXPECT_EQ(j.size(), 11u);
}

// Exports the demo model, applies one edit to the parsed JSON and writes it out again, so that the
// edit is the only fault the import can meet.
std::string demo_json_with(void (*edit)(nlohmann::json& j)) {
    nlohmann::json j = nlohmann::json::parse(model_to_json(make_demo_model()));
    edit(j);
    return j.dump();
}

TEST(ModelJson, ImportRefusesEveryFaultNamingTheMember) {
    // Some cases sit just past a limit: 256 for a byte, -129 for Polarity, and the bytes C4 80,
    // which are U+0100. 0x7F800000 is refused inside nan() because it is infinity, and 1e39
    // exceeds the largest float, about 3.4e38. The repeated QX_Data is written by hand, as a
    // parsed object holds a key only once. The cut-off text has 15 characters, so its end is
    // reported at column 16, in the JSON library's own wording.
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {demo_json_with([](nlohmann::json& j) { j["Extra"] = 1; }), "Extra: unknown member"},
        {demo_json_with([](nlohmann::json& j) { j.erase("QX_Data"); }), "QX_Data: missing"},
        {demo_json_with([](nlohmann::json& j) { j["Cal_Mnt"][0][0] = "1"; }),
         "Cal_Mnt[0][0]: must be a whole number from -32768 to 32767"},
        {demo_json_with([](nlohmann::json& j) { j["Cal_Mnt"][3][1] = 40000; }),
         "Cal_Mnt[3][1]: out of range -32768 to 32767"},
        {demo_json_with([](nlohmann::json& j) { j["ADJ_Data"][2][7] = 256; }), "ADJ_Data[2][7]: out of range 0 to 255"},
        {demo_json_with([](nlohmann::json& j) { j["SaveADJData"][0] = 1.5; }),
         "SaveADJData[0]: must be a whole number from 0 to 255"},
        {demo_json_with([](nlohmann::json& j) { j["Sys_Data"][14].push_back(0); }), "Sys_Data[14]: must be an array of 3"},
        {demo_json_with([](nlohmann::json& j) { j["MData"][3]["Frequency"][1] = "fast"; }),
         "MData[3].Frequency[1]: must be a number, \"inf\", \"-inf\" or \"nan(0xBITS)\" with the 8 hex digits of a NaN"},
        {demo_json_with([](nlohmann::json& j) { j["MData"][3]["Frequency"][1] = "nan(0x7F800000)"; }),
         "MData[3].Frequency[1]: must be a number, \"inf\", \"-inf\" or \"nan(0xBITS)\" with the 8 hex digits of a NaN"},
        {demo_json_with([](nlohmann::json& j) { j["MData"][3]["Frequency"][0] = 1e39; }),
         "MData[3].Frequency[0]: too large for a single-precision number"},
        {demo_json_with([](nlohmann::json& j) { j["MData"][2]["Speed"] = 1; }), "MData[2].Speed: unknown member"},
        {demo_json_with([](nlohmann::json& j) { j["MData"][9].erase("Work"); }), "MData[9].Work: missing"},
        {demo_json_with([](nlohmann::json& j) { j["MData"][0]["Polarity"] = -129; }),
         "MData[0].Polarity: out of range -128 to 127"},
        {demo_json_with([](nlohmann::json& j) { j["DDC_Data"]["DATA"].erase(0); }), "DDC_Data.DATA: must be an array of 128"},
        {demo_json_with([](nlohmann::json& j) { j["DDC_Data"] = nlohmann::json::array(); }), "DDC_Data: must be an object"},
        {demo_json_with([](nlohmann::json& j) { j["MANUFAC_Data"][1] = "123456789"; }),
         "MANUFAC_Data[1]: more than 8 characters"},
        {demo_json_with([](nlohmann::json& j) { j["MANUFAC_Data"][0] = "\xC4\x80"; }),
         "MANUFAC_Data[0]: character 1 is not one of U+0000 to U+00FF"},
        {demo_json_with([](nlohmann::json& j) { j["MANUFAC_Data"][0] = 5; }),
         "MANUFAC_Data[0]: must be a string of at most 8 characters"},
        {"[]", "the document: must be an object"},
        {"{\"QX_Data\": [0, 0], \"QX_Data\": [1, 1]}", "member \"QX_Data\" given twice"},
        {"{\"Cal_Mnt\": [1,", "line 1, column 16: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
    };
    const SFD demo = make_demo_model();
    for (const auto& c : cases) {
        // Starts as the demo and is replaced only when the import returns a record, so after a
        // refusal it must still equal the demo.
        SFD r = demo;
        std::string err;
        const platform::Outcome<SFD> got = model_from_json(c.text);
        if (got) r = *got;
        EXPECT_FALSE(platform::said(got, &err)) << c.says;
        EXPECT_EQ(err, c.says);
        EXPECT_EQ(std::memcmp(&r, &demo, sizeof r), 0) << c.says << ": the record changed";
    }
}

// \u escapes, which JSON allows anywhere in a string, are read like the characters.
TEST(ModelJson, EscapedCharactersAreReadAsThemselves) {
    std::string text = model_to_json(make_demo_model());
    const size_t at = text.find("\"ZQX DEMO\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, "\"\\u005AQX\\u0020DEMO\"");
    SFD r{};
    std::string err;
    const platform::Outcome<SFD> got = model_from_json(text);
    if (got) r = *got;
    ASSERT_TRUE(platform::said(got, &err)) << err;
    const SFD demo = make_demo_model();
    EXPECT_EQ(std::memcmp(&r, &demo, sizeof r), 0);
}

}  // namespace
