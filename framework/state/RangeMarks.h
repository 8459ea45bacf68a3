#pragma once

#include <optional>
#include <vector>

namespace zelk
{
/** One scale mark of a range, in the range's plain units (or, in a widget's
    copy, as a normalised position). */
struct RangeMark
{
    /** The kinds a consumer draws and snaps to differently. */
    enum Kind : int
    {
        major = 0,
        minor = 1,
        fine = 2
    };

    float value = 0.0f;
    int kind = major;
};

/** The scale marks of a range in the order they were set. Built once by the
    range's builder; read from any thread afterwards. */
class RangeMarks : public std::vector<RangeMark>
{
public:
    /** Refills the list: every major value, then every minor, then every fine
        one, each in the given order. When mirrored, every mark that is not 0
        is then appended again with its value negated (a symmetric range is
        given only its positive marks and 0). */
    void setMarks (bool mirrored, std::vector<float> majorValues, std::vector<float> minorValues, std::vector<float> fineValues);

    /** The mark closest to the value; of equally near marks the first in the
        list. With no marks the value itself comes back as a fine mark. */
    [[nodiscard]] RangeMark nearestMark (float x) const noexcept;

    /** Where a wheel notch with Shift held goes on a widget's copy (marks at
        normalised positions): the next mark from x in the direction of
        `travel` (up for a positive one: the wheel's delta, negated for a
        reversed wheel), among the marks at 0..1; none past the last mark that
        way, for no travel and with no marks. x counts as at a mark within
        1e-4 of it (a value read back from the state tree sits a hair off the
        mark it was set to). Snapping the notch's step to the nearest mark
        would not do: a notch is shorter than the gap between marks, so it
        would land back where it started. */
    [[nodiscard]] std::optional<float> nextMark (float x, float travel) const noexcept;
};
} // namespace zelk
