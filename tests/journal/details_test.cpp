// The typed details: what the program writes reads back the same, from the file's
// spelling and from the server's (blanks, its own order of members), and a text of
// another shape is read as far as it makes sense.
#include <gtest/gtest.h>

#include "journal/details.h"

namespace {

TEST(DetailsTest, AStoreReadsBackAsWrittenInEitherSpelling) {
    journal::StoreDetail d;
    d.number_name = "color";
    d.number = 2;
    d.values = {{"R-BIAS", 120, 255}, {"G \"DRIVE\"\xb0", 7.5, 63}};
    d.model_file = "Can't Save File";
    const std::string written = d.detail().str();
    EXPECT_EQ(written.substr(0, 50), R"({"color":2,"values":[{"item":"R-BIAS","value":120,)");
    // The server's JSON type gives it back with blanks, shorter keys first.
    const std::string server = R"({"color": 2, "values": [{"max": 255, "item": "R-BIAS", "value": 120},)"
                               R"( {"max": 63, "item": "G \"DRIVE\"\u00b0", "value": 7.5}], "model_file": "Can't Save File"})";
    for (const std::string& text : {written, server}) {
        journal::StoreDetail r;
        ASSERT_TRUE(journal::read_store_detail(text, &r)) << text;
        EXPECT_EQ(r.mode_text(), "color 2");
        ASSERT_EQ(r.values.size(), 2u);
        EXPECT_EQ(r.values[1].item, "G \"DRIVE\"\xc2\xb0");  // the byte's code point, in UTF-8
        EXPECT_EQ(r.values[1].value, 7.5);
        EXPECT_EQ(r.values[1].max, 63);
        EXPECT_EQ(r.model_file, "Can't Save File");
    }
}

TEST(DetailsTest, OtherShapesAreReadAsFarAsTheyGo) {
    struct Case {
        const char* text;
        bool ok;
        size_t values;
    } cases[] = {
        {R"({"values":[{"item":"A","value":1}],"extra":{"deep":[1,{"x":null}]}})", true, 1},
        {R"({"values":[{"item":"A"},{"value":3},{"item":"B","value":-2e3},7]})", true, 1},
        {R"({"mode":"three","values":[]})", true, 0},
        {R"({"values":[{"item":"A","value":)", false, 0},
        {"not json", false, 0},
        {R"({"values":[]} trailing)", false, 0},
    };
    for (const Case& c : cases) {
        journal::StoreDetail r;
        EXPECT_EQ(journal::read_store_detail(c.text, &r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r.values.size(), c.values) << c.text;
        }
    }
    journal::AbandonedDetail a;
    ASSERT_TRUE(journal::read_abandoned_detail(journal::AbandonedDetail{"tool"}.detail().str(), &a));
    EXPECT_EQ(a.attempt, "tool");
}

}  // namespace
