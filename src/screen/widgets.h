// The small input widgets: yes/no question, cell editor, number fields, number
// prompt, ruled table frame. Positions are 1-based.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

signed char yes_no(int x, int y, const char* comment);
// Cell editor: 1 when Enter took the digits left of the cursor (none typed is 0),
// -1 on Esc (val unchanged). With empty_keeps, Enter with nothing typed keeps val.
signed char Iedit(int x, int y, int16_t* val, int len, int radix, bool empty_keeps = false);
signed char iedittext(int x, int y, int num, int color, int bkcolor);
signed char fedittext(int x, int y, int num, int color, int bkcolor);
void ire_wr(int x, int y, int num);
void fre_wr(int x, int y, int num);
int16_t user_input(int x, int y, int num, const char* comment);
// The red prompt bar of the number and name prompts: the cells of row y from column x
// to x + strlen(comment) + 16 are saved, comment is shown from column x + 1 and text
// in a field of 10 from column x + strlen(comment) + 1. Keys are read upper-cased (an
// extended key is ignored) until Enter or Esc; a character that accept() takes is
// added (at most 8: a ninth replaces the eighth); Backspace deletes one with a 500 Hz
// beep. The cells and the window are put back. Returns the last key, 13 or 27.
// A longer text (max, with text room for max + 1) has a field of max + 2 and a bar
// as much longer; upper false keeps the case typed.
int prompt_bar(int x, int y, const char* comment, char* text, bool (*accept)(int ch), int max = 8,
               bool upper = true);
// The prompt bar of a serial number or a name, as a bar-code scanner or the operator
// types it: nothing typed is dropped or changed. Every character but Enter, Esc and
// Backspace goes into the text as it came, and at Enter check() says what is wrong
// with it (empty when nothing): a refused text is shown no more, the reason stands in
// its field with the bell, and the prompt waits for the next. The field is max + 2
// wide (shorter where the bar would reach the frame's right edge: a longer text
// shows its end). True with the text taken; false after Esc, which only a prompt with
// esc_leaves takes.
using TextCheck = std::string (*)(std::string_view text);
bool text_prompt(int x, int y, const char* comment, int max, TextCheck check, bool esc_leaves, std::string* text);
void Text_Tag(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray);
void Text_Fline(int x, int y, int xnum, const int16_t* xarray);
void Text_Mline(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray);
void Text_Eline(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray);
