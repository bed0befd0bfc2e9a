#include "application/NumberText.h"

#include <cstdio>

namespace tavrel
{

juce::String fixedText (double value, int decimals)
{
    char text[400]; // room for the widest double in fixed notation
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

juce::String progressText (double progressPercent)
{
    return fixedText (progressPercent, 0) + " %";
}

juce::String shortestText (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

} // namespace tavrel
