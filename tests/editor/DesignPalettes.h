#pragma once

#include <juce_core/juce_core.h>

// The design's palettes, written out here rather than read back from the
// code's table: a wrong colour in any row, in either look, fails the tests
// that use them.
namespace palette_literals
{
struct PaletteRowLiteral
{
    const char* name;
    juce::uint32 plain[3], crt[3];     // background, secondary, foreground
};

inline const PaletteRowLiteral designPalettes[] = {
    { "B/W",    { 0xff101010, 0xff000000, 0xffffffff }, { 0xff080b09, 0xff000000, 0xffd8e4d7 } },
    { "GREEN",  { 0xff091808, 0xff091808, 0xff3dc437 }, { 0xff031005, 0xff020803, 0xff65e35e } },
    { "ORANGE", { 0xff181108, 0xff181108, 0xffd47a36 }, { 0xff120904, 0xff080301, 0xfff5a24b } },
    { "BLUE",   { 0xff081518, 0xff081518, 0xff37a8c4 }, { 0xff031014, 0xff02080b, 0xff57cce4 } },
    { "RED",    { 0xff180808, 0xff180808, 0xffc43737 }, { 0xff130403, 0xff090202, 0xffef665d } },
    { "YELLOW", { 0xff181708, 0xff181708, 0xffc4a437 }, { 0xff121004, 0xff080702, 0xffe7cf62 } },
    { "PURPLE", { 0xff13081a, 0xff13081a, 0xffa84de0 }, { 0xff0d0312, 0xff070109, 0xffc87af0 } },
};
}
