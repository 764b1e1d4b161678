// The adjustment items, the working state of an open adjustment screen, the one-key
// reader of the adjustment screens and dialogs, the key stepper and the bars.
#pragma once

extern int adjno;
extern int barno;
extern int adjport[35];
extern int adjportold[35];
extern int adjportmax[35];
extern int adjdat[35];
extern const char* adjtitle[35];
extern int kbdval;
extern char kbdvalin;
extern char kbdvalup;

// Wait for one character, upper-case it and return it AND 0x7F (also left in kbdval).
// An extended key gives 0, then its scan code on the next call.
int mkeycheck();
int data2keycheck();
void badisp(int adjno, int vpxl, int vpyt, int vpxr, int vpcf);
void bamove(int adjno, int vpxl, int vpyt, int vpxr, int vpcf);
