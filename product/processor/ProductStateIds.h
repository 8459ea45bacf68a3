#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The product's names in the state tree, each constant named by its text.
    Built when the module loads, read-only afterwards, safe to read from any
    thread. juce::Identifier pools its strings, so these compare equal to any
    other copy built from the same text. */
namespace ProductStateIds
{
// clang-format off
#define KESTRA_STATE_ID(name) inline const juce::Identifier name { #name };

// "params": host parameters
KESTRA_STATE_ID (level_s)               // level of the S part, dB
KESTRA_STATE_ID (level_nons)            // level of the non-S part, dB
KESTRA_STATE_ID (solo_s)                // solo of the S part, 0 or 1
KESTRA_STATE_ID (solo_nons)             // solo of the non-S part, 0 or 1
KESTRA_STATE_ID (window_ms)             // minimum event duration, ms
KESTRA_STATE_ID (xfade_duration)        // crossfade time, ms
KESTRA_STATE_ID (level_threshold)       // quiet/loud threshold, dB
KESTRA_STATE_ID (pitch_threshold)       // tone/noise threshold, 0..100
KESTRA_STATE_ID (brightness_threshold)  // bright/dark threshold, 0..100
KESTRA_STATE_ID (smax)                  // S-Max line, dB
KESTRA_STATE_ID (smin)                  // S-Min line, dB
KESTRA_STATE_ID (srangeenabled)         // S-Range on/off

// "params": editor state saved with the project
KESTRA_STATE_ID (waveformzoom)          // zoom of the waveform display

// "vd": visual data for the editor, never saved
KESTRA_STATE_ID (meterlevel)            // level meter peak, linear RMS
KESTRA_STATE_ID (meterpitch)            // noisiness meter peak × 100
KESTRA_STATE_ID (meterbrightness)       // brightness meter peak × 100
KESTRA_STATE_ID (inputsignal)           // blob: window of the detection signal
KESTRA_STATE_ID (seventgainsignal)      // blob: window of the S-event peak
KESTRA_STATE_ID (esssignal)             // blob: window of the S gate; written last

// "globalparams"
KESTRA_STATE_ID (expertsettings)        // expert view open; the brightness meter measures in every sample

#undef KESTRA_STATE_ID
// clang-format on
} // namespace ProductStateIds
