/*
 * Checks the holder around a juce::ValueTree. watchProperty calls its callback at once with the
 * current value, and it replaces any earlier watch on the same id. Watched callbacks hear only the
 * held tree's own properties, while the general callbacks also hear descendants. An empty holder
 * follows a tree given later, and writes go through the undo manager when one is given.
 */
#include "framework/state/DataTree.h"

#include <gtest/gtest.h>

namespace
{
const juce::Identifier gain { "gain" };
}

TEST (DataTree, WatchedPropertyFiresAtOnceAndIsReplaced)
{
    juce::ValueTree params { "params" };
    params.setProperty (gain, 3.0, nullptr);
    zelk::DataTree data { params, nullptr };

    std::vector<double> first, second;
    data.watchProperty (gain, [&] (const juce::var& v) { first.push_back (v); });
    ASSERT_EQ (first, std::vector<double> { 3.0 });

    // After this replacing watch, the write of 4.0 reaches only second, which already holds its
    // immediate 3.0.
    data.watchProperty (gain, [&] (const juce::var& v) { second.push_back (v); });
    params.setProperty (gain, 4.0, nullptr);
    EXPECT_EQ (first, std::vector<double> { 3.0 });
    EXPECT_EQ (second, (std::vector<double> { 3.0, 4.0 }));
}

TEST (DataTree, DescendantChangesReachOnlyTheGeneralCallback)
{
    juce::ValueTree root { "plugindata" };
    juce::ValueTree child { "params" };
    root.appendChild (child, nullptr);
    zelk::DataTree data { root, nullptr };

    int watched = 0;
    juce::ValueTree changed;
    // gain is not on root, so this watch's only call is the immediate one; the child's write below
    // reaches onPropertyChanged alone.
    data.watchProperty (gain, [&] (const juce::var&) { ++watched; });
    data.onPropertyChanged = [&] (juce::ValueTree& t, juce::Identifier) { changed = t; };

    child.setProperty (gain, 1.0, nullptr);
    EXPECT_EQ (watched, 1); // only the immediate call of watchProperty
    EXPECT_EQ (changed, child);

    int added = 0, removedIndex = -1;
    // Adds one only for an addition whose parent is child, so a count of 1 shows that a
    // descendant's addition reports its own parent.
    data.onChildAdded = [&] (juce::ValueTree& parent, juce::ValueTree&) { added += parent == child; };
    data.onChildRemoved = [&] (juce::ValueTree&, juce::ValueTree&, int index) { removedIndex = index; };
    child.appendChild (juce::ValueTree { "x" }, nullptr);
    child.removeChild (0, nullptr);
    EXPECT_EQ (added, 1);
    EXPECT_EQ (removedIndex, 0);
}

TEST (DataTree, EmptyHolderFollowsATreeGivenLater)
{
    zelk::DataTree data;
    std::vector<juce::var> seen;
    data.watchProperty (gain, [&] (const juce::var& v) { seen.push_back (v); });
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_TRUE (seen[0].isVoid());

    data.setProperty (gain, 1.0); // invalid tree: nothing happens
    EXPECT_FALSE (data.getTree().isValid());

    juce::ValueTree params { "params" };
    // Neither setTree call adds a call of its own here: seen grows only with the writes made after
    // it, and otherwise seen[2] would be void rather than 5.0.
    data.setTree (params, nullptr);
    params.setProperty (gain, 2.0, nullptr);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ ((double) seen[1], 2.0);

    // Taking over another holder's tree keeps the callbacks.
    juce::ValueTree other { "params" };
    zelk::DataTree otherData { other, nullptr };
    data.setTree (otherData);
    other.setProperty (gain, 5.0, nullptr);
    params.setProperty (gain, 6.0, nullptr);
    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ ((double) seen[2], 5.0);
}

TEST (DataTree, WritesGoThroughTheUndoManagerWhenThereIsOne)
{
    juce::ValueTree params { "params" };
    juce::UndoManager undo;

    zelk::DataTree plain { params, nullptr };
    plain.setProperty (gain, 1.0);
    EXPECT_FALSE (undo.canUndo());

    // Both holders share params, so undo brings back the 1.0 that plain wrote outside the undo
    // manager.
    zelk::DataTree undoable { params, &undo };
    undo.beginNewTransaction();
    undoable.setProperty (gain, 2.0);
    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    EXPECT_EQ ((double) params[gain], 1.0);
}
