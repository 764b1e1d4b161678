// Model files and the work file: loaded, saved atomically, named, found.
#include "model/model_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/sfd.h"
#include "process/clock.h"
#include "files/digest.h"
#include "files/dosfile.h"
#include "process/operator.h"
#include "process/reset.h"

// Holds at most 22 characters and the terminator; the model file's name is derived from it by
// swapping its last four characters.
char workname[23] = "";
unsigned work_name_changes = 0;

namespace {

platform::StartValues model_files_start_values(workname, work_name_changes);

std::string g_loaded_sha256;
platform::StateReset loaded_reset([] { g_loaded_sha256.clear(); });

constexpr const char* kWorkFile = "MNT.WRK";
constexpr size_t kWorkNameMax = sizeof workname - 1;

// The first whitespace-delimited word of f; false when it is longer than a work name
// or not a plain file name (then the work file counts as unreadable). An empty file
// gives the empty word.
bool read_work_word(FILE* f, char* out) {
    std::string word;
    int c;
    while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
    }
    while (c != EOF && !std::isspace(c)) {
        word += static_cast<char>(c);
        // Tested as each character is added, so a word of 22 characters passes and the 23rd ends
        // the read.
        if (word.size() > kWorkNameMax) return false;
        c = std::fgetc(f);
    }
    // fgetc gives EOF for a read error as well as for the end of the file, so only this test tells
    // a failed read from an empty file.
    if (std::ferror(f)) return false;
    if (!word.empty() && !platform::dos_valid_name(word.c_str())) return false;
    std::memcpy(out, word.c_str(), word.size() + 1);
    return true;
}


}  // namespace

bool valid_model_name(const char* name) {
    // The empty name passes. A blank is refused because read_work_word stops at white space and
    // would bring back only the part before it.
    return *name == '\0' || (platform::dos_valid_name(name) && std::strchr(name, ' ') == nullptr);
}

bool is_model_data_name(const std::string& name) {
    return platform::dos_match("*.SFD", name.c_str()) || platform::dos_match(kWorkFile, name.c_str());
}

bool is_model_data_file(const std::string& path) {
    return platform::dos_file_here(path, "*.SFD") || platform::dos_file_here(path, kWorkFile);
}

bool is_model_name(const std::string& name) {
    if (name.empty() || name.size() > 8 || !platform::dos_valid_name(name.c_str())) return false;
    for (const char c : name)
        if (c <= ' ' || c > '~' || std::strchr(".*?\\\"<>|:", c) != nullptr ||
            std::islower(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string model_file_of(const char* work) {
    const size_t n = std::strlen(work);
    // Drops the last four characters, taken to be a dot and a three-letter extension: DEMO.DAT has
    // 8, keeps 4 and gives DEMO.SFD. A name of four characters or fewer, the empty one included,
    // gives just .SFD.
    return std::string(work, n > 4 ? n - 4 : 0) + ".SFD";
}

bool data_read(const char* file_name) {
    FILE* f = platform::dos_fopen_read(file_name);
    if (f == nullptr) return false;
    // A short file fills the record from its start; the rest stays zero, so how many
    // bytes came does not matter, only whether reading failed.
    SFD rec{};
    const size_t got = std::fread(&rec, 1, sizeof rec, f);
    static_cast<void>(got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    // The record and its digest change together and only after a read without error, so a failed
    // load leaves the previous model in place.
    if (ok) {
        FDATA = rec;
        // Taken over the whole record, zero fill included, so for a short file it differs from the
        // digest of the file's own bytes.
        g_loaded_sha256 = platform::sha256_hex(&rec, sizeof rec);
    }
    return ok;
}

const std::string& loaded_record_sha256() { return g_loaded_sha256; }

void data_load(const char* file_name) {
    if (!data_read(file_name)) platform::say(" Can't Open File ");
}

bool data_save(const char* filename) {
    if (platform::dos_replace_file(filename, &FDATA, sizeof FDATA)) return true;
    platform::say(" Can't Save File ");
    return false;
}

bool data_save_auto() { return data_save(model_file_of(workname).c_str()); }

void show_workname() { platform::show_work_name(workname); }

void model_set(int flag) {
    if (flag == 0) {
        FILE* f = platform::dos_fopen_read(kWorkFile);
        char word[sizeof workname];
        // word is filled only when this comes out true; the failure branch must not read it.
        const bool ok = f != nullptr && read_work_word(f, word);
        if (f != nullptr) std::fclose(f);
        if (!ok) {
            platform::say(" Can't Open Model File ", {.until_key = true});
            std::snprintf(workname, sizeof workname, "%s", "NONAME.SFD");
        } else {
            std::memcpy(workname, word, sizeof workname);
            data_load(model_file_of(workname).c_str());
        }
    } else {
        ++work_name_changes;
        // Written without terminator or line end; read_work_word takes the end of the file as the
        // end of the word.
        if (!platform::dos_replace_file(kWorkFile, workname, std::strlen(workname)))
            platform::say(" Can't Save File ");
    }
    show_workname();
}

// Gives 0 when a file matching the pattern extend has exactly the name filecom, case included.
// Otherwise the sign comes from the last file listed: B.SFD against a final C.SFD gives -1,
// against a final A.SFD 1. No matching file at all also gives -1.
signed char iffile(const char* filecom, const char* extend) {
    platform::ffblk blk;
    if (platform::findfirst(extend, &blk) != 0) return -1;
    int cmp;
    do {
        cmp = std::strcmp(filecom, blk.ff_name);
        if (cmp == 0) return 0;
    } while (platform::findnext(&blk) == 0);
    return cmp < 0 ? -1 : 1;
}

