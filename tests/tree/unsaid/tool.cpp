#include <cstdio>
int tool() { return std::puts("a file that does not say what it holds"); }
