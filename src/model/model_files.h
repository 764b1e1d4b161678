// Model files <name>.SFD and the work file MNT.WRK.
#pragma once
#include <string>

// The work name of the model in use (at most 22 characters), shown in the title line.
extern char workname[23];
// How many times a model was made current since the start (model_set with a flag
// other than 0, after MODEL SAVE and MODEL SEL.): the station journal looks at it.
extern unsigned work_name_changes;

// 0: load the model named by the work file (start-up); otherwise write workname to the
// work file. Both then show the work name in the title line.
void model_set(int flag);
void data_load(const char* file_name);
// data_load without a message: false (FDATA unchanged) when the file cannot be opened
// or read. A file shorter than the record fills it from its start; the rest is zero.
bool data_read(const char* file_name);
// The SHA-256 (hex) of the record as it was last read from a model file, empty before
// the first: what the record in use came from, whatever stores changed since.
const std::string& loaded_record_sha256();
// Whether name (a file name, any case) is one the program keeps model data in: a model
// file NAME.SFD or the work file.
bool is_model_data_name(const std::string& name);
// Whether path is, or would be, a model file or the work file of the current directory.
bool is_model_data_file(const std::string& path);
// Whether name is a model's name as the line's model repository keeps it: the name
// of a model file NAME.SFD without ".SFD", 1 to 8 characters, upper case, no blank,
// point, wildcard or anything else that would make NAME.SFD more than a plain name.
bool is_model_name(const std::string& name);
// The model file of a work name: the work name without its last 4 characters, ".SFD".
std::string model_file_of(const char* work);
// Write FDATA to the model file; false (after " Can't Save File ") when it could not be written.
bool data_save(const char* filename);
// Write FDATA to the model file of the current work name.
bool data_save_auto();
// A typed model name a model file can be made of: a plain file name without blanks
// (a blank would split the work name in the one-word work file). An empty name is
// taken as it is: the model file ".SFD" and the work name ".DAT".
bool valid_model_name(const char* name);
signed char iffile(const char* filecom, const char* extend);
// The work name in the title line (the screen shows it).
void show_workname();
