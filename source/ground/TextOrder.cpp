/*
 * Compares texts without regard to case and in natural order, using a fixed case fold and fixed
 * blank and letter classes that do not depend on the locale. compareNaturalFrom skips blanks and
 * compares digit runs by value, or digit by digit when a run starts with zero. It then compares
 * folded characters, with letters and digits after other characters. compareNaturalAfter and
 * equalsIgnoringCaseAfter let callers skip a byte prefix already known to be equal. The path
 * helpers are built on these comparisons; sortPathsByFileName sorts by file name alone.
 */
#include "TextOrder.h"

#include <algorithm>

namespace tavric
{
namespace
{
    using juce::juce_wchar;

    bool isDigit (juce_wchar c) noexcept  { return c >= '0' && c <= '9'; }

    // Letters and digits by a fixed rule: ASCII, and above Latin-1's symbols
    // everything but the punctuation, symbol, private-use and emoji blocks.
    bool isLetterOrDigit (juce_wchar c) noexcept
    {
        if (c < 0x80)
            return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');

        if (c < 0xc0)
            return c == 0xaa || c == 0xb5 || c == 0xba;

        return c != 0xd7 && c != 0xf7
            && ! (c >= 0x2000 && c <= 0x2bff)
            && ! (c >= 0x3000 && c <= 0x303f)
            && ! (c >= 0xd800 && c <= 0xf8ff)
            && ! (c >= 0xfe10 && c <= 0xfe6f)
            && ! (c >= 0xff00 && c <= 0xff20)
            && ! (c >= 0x1f000 && c <= 0x1faff);
    }

    using Pointer = juce::String::CharPointerType;


    bool isAllBlank (const juce::String& text) noexcept
    {
        // An empty text counts as blank.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isBlank (*p))
                return false;

        return true;
    }

    // Digit runs with leading zeros compare digit by digit.
    int compareLeftAligned (Pointer s1, Pointer s2) noexcept
    {
        // "007" against "07": the second characters '0' and '7' differ, so "007" comes first.
        for (;;)
        {
            const auto c1 = s1.getAndAdvance();
            const auto c2 = s2.getAndAdvance();
            const bool digit1 = isDigit (c1), digit2 = isDigit (c2);

            if (! (digit1 || digit2))  return 0;
            if (! digit1)              return -1;
            if (! digit2)              return 1;
            if (c1 != c2)              return c1 < c2 ? -1 : 1;
        }
    }

    // Other digit runs compare by value: the longer run is the larger number.
    int compareRightAligned (Pointer s1, Pointer s2) noexcept
    {
        // "123" against "45": 1 < 4 sets the bias to -1, but "45" runs out first, so "123" is
        // larger. Equal lengths return the first difference, so "123" sorts before "124".
        for (int bias = 0;;)
        {
            const auto c1 = s1.getAndAdvance();
            const auto c2 = s2.getAndAdvance();
            const bool digit1 = isDigit (c1), digit2 = isDigit (c2);

            if (! (digit1 || digit2))  return bias;
            if (! digit1)              return -1;
            if (! digit2)              return 1;

            if (c1 != c2 && bias == 0)
                bias = c1 < c2 ? -1 : 1;
        }
    }
}

bool isBlank (juce::juce_wchar c) noexcept
{
    // 0x2007 is left out of the 0x2000..0x200a run.
    return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a && c != 0x2007) || c == 0x2028 || c == 0x2029
        || c == 0x205f || c == 0x3000;
}

juce::juce_wchar foldCase (juce::juce_wchar c) noexcept
{
    // Folds to upper case; ASCII a..z move down by 0x20.
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 0x20 : c;

    if (c < 0x100)
    {
        // Latin-1 lower case from 0xe0 to 0xfe, except 0xf7, maps down by 0x20; 0xff and 0xb5 map
        // outside Latin-1.
        if (c >= 0xe0 && c <= 0xfe && c != 0xf7)  return c - 0x20;
        if (c == 0xff)                            return 0x178;
        if (c == 0xb5)                            return 0x39c;
        return c;
    }

    if (c < 0x180)
    {
        if (c == 0x131)  return 'I';
        if (c == 0x17f)  return 'S';
        // In these ranges each upper case letter is even and its lower case is the next odd code,
        // so clearing bit 0 folds: 0x101 becomes 0x100.
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14a && c <= 0x177))  return c & ~(juce_wchar) 1;
        // Here the upper case is odd, so an even code steps down one: 0x13a becomes 0x139.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e))  return (c & 1) != 0 ? c : c - 1;
        return c;
    }

    // Greek lower case maps through fixed offsets; 0x3b1 becomes 0x391.
    if (c >= 0x3ac && c <= 0x3ce)
    {
        if (c == 0x3ac)                  return 0x386;
        if (c <= 0x3af)                  return c - 0x25;
        if (c == 0x3b0)                  return c;
        if (c == 0x3c2)                  return 0x3a3;
        if (c <= 0x3cb)                  return c - 0x20;
        if (c == 0x3cc)                  return 0x38c;
        return c - 0x3f;
    }

    // Cyrillic: 0x430..0x44f move down by 0x20, and 0x450..0x45f down by 0x50.
    if (c >= 0x430 && c <= 0x44f)  return c - 0x20;
    if (c >= 0x450 && c <= 0x45f)  return c - 0x50;
    return c;
}

bool equalsIgnoringCase (const juce::String& a, const juce::String& b) noexcept
{
    return equalsIgnoringCaseAfter (a, b, 0);
}

bool equalsIgnoringCaseAfter (const juce::String& a, const juce::String& b, size_t commonBytes) noexcept
{
    const auto* p1 = a.getCharPointer().getAddress();
    const auto* p2 = b.getCharPointer().getAddress();
    const auto continues = [] (char c) { return ((unsigned char) c & 0xc0) == 0x80; };

    // Back to the start of the character that holds the first byte to compare.
    while (commonBytes > 0 && (continues (p1[commonBytes]) || continues (p2[commonBytes])))
        --commonBytes;

    juce::CharPointer_UTF8 s1 (p1 + commonBytes), s2 (p2 + commonBytes);

    for (;;)
    {
        const auto c1 = s1.getAndAdvance();
        const auto c2 = s2.getAndAdvance();

        // Raw equality is tried first, and folding happens only when the characters differ.
        if (c1 != c2 && foldCase (c1) != foldCase (c2))
            return false;

        // Only 0 folds to 0, so both texts have ended together.
        if (c1 == 0)
            return true;
    }
}

bool startsWithIgnoringCase (const juce::String& text, const juce::String& prefix) noexcept
{
    auto s1 = text.getCharPointer();
    auto s2 = prefix.getCharPointer();

    for (;;)
    {
        // The prefix's end is checked first, so an empty prefix always matches.
        const auto c2 = s2.getAndAdvance();

        if (c2 == 0)
            return true;

        const auto c1 = s1.getAndAdvance();

        if (c1 == 0 || (c1 != c2 && foldCase (c1) != foldCase (c2)))
            return false;
    }
}

bool containsIgnoringCase (const juce::String& text, const juce::String& part) noexcept
{
    if (part.isEmpty())
        return true;

    // Tries a match at each start position, costing up to text length times part length steps.
    for (auto s = text.getCharPointer(); ! s.isEmpty(); ++s)
    {
        auto a = s;
        auto b = part.getCharPointer();

        while (! b.isEmpty() && ! a.isEmpty() && foldCase (*a) == foldCase (*b))
        {
            ++a;
            ++b;
        }

        if (b.isEmpty())
            return true;
    }

    return false;
}

namespace
{
    // firstLoop keeps the blank check below from acting at the very start, so leading blanks are
    // ignored.
    int compareNaturalFrom (Pointer s1, Pointer s2, bool firstLoop) noexcept
    {
        for (;; firstLoop = false)
        {
            const bool blank1 = isBlank (*s1);
            const bool blank2 = isBlank (*s2);

            // Blanks on one side only decide the order: the side that has ended sorts first,
            // otherwise the side with the blank does, so "a b" comes before "ab".
            if (! firstLoop && blank1 != blank2)
            {
                if (s1.isEmpty())  return -1;
                if (s2.isEmpty())  return 1;
                return blank2 ? 1 : -1;
            }

            while (isBlank (*s1))  ++s1;
            while (isBlank (*s2))  ++s2;

            if (isDigit (*s1) && isDigit (*s2))
            {
                // "x2" against "x10" goes right-aligned and returns -1. A result of 0 falls
                // through, and the equal digits then match one by one.
                const auto result = (*s1 == '0' || *s2 == '0') ? compareLeftAligned (s1, s2)
                                                               : compareRightAligned (s1, s2);
                if (result != 0)
                    return result;
            }

            auto c1 = s1.getAndAdvance();
            auto c2 = s2.getAndAdvance();

            if (c1 != c2)
            {
                c1 = foldCase (c1);
                c2 = foldCase (c2);
            }

            if (c1 == c2)
            {
                if (c1 == 0)
                    return 0;

                continue;
            }

            const bool alphaNumeric1 = isLetterOrDigit (c1);
            const bool alphaNumeric2 = isLetterOrDigit (c2);

            // When the folded characters differ, a letter or digit sorts after any other
            // character.
            if (alphaNumeric2 && ! alphaNumeric1)  return -1;
            if (alphaNumeric1 && ! alphaNumeric2)  return 1;

            return c1 < c2 ? -1 : 1;
        }
    }

    // An ASCII character that is neither blank nor digit: the natural
    // comparison leaves such a character behind it with nothing pending.
    bool endsNaturalStep (char c) noexcept
    {
        return c > 0 && (unsigned char) c < 0x80 && c != ' ' && ! (c >= 9 && c <= 13) && ! (c >= '0' && c <= '9');
    }
}

int compareNatural (const juce::String& a, const juce::String& b) noexcept
{
    return compareNaturalFrom (a.getCharPointer(), b.getCharPointer(), true);
}

int compareNaturalPaths (const juce::String& a, const juce::String& b) noexcept
{
    const auto* p1 = a.getCharPointer().getAddress();
    const auto* p2 = b.getCharPointer().getAddress();
    size_t common = 0;

    // Counts the bytes the two texts share from the start.
    while (p1[common] == p2[common] && p1[common] != 0)
        ++common;

    return compareNaturalAfter (a, b, common);
}

int compareNaturalAfter (const juce::String& a, const juce::String& b, size_t commonBytes) noexcept
{
    const auto* p1 = a.getCharPointer().getAddress();
    const auto* p2 = b.getCharPointer().getAddress();

    // The same buffer, or both texts ending right at commonBytes, means equal.
    if (p1 == p2 || (p1[commonBytes] == 0 && p2[commonBytes] == 0))
        return 0;

    // Both texts walk their common start in step, and after an ASCII
    // character that is neither blank nor digit the comparison has nothing
    // pending: it may go on from there.
    while (commonBytes > 0 && ! endsNaturalStep (p1[commonBytes - 1]))
        --commonBytes;

    if (commonBytes == 0)
        return compareNatural (a, b);

    // firstLoop is false because the step just before this point ended on a non-blank character.
    return compareNaturalFrom (Pointer (p1 + commonBytes), Pointer (p2 + commonBytes), false);
}

juce::String withForwardSlashes (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/');
}

juce::String fileNameOf (const juce::String& path)
{
    // A path with no slash keeps its whole text as the file name.
    return withForwardSlashes (path).fromLastOccurrenceOf ("/", false, false);
}

juce::String displayNameOf (const juce::String& path)
{
    const auto fileName = fileNameOf (path);
    const auto lastDot = fileName.lastIndexOfChar ('.');
    // Only the last dot is cut: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty name.
    return lastDot < 0 ? fileName : fileName.substring (0, lastDot);
}

juce::StringArray splitPathParts (const juce::String& path)
{
    juce::StringArray parts;
    // Empty pieces from doubled slashes, and pieces of blanks only, are removed below.
    parts.addTokens (withForwardSlashes (path), "/", "");

    // Walks backwards so each removal leaves the indices still to visit unchanged.
    for (int i = parts.size(); --i >= 0;)
        if (isAllBlank (parts[i]))
            parts.remove (i);

    return parts;
}

bool isInsideFolder (const juce::String& path, const juce::String& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;

    auto prefix = withForwardSlashes (folder);

    // The trailing slash keeps "C:/Foo" from matching "C:/Foobar/x".
    if (! prefix.endsWithChar ('/'))
        prefix << '/';

    const auto candidate = withForwardSlashes (path);
    // The path must be strictly longer than the folder prefix, so the folder itself is not inside;
    // letter case is ignored.
    return candidate.length() > prefix.length() && startsWithIgnoringCase (candidate, prefix);
}

int compareFileNames (const juce::String& a, const juce::String& b)
{
    return compareNatural (fileNameOf (a), fileNameOf (b));
}

void sortPathsByFileName (juce::StringArray& paths)
{
    // The sort is stable, so paths whose file names compare equal keep their input order.
    std::stable_sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b)
    {
        return compareFileNames (a, b) < 0;
    });
}
}
