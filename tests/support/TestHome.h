#pragma once

#include <juce_core/juce_core.h>

namespace tavrel::test
{

/** Points HOME at a fresh temporary folder for its lifetime (the Documents folder is read
    from HOME at every call), then restores HOME and deletes the folder. */
class TestHome
{
public:
    TestHome();
    ~TestHome();

    const juce::File& folder() const noexcept { return home; }
    juce::File documents() const { return home.getChildFile ("Documents"); }

private:
    juce::File home;
    juce::String previousHome;
    bool hadHome = false;
    juce::String previousDocuments;
    bool hadDocuments = false;
};

} // namespace tavrel::test
