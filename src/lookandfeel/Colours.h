#pragma once

#include <juce_graphics/juce_graphics.h>

// The application's palette and version text. Colours are kept as eight-digit AARRGGBB text
// and turned into juce::Colour where they are drawn (tavrel::colourOf).
// Inline variables defined in one header initialise in the order written, so each alias
// below is copied after its source.

inline const juce::String APP_VERSION = TAVREL_APP_VERSION;
inline const juce::String APP_ALERT_TITLE = "Pomerix Alert"; // the title of every alert the application shows

inline const juce::String APP_BACKGROUND_COLOUR = "FF202328";
inline const juce::String MAIN_MENU_BACKGROUND_COLOUR = "FF292C31";
inline const juce::String DISABLED_MAIN_MENU_BUTTON_COLOUR = "FF5B5B5B";
inline const juce::String HOVER_OVER_MENU_BUTTON_COLOUR = "FFB1B1B1";
inline const juce::String SEEK_BAR_BACKGROUND_COLOUR = "FF5B5B5B";
inline const juce::String LABEL_COLOUR = "FF9F9F9F";
inline const juce::String MEMORY_DISABLED_COLOUR = "FF7F7F7F";
inline const juce::String PRODUCT_BLUE = "FF2476E2";
inline const juce::String RED_COLOUR = "FFFF3535";
inline const juce::String BLUE_COLOUR = "FF358CFF";
inline const juce::String PURPLE_COLOUR = "FF7C35FF";
inline const juce::String GREEN_COLOUR = "FF00A892";
inline const juce::String YELLOW_COLOUR = "FFFFB532";
inline const juce::String LIGHT_BLUE_COLOUR = PURPLE_COLOUR;
inline const juce::String SEAFOAM_COLOUR = GREEN_COLOUR;
inline const juce::String PINK_COLOUR = BLUE_COLOUR;
inline const juce::String LIGHT_PURPLE_COLOUR = GREEN_COLOUR;
inline const juce::String PARAMETRIC_OFF_BACKGROUND_COLOUR = "FF505358";
inline const juce::String PARAMETRIC_OFF_TEXT_COLOUR = "FF292C31";
inline const juce::String METER_BACKGROUND_COLOUR = "FF808080";
inline const juce::String METER_PEAK_COLOUR = "FFB1B1B1";
inline const juce::String METER_RMS_COLOUR = "FFFFFFFF";
inline const juce::String METER_PEAK_HOLD_COLOUR = "FF202328";
inline const juce::String TOGGLE_BUTTON_OFF_BACKGROUND_COLOR = "FF202328";
inline const juce::String TOGGLE_BUTTON_OFF_TEXT_COLOR = "FF9F9F9F";
inline const juce::String TOGGLE_BUTTON_ON_BACKGROUND_COLOR = "FF505358";
inline const juce::String TOGGLE_BUTTON_ON_TEXT_COLOR = "FF292C31";
inline const juce::String SLIDER_OUTLINE_COLOR = "FF202227";
inline const juce::String SLIDER_FILL_COLOR = "FF4C5054";
inline const juce::String SLIDER_POINTER_COLOR = "FFFFFFFF";
inline const juce::String TEXT_EDITOR_BACKGROUND_COLOUR = "FF505358";
inline const juce::String TEXT_EDITOR_OUTLINE_COLOUR = "FF979797";
inline const juce::String CLIPPING_INDICATOR_COLOUR = "FFE3373F";

namespace tavrel
{

/** One of the palette's AARRGGBB texts as a colour. */
inline juce::Colour colourOf (const juce::String& aarrggbb)
{
    return juce::Colour::fromString (aarrggbb);
}

} // namespace tavrel
