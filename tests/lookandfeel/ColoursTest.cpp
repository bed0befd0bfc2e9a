/*
 * Checks that alias colour strings parse to the same colour as their sources and that two colours
 * parse to fixed ARGB values. It also checks that the version string reads as a plain integer once
 * its dots are removed.
 */
#include "lookandfeel/Colours.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

TEST (Colours, AliasesDrawTheColourOfTheirSource)
{
    EXPECT_EQ (juce::Colour::fromString (SEAFOAM_COLOUR), juce::Colour::fromString (LIGHT_PURPLE_COLOUR));
    EXPECT_EQ (juce::Colour::fromString (LIGHT_BLUE_COLOUR), juce::Colour::fromString (PURPLE_COLOUR));
    EXPECT_EQ (juce::Colour::fromString (PINK_COLOUR), juce::Colour::fromString (BLUE_COLOUR));
    EXPECT_EQ (juce::Colour::fromString (METER_PEAK_HOLD_COLOUR), juce::Colour::fromString (APP_BACKGROUND_COLOUR));
    EXPECT_EQ (juce::Colour::fromString (APP_BACKGROUND_COLOUR), juce::Colour (0xff202328));
    EXPECT_EQ (juce::Colour::fromString (CLIPPING_INDICATOR_COLOUR), juce::Colour (0xffe3373f));
}

TEST (Colours, VersionReadsAsADecimalNumberWithoutDots)
{
    EXPECT_EQ (APP_VERSION, "1.0.2");
    // Removing the dots and parsing gives 102, the decimal form asserted here.
    EXPECT_EQ (APP_VERSION.removeCharacters (".").getIntValue(), 102);
}
