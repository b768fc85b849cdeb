#ifndef GAMUTRY_VECTORSTATE_H
#define GAMUTRY_VECTORSTATE_H

// Clears the upper halves of the CPU's wide vector registers (x86 with AVX;
// nothing elsewhere) of the calling thread. No Qt.
//
// Why: the GUI toolkit's libraries (starting a QGuiApplication, building and
// showing widgets, setting texts, painting) leave those upper halves in use
// without clearing them. Until something clears them, every SSE instruction
// that is not VEX-encoded (the engine's and the analyses' scalar floating
// point, much of the C maths library) pays a transition penalty: on the
// development machine pow() ran 10 to 20 times slower, and opening a display
// profile with parametric curves in the window took 90 ms of CPU instead of
// 8. Every entry point of the analyses that computes (opening a profile,
// preparing a converter, each tab's computation) clears them first; it
// costs one instruction.

void resetVectorState();

#endif
