// SDL and Mesa unload the X11 and GL driver libraries when a display closes.
// Their leak reports would then point into unmapped code that no
// suppression can name, so in this test runner a library, once loaded,
// stays loaded.
#include <dlfcn.h>

extern "C" int dlclose(void*) { return 0; }
