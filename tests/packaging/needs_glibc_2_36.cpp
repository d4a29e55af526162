// A program that needs glibc 2.36: arc4random() came with it.
#include <stdlib.h>

int main() { return static_cast<int>(arc4random() % 2); }
