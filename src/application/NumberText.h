#pragma once

#include <juce_core/juce_core.h>

// Numbers as the window shows them. printf-style conversion: it rounds the exact binary value
// (juce::String (double, n) does not round to a whole number for n = 0).

namespace tavrel
{

/** Fixed-point text with the given decimals: "." as the point, no plus sign, no thousands
    separator; a negative value that rounds to zero keeps its sign ("-0.0"). */
juce::String fixedText (double value, int decimals);

/** A job's progress in whole percent, as both jobs show it: "0 %", "49 %", "100 %". */
juce::String progressText (double progressPercent);

/** The shortest general form with six significant digits: 44.1, 48, 176.4. */
juce::String shortestText (double value);

} // namespace tavrel
