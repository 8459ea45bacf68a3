#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zelk
{
/** The framework's names in the state tree, the saved state, the settings
    file and on components. Each constant is named by its text; built when the
    module loads, read-only afterwards, safe to read from any thread. */
namespace StateIds
{
#define ZELK_STATE_ID(name) inline const juce::Identifier name { #name };

ZELK_STATE_ID (plugindata)          // type of the state tree's root
ZELK_STATE_ID (bypass)              // "params": host parameter 0
ZELK_STATE_ID (parameterid)         // component property: host-parameter index
ZELK_STATE_ID (samplerate)          // "params": rate of the last prepare, never saved
ZELK_STATE_ID (wrappertype)         // "params": JUCE wrapper type, never saved
ZELK_STATE_ID (numinch)             // "params": input channels of the last prepare, never saved
ZELK_STATE_ID (numoutch)            // "params": output channels of the last prepare, never saved
ZELK_STATE_ID (editorsopen)         // "params": count of open editors, never saved
ZELK_STATE_ID (vd)                  // visual-data child and property name, never saved
ZELK_STATE_ID (filepath)            // GUI-event property: full path of a preset file
ZELK_STATE_ID (timestamp)           // "params": audio clock at the last visual-data push, never saved
ZELK_STATE_ID (params)              // child: parameter values and per-instance properties
ZELK_STATE_ID (guievents)           // child: events from the editor to the processor, never saved
ZELK_STATE_ID (loadprogram)         // GUI event: load the preset named by "filepath"
ZELK_STATE_ID (exportprogram)       // GUI event: write the state to "filepath"
ZELK_STATE_ID (error)               // GUI-event property: why the processor could not carry the event out
ZELK_STATE_ID (progname)            // "params": preset name relative to the presets folder
ZELK_STATE_ID (presetdesc)          // "params": preset description
ZELK_STATE_ID (magic)               // saved-state root: the product's identity
ZELK_STATE_ID (version)             // saved-state root: version of the state format
ZELK_STATE_ID (pluginversion)       // saved-state root: version of the plug-in that saved it
ZELK_STATE_ID (presetundotimestamp) // "params": marks the last preset load's undo transaction
ZELK_STATE_ID (globalparams)        // child: mirror of the global settings file, never saved
ZELK_STATE_ID (tooltips)            // global setting
ZELK_STATE_ID (guiscale)            // global setting: editor size in percent
ZELK_STATE_ID (tuning)              // global setting: A4 in Hz
ZELK_STATE_ID (initpresetcreated)   // global setting: the Init preset was written once
ZELK_STATE_ID (guirate)             // global setting: refresh rate in Hz
ZELK_STATE_ID (guicolorscheme)      // global setting: colour scheme name
ZELK_STATE_ID (lastexportfolder)    // global setting: folder of the last preset export
ZELK_STATE_ID (cycleallpresets)     // global setting: previous/next through all presets

#undef ZELK_STATE_ID
} // namespace StateIds
} // namespace zelk
