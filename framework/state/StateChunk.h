#pragma once

#include "platform/StateLimit.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace zelk
{
/** The state chunk that the host keeps with its project, and the bytes of a
    preset file: one state tree as XML text or as JUCE's binary tree stream.
    The functions here are pure tree and byte work with no processor behind
    them; they run on any thread, on trees that thread owns. */

/** Root property "magic": marks a state of this plug-in. */
inline constexpr const char* stateMagic = JucePlugin_Name;
/** Root property "version": the state format, the same in every state written. */
inline constexpr const char* stateFormatVersion = "0.9.0";
/** Root property "pluginversion": the plug-in that wrote the state (read by no one). */
inline constexpr const char* statePluginVersion = JucePlugin_VersionString;

/** Nesting depth of nodes (and of list values inside them) that a reader
    accepts; deeper data is refused whole. Saved states are two levels deep. */
inline constexpr int maxStateDepth = 32;
/** The largest chunk or preset file that is read, in bytes (the platform's
    figure, which the VST3 client also collects a host's stream up to). */
using platform::maxStateBytes;
/** Nodes and properties, counted together, that a reader accepts in one
    state; more are refused whole. Saved states hold a few dozen. Within
    maxStateBytes a chunk could otherwise carry millions of them, which the
    tree's property sets and JUCE's identifier pool take in one at a time
    with a search each: hours of the host's time and gigabytes once merged. */
inline constexpr int maxStateItems = 4096;

/** Reads a chunk: XML text when the data has at least 5 bytes and starts with
    "<?xml", JUCE's binary tree stream otherwise. Every count and length in the
    data is bounded by the bytes left, the nesting depth by maxStateDepth and
    the nodes and properties by maxStateItems;
    data that breaks a bound, does not parse, or carries names that XML could
    not hold gives an invalid tree (nothing half-read). Property values that a
    state cannot hold (lists, non-finite numbers) are left out, so the default
    applies. Never throws. */
[[nodiscard]] juce::ValueTree readStateChunk (const void* data, std::size_t numBytes) noexcept;

/** Replaces the block's content with the tree as XML text (JUCE's default
    text format: UTF-8 declaration, lines wrapped at 60 characters, CR LF line
    ends) or as the binary stream. The tree is written as it is: strip and set
    the root properties first. */
void writeStateChunk (const juce::ValueTree& state, bool asXml, juce::MemoryBlock& destination);

/** Writes a chunk to a file (a preset, an export, the "Init" preset) the way
    every file of the plug-ins is written (platform/SafeFileWrite.h): whole
    or not at all, through a hidden temporary file beside it renamed over it,
    where a link points when it is one, never over a folder, a device or a
    pipe. When it fails nothing has changed and the result says why in words
    for the user. */
[[nodiscard]] juce::Result writeStateFile (const juce::File& file, const juce::MemoryBlock& chunk);

/** Writes a preset the user saves or exports, into any folder they pick, as
    writeStateFile does, with its temporary file noted in a folder that the
    sweep of killed writers' leftovers reads (LeftoverSweep): the sweep never
    walks the folders the user picks, and a host killed in the middle of the
    write leaves nothing there for long. */
[[nodiscard]] juce::Result writeExportFile (const juce::File& file, const juce::MemoryBlock& chunk);

/** Sets "magic", "version" and "pluginversion" on the root, replacing earlier values. */
void setStateRootProperties (juce::ValueTree& state);

/** True when the tree carries "magic" and its text is this plug-in's. */
[[nodiscard]] bool checkStateMagic (const juce::ValueTree& tree);

/** Removes what never travels in a state, at every depth: the children
    "valranges", "stringtables", "guievents", "globalparams" and "vd", and the
    properties "vd" and "presetundotimestamp". Used on every state written and
    every state read, so a chunk or preset can neither queue editor events nor
    touch the global settings or the visual data. No undo. */
void removeTransientState (juce::ValueTree& state);

/** A copy of the state without what removeTransientState removes. Transient
    children are never copied at all, so the copy costs only what is saved
    (the visual data's blobs are left alone). No undo. */
[[nodiscard]] juce::ValueTree copyWithoutTransientState (const juce::ValueTree& state);

/** Lays the source over the destination: every source node is found in the
    destination by its path of (type, occurrence among same-type siblings) from
    the root, its properties are set there and missing nodes are appended, all
    through the undo manager when one is given. Nothing is removed. Roots of
    different types merge nothing. */
void mergeStateTree (juce::ValueTree& destination, const juce::ValueTree& source, juce::UndoManager* undoManager);

/** Removes from the destination, through the undo manager, every node and
    property that `saved` holds and the source lacks, so that a merge of the
    source then leaves the destination saving what the source holds and
    nothing from before it. `saved` is the destination as a save would write
    it (a copy without what saves leave out), so that what the destination
    keeps for itself alone (the visual data, the per-instance values) is
    never touched. Nodes are paired by path as in mergeStateTree; roots of
    different types remove nothing. */
void removeStateNotLaidOver (juce::ValueTree& destination, const juce::ValueTree& saved, const juce::ValueTree& source, juce::UndoManager* undoManager);

/** Removes the tree from its parent when it has the type, otherwise looks at
    its children from last to first. */
void removeChildrenOfType (juce::ValueTree tree, const juce::Identifier& type, juce::UndoManager* undoManager);

/** Removes the property from the tree and all its descendants. */
void removePropertyRecursively (juce::ValueTree tree, const juce::Identifier& property, juce::UndoManager* undoManager);

/** Restores the numbers that XML text turned into text: a property whose text
    has 1 to 63 characters, all of "0123456789,. +-e", becomes a double when it
    holds '.', ',' or 'e', an int otherwise. Free-text properties ("progname",
    "presetdesc", "guicolorscheme", "lastexportfolder", "filepath") stay text,
    so a preset named "007" keeps its name. A text whose number would not be
    finite is removed, so the default applies. No undo. */
void convertNumericStrings (juce::ValueTree tree);

/** Removes every property whose value is a non-finite number, or (outside the
    free-text properties) a text that reads as one ("inf", "nan"), so that the
    default applies when the state is laid over the default state. No undo. */
void removeNonFiniteValues (juce::ValueTree tree);

/** True for the framework's free-text properties, which hold names and
    descriptions rather than numbers. */
[[nodiscard]] bool isFreeTextProperty (const juce::Identifier& property) noexcept;
} // namespace zelk
