#pragma once

#include <array>

namespace tavric
{
// The preset list's four columns (NAME, RATING, TAGS, AUTHOR) as numbers:
// their widths, where each begins, which one or which divider lies under a
// point, fitting them to the list's width and dragging a divider. The 30
// pixels left of the first column hold the favourite star. All positions
// are relative to the list's left edge.
struct PresetColumns
{
    static constexpr int starWidth = 30;
    static constexpr int count = 4;
    static constexpr int name = 0, rating = 1, tags = 2, author = 3;

    std::array<int, count> columnWidths { 235, 76, 181, 142 };
    std::array<int, count> columnMinimums { 140, 56, 80, 86 };

    int getColumnX (int column) const noexcept;

    // -1 left of the first column and right of the last.
    int getColumnAt (int x) const noexcept;

    // The divider right of column 0, 1 or 2 within 5 pixels of x; -1 for none.
    int getDividerAt (int x) const noexcept;

    // Fits the widths to a list this wide: every new pixel goes to NAME;
    // pixels too many come off NAME, TAGS, AUTHOR and RATING in turns, one at
    // a time, none below its minimum.
    void fitTo (int listWidth) noexcept;

    // A divider drag: from where it began, x pixels further. The two columns'
    // total stays; neither goes below its minimum.
    void beginDrag (int divider, int x) noexcept;
    void dragTo (int x) noexcept;
    void endDrag() noexcept                     { draggedDivider = -1; }
    int getDraggedDivider() const noexcept      { return draggedDivider; }

    // The rating a press at x sets (0 to 5): left of the first dot 0, else the
    // dot it is on or before; with toggle, a press on the current count clears it.
    int ratingAt (int x, int currentRating, bool toggle) const noexcept;

    // Where the first rating dot begins.
    int getFirstDotX() const noexcept;

private:
    int draggedDivider = -1, dragStartX = 0;
    std::array<int, 2> dragStartWidths {};
};
}
