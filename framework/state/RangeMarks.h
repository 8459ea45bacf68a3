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

    /** The mark nearest to x on one side of it (above x when `upwards`, else
        below), among the marks inside lo..hi that lie more than `tolerance`
        from x; none when no mark lies that way. */
    [[nodiscard]] std::optional<float> nextMark (float x, bool upwards, float lo, float hi, float tolerance) const noexcept;
};
} // namespace zelk
