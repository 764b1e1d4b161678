// The small input widgets: yes/no question, cell editor, number fields, number
// prompt, ruled table frame. Positions are 1-based.
#pragma once
#include <cstdint>

signed char yes_no(int x, int y, const char* comment);
signed char Iedit(int x, int y, int16_t* val, int len, int radix);
signed char iedittext(int x, int y, int num, int color, int bkcolor);
signed char fedittext(int x, int y, int num, int color, int bkcolor);
void ire_wr(int x, int y, int num);
void fre_wr(int x, int y, int num);
int16_t user_input(int x, int y, int num, const char* comment);
void Text_Tag(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray);
void Text_Fline(int x, int y, int xnum, const int16_t* xarray);
void Text_Mline(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray);
void Text_Eline(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray);
