// The details of the journal's events in typed form: each kind whose detail other
// parts of the program read back has one struct here, written and read by the same
// code, so that what the report or the listing reads is exactly what the screens
// wrote (in the station's file as written, on the server as its JSON type gives it
// back: blanks after the separators and the members in its own order).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "journal/event.h"

namespace journal {

// One item of a store: its name on the screen, the value as stored and the item's
// maximum (-1 where the detail names none).
struct StoredValue {
    std::string item;
    double value = 0;
    long long max = -1;
};

// A store of an adjustment screen: its mode or colour number where the screen has
// one, every item's value, and whether the model file was written.
struct StoreDetail {
    std::string number_name;  // "mode", "color" or empty
    long long number = 0;
    std::vector<StoredValue> values;
    std::string model_file;  // "saved" or "Can't Save File"; empty where not said

    Detail detail() const;
    // "mode 3", "color 1", or empty.
    std::string mode_text() const;
};

// Reads a store's detail; false when the text is no JSON object. Members it does
// not know are passed over, an item without a name or a numeric value is left out.
bool read_store_detail(std::string_view text, StoreDetail* out);

// A wait for the monitor given up with Esc: what it would have recorded
// ("store", "command" or "tool").
struct AbandonedDetail {
    std::string attempt;

    Detail detail() const;
};

bool read_abandoned_detail(std::string_view text, AbandonedDetail* out);

}  // namespace journal
