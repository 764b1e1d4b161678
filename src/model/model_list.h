// EDIT " MODEL SEL. ": the list of model files.
#pragma once

int change_model();
void file_view(int x, int y, int num, const char* extend, char* filecopy);
signed char search(int x, int y, int ylength, char* temp, const char* extend, int color1, int color2);
