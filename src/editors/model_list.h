// EDIT " MODEL SAVE " and " MODEL SEL. ": a new model's name, the list of model
// files.
#pragma once

// EDIT " MODEL SAVE ".
int create_model();
int get_filename(int x, int y, const char* comment, char* filename);

int change_model();
void file_view(int x, int y, int num, const char* extend, char* filecopy);
signed char search(int x, int y, int ylength, char* temp, const char* extend, int color1, int color2);
