#pragma once

// The ranges the main window's controls keep their values in: the ten knobs (range and step,
// as given to juce::Slider::setRange) and the editable value labels (limits after rounding).
// Anything that brings values in from outside (a parameter file) limits them to these too.

namespace tavrel::ParameterRanges
{

struct KnobRange
{
    double minimum, maximum, step;
};

struct ValueRange
{
    double minimum, maximum;
};

inline constexpr KnobRange masterVolume { -18.0, 18.0, 0.1 };   // dB
inline constexpr KnobRange softThreshold { -8.0, 0.0, 0.1 };    // dBFS
inline constexpr KnobRange limiterRelease { 1.0, 15.0, 1.0 };   // knob position
inline constexpr KnobRange hardCeiling { -2.0, 0.0, 0.1 };      // dBTP
inline constexpr KnobRange subBassGain { -9.0, 9.0, 0.1 };      // dB
inline constexpr KnobRange stereoWidth { -9.0, 9.0, 0.1 };      // knob value
inline constexpr KnobRange graphicEqualizerGain { -6.0, 6.0, 0.1 }; // dB, each band

inline constexpr ValueRange highPassFrequency { 20.0, 125.0 };  // Hz
inline constexpr ValueRange parametricGain { -12.0, 12.0 };     // dB
inline constexpr double minimumParametricFrequency = 20.0;      // Hz; the top is half the device rate
inline constexpr ValueRange parametricQ { 0.1, 3.0 };
inline constexpr ValueRange crossoverFrequency[3] { { 50.0, 500.0 }, { 800.0, 3500.0 }, { 6000.0, 16000.0 } }; // Hz
inline constexpr ValueRange subBassFrequency { 20.0, 100.0 };   // Hz

} // namespace tavrel::ParameterRanges
