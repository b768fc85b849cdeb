/*
 * Hands the program's whole run to runGamutry and returns its result.
 */
#include "Entry.h"

int main(int argc, char** argv) { return runGamutry(argc, argv); }
