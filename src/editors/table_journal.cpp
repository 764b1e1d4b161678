// The journal event of an editor's F10: the table saved and its bytes.
#include "editors/table_journal.h"

#include <cstdint>
#include <string>

#include "journal/journal.h"

void record_table_save(const SavedTable& table, bool saved) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    const auto* p = static_cast<const uint8_t*>(table.data);
    for (size_t i = 0; i < table.size; ++i) {
        hex += kHex[p[i] >> 4];
        hex += kHex[p[i] & 0x0F];
    }
    journal::record("editor-save", table.name, saved ? "saved" : "Can't Save File",
                    journal::Detail().add("bytes", static_cast<long long>(table.size)).add("data", hex));
}
