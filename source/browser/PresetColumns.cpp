#include "PresetColumns.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace tavric
{
int PresetColumns::getColumnX (int column) const noexcept
{
    int x = starWidth;

    for (int i = 0; i < std::clamp (column, 0, count); ++i)
        x += columnWidths[(size_t) i];

    return x;
}

int PresetColumns::getColumnAt (int x) const noexcept
{
    if (x < starWidth)
        return -1;

    for (int i = 0; i < count; ++i)
        if (x >= getColumnX (i) && x < getColumnX (i) + columnWidths[(size_t) i])
            return i;

    return -1;
}

int PresetColumns::getDividerAt (int x) const noexcept
{
    // In 64 bits: a point at one end of int and a divider at the other.
    for (int i = 0; i < count - 1; ++i)
        if (std::abs ((long long) x - ((long long) getColumnX (i) + columnWidths[(size_t) i])) < 5)
            return i;

    return -1;
}

void PresetColumns::fitTo (int listWidth) noexcept
{
    if (listWidth < starWidth + 1)
        return;

    // Sums in 64 bits: widths set from outside may total beyond int.
    const auto available = (long long) listWidth - starWidth;
    const auto sumOf = [] (const std::array<int, count>& a) { return std::accumulate (a.begin(), a.end(), 0LL); };

    if (available < sumOf (columnMinimums))
    {
        columnWidths = columnMinimums;
        return;
    }

    auto sum = sumOf (columnWidths);

    if (sum < available)
    {
        columnWidths[name] = (int) (columnWidths[name] + (available - sum));
        return;
    }

    static constexpr int shrinkOrder[] = { name, tags, author, rating };

    while (sum > available)
    {
        // Whole turns at once, as long as every column still above its
        // minimum stays so and the turn is taken whole: a pixel at a time
        // from a huge width would take billions of steps.
        long long above = 0, room = std::numeric_limits<long long>::max();

        for (const auto column : shrinkOrder)
            if (const auto spare = (long long) columnWidths[(size_t) column] - columnMinimums[(size_t) column]; spare > 0)
            {
                ++above;
                room = std::min (room, spare);
            }

        if (above == 0)
            break;

        if (const auto turns = std::min (room - 1, (sum - available) / above); turns > 0)
        {
            for (const auto column : shrinkOrder)
                if (columnWidths[(size_t) column] > columnMinimums[(size_t) column])
                    columnWidths[(size_t) column] = (int) (columnWidths[(size_t) column] - turns);

            sum -= turns * above;
            continue;
        }

        // The last, partial turn (or one where a column reaches its minimum).
        for (const auto column : shrinkOrder)
        {
            if (sum <= available)
                break;

            if (columnWidths[(size_t) column] > columnMinimums[(size_t) column])
            {
                --columnWidths[(size_t) column];
                --sum;
            }
        }
    }
}

void PresetColumns::beginDrag (int divider, int x) noexcept
{
    if (divider < 0 || divider >= count - 1)
        return;

    draggedDivider = divider;
    dragStartX = x;
    dragStartWidths = { columnWidths[(size_t) divider], columnWidths[(size_t) divider + 1] };
}

void PresetColumns::dragTo (int x) noexcept
{
    if (draggedDivider < 0)
        return;

    const auto i = (size_t) draggedDivider;
    const auto sum = dragStartWidths[0] + dragStartWidths[1];

    // In 64 bits: a pointer far outside the window cannot overflow the sum.
    auto left = (long long) dragStartWidths[0] + ((long long) x - dragStartX);

    if (left < columnMinimums[i])
        left = columnMinimums[i];
    else
        left = std::min (left, (long long) sum - columnMinimums[i + 1]);

    columnWidths[i] = (int) left;
    columnWidths[i + 1] = sum - (int) left;
}

int PresetColumns::getFirstDotX() const noexcept
{
    return getColumnX (rating) + 6 + (std::max (columnWidths[rating] - 12, 0) > 45 ? 1 : 0);
}

int PresetColumns::ratingAt (int x, int currentRating, bool toggle) const noexcept
{
    const auto e = (double) getFirstDotX();
    int result = 5;

    if (x < e)
        result = 0;
    else
        for (int k = 1; k <= 5; ++k)
            if (x < e + 5 + (k - 1) * 10 + 2.5)
            {
                result = k;
                break;
            }

    if (toggle && result == currentRating)
        result = 0;

    return result;
}
}
