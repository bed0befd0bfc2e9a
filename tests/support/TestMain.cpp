// main() of the test executables: JUCE's message manager on this (the message) thread, a
// predictable fallback font, an X error handler for tests that open windows, and a fresh
// temporary HOME for every test so nothing touches a real Documents folder.

#include "application/Application.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrel::test
{
    void ignoreXErrors(); // XErrors.cpp: Xlib's macros clash with gtest, so it lives apart
}

namespace
{
    class FreshHomePerTest final : public testing::EmptyTestEventListener
    {
    public:
        void OnTestStart (const testing::TestInfo&) override { home = std::make_unique<tavrel::test::TestHome>(); }
        void OnTestEnd (const testing::TestInfo&) override { home.reset(); }

    private:
        std::unique_ptr<tavrel::test::TestHome> home;
    };
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    tavrel::test::ignoreXErrors();

    juce::ScopedJuceInitialiser_GUI juce;
    tavrel::installFontFallback();

    testing::UnitTest::GetInstance()->listeners().Append (new FreshHomePerTest());
    const int result = RUN_ALL_TESTS();

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
