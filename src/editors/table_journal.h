// The station journal's record of an editor's F10: which table of the model record
// was saved, whether the model file was written, and the table's bytes as saved.
#pragma once
#include <cstddef>

// A table of the model record by its name in the record.
struct SavedTable {
    template <typename T>
    SavedTable(const char* table_name, const T& table) : name(table_name), data(&table), size(sizeof table) {}
    const char* name;
    const void* data;
    size_t size;
};

void record_table_save(const SavedTable& table, bool saved);
