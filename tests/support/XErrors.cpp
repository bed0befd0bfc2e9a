#include <X11/Xlib.h>

namespace tavrel::test
{

namespace
{
    int ignoreError (Display*, XErrorEvent*) { return 0; }
}

// JUCE installs its own X error handler only when a JUCEApplication exists; without one a
// harmless BadAtom from a test that opens a window would end the process.
void ignoreXErrors()
{
    XSetErrorHandler (ignoreError);
}

} // namespace tavrel::test
