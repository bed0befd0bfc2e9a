/*
 * Points HOME at a new temporary folder for one object's lifetime, then restores HOME (or its
 * absence) and deletes that folder with everything in it.
 */
#include "support/TestHome.h"

#include <cstdlib>

namespace tavrel::test
{

TestHome::TestHome()
{
    home = juce::File::createTempFile ("tavrel-home");
    home.createDirectory();

    if (const char* h = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = h;
    }

    if (const char* d = std::getenv ("XDG_DOCUMENTS_DIR"))
    {
        hadDocuments = true;
        previousDocuments = d;
    }

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Unset so the Documents folder is looked up under the temporary HOME; the destructor sets it
    // again only if it existed before.
    unsetenv ("XDG_DOCUMENTS_DIR");
}

TestHome::~TestHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    if (hadDocuments)
        setenv ("XDG_DOCUMENTS_DIR", previousDocuments.toRawUTF8(), 1);

    home.deleteRecursively();
}

} // namespace tavrel::test
