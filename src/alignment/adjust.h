// The adjustment items, the working state of an open adjustment screen, the key
// stepper and the bars.
#pragma once

#include "screen/key_reader.h"

extern int adjno;
extern int barno;
extern int adjport[35];
extern int adjportold[35];
extern int adjportmax[35];
extern int adjdat[35];
extern const char* const adjtitle[35];

int data2keycheck();
void badisp(int item, int vpxl, int vpyt, int vpxr, int vpcf);
void bamove(int item, int vpxl, int vpyt, int vpxr, int vpcf);
