#pragma once

#include <juce_core/juce_core.h>

namespace zelk
{
/** The editor's colour ids and the words of the colour-scheme file format.
    Each constant is named by its text; built when the module loads,
    read-only afterwards. Colours are looked up in a ColourScheme by these. */
namespace ColourIds
{
#define ZELK_COLOUR_ID(name) inline const juce::Identifier name { #name };

// Words of the scheme-file format: root and entry element names (not checked
// by the reader) and the attribute names of an entry.
ZELK_COLOUR_ID (colorscheme)
ZELK_COLOUR_ID (color)
ZELK_COLOUR_ID (id)
ZELK_COLOUR_ID (r)
ZELK_COLOUR_ID (g)
ZELK_COLOUR_ID (b)
ZELK_COLOUR_ID (a)
ZELK_COLOUR_ID (ok_h) // hue in degrees
ZELK_COLOUR_ID (ok_s) // saturation in percent
ZELK_COLOUR_ID (ok_l) // lightness in percent

// Framework colours with a default (set by the ColourScheme constructor).
ZELK_COLOUR_ID (backgroundbottommost)
ZELK_COLOUR_ID (backgroundbottom)
ZELK_COLOUR_ID (backgroundmiddle)
ZELK_COLOUR_ID (backgroundtop)
ZELK_COLOUR_ID (backgroundtopmost)
ZELK_COLOUR_ID (textmain)
ZELK_COLOUR_ID (texttitle)
ZELK_COLOUR_ID (buttoncontent)
ZELK_COLOUR_ID (dispbackground)
ZELK_COLOUR_ID (dispruler)
ZELK_COLOUR_ID (dispsignal)
ZELK_COLOUR_ID (disphinttext)
ZELK_COLOUR_ID (invaliddata)
ZELK_COLOUR_ID (handle)
ZELK_COLOUR_ID (bandwidthfill)
ZELK_COLOUR_ID (bandwithfilldisabled) // spelled so in scheme files
ZELK_COLOUR_ID (scrollbarrail)
ZELK_COLOUR_ID (scrollbarhandle)
ZELK_COLOUR_ID (scrollbarhandleselected)
ZELK_COLOUR_ID (scrollbarinternal)
ZELK_COLOUR_ID (mouseguidebackground)
ZELK_COLOUR_ID (mouseguideforeground)
ZELK_COLOUR_ID (dispzebrastripe)
ZELK_COLOUR_ID (selectionmain)
ZELK_COLOUR_ID (selectionglow)
ZELK_COLOUR_ID (selectiondisabled)
ZELK_COLOUR_ID (selectionlist)
ZELK_COLOUR_ID (calloutoutline)
ZELK_COLOUR_ID (sliderhandlearea)
ZELK_COLOUR_ID (displaydragrect)
ZELK_COLOUR_ID (displaydragrectframe)
ZELK_COLOUR_ID (popupbackground)
ZELK_COLOUR_ID (popuptext)
ZELK_COLOUR_ID (presettext)
ZELK_COLOUR_ID (presetbackground)
ZELK_COLOUR_ID (tooltiptext)
ZELK_COLOUR_ID (tooltipbackground)
ZELK_COLOUR_ID (thresholdflag)
ZELK_COLOUR_ID (thresholdtext)
ZELK_COLOUR_ID (xfadearea)
ZELK_COLOUR_ID (dynamiclevellines)
ZELK_COLOUR_ID (outsidethresholdarea)
ZELK_COLOUR_ID (hysteresisarea)
ZELK_COLOUR_ID (hysteresistext)
ZELK_COLOUR_ID (triggerfill)
ZELK_COLOUR_ID (waveformfill)
ZELK_COLOUR_ID (waveformfillinactive)
ZELK_COLOUR_ID (waveformbackgroundinactive)
ZELK_COLOUR_ID (waveformfadefill)
ZELK_COLOUR_ID (fftpre)
ZELK_COLOUR_ID (fftpost)
ZELK_COLOUR_ID (triggersignal)
ZELK_COLOUR_ID (filtersum)

// A framework colour without default: transparent black unless a scheme file
// sets it (the second knob style reads it).
ZELK_COLOUR_ID (widgetrail)

// Product colours, set by the product editor's colour set-up.
ZELK_COLOUR_ID (highlight)
ZELK_COLOUR_ID (signal_s)
ZELK_COLOUR_ID (signal_nos)
ZELK_COLOUR_ID (signalover_s)
ZELK_COLOUR_ID (signalover_nos)
ZELK_COLOUR_ID (signalunder)
ZELK_COLOUR_ID (background_panel)
ZELK_COLOUR_ID (foreground_panel)
ZELK_COLOUR_ID (background_display)
ZELK_COLOUR_ID (bg_expertdrawer)
ZELK_COLOUR_ID (mixer_db_labels)
ZELK_COLOUR_ID (labeltext)
ZELK_COLOUR_ID (slider_handle_brightness)
ZELK_COLOUR_ID (slider_handle_expert)
ZELK_COLOUR_ID (signal_s_smin)
ZELK_COLOUR_ID (signal_s_smin_over)
ZELK_COLOUR_ID (signal_s_under)
ZELK_COLOUR_ID (srange_min_line)
ZELK_COLOUR_ID (signal_s_smax)
ZELK_COLOUR_ID (signal_s_smax_over)
ZELK_COLOUR_ID (srange_max_line)

#undef ZELK_COLOUR_ID
} // namespace ColourIds
} // namespace zelk
