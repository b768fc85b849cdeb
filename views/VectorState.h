#ifndef GAMUTRY_VIEWS_VECTORSTATE_H
#define GAMUTRY_VIEWS_VECTORSTATE_H

// Clears the upper halves of the CPU's wide vector registers (x86 with AVX;
// nothing elsewhere), once the GUI toolkit has started.
//
// Why: starting a QGuiApplication runs library code that leaves those upper
// halves in use without clearing them. Until something clears them, every
// SSE instruction that is not VEX-encoded (the engine's scalar double
// arithmetic, much of the C maths library) pays a transition penalty: on
// this machine pow() and powf() run 10 to 20 times slower, and opening a
// display profile with parametric curves took 130 ms instead of 12. One
// clearing after start-up removes it; the window's own work does not bring
// it back.

void resetVectorState();

#endif
