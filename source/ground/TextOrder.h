#pragma once

#include <juce_core/juce_core.h>

namespace tavric
{
    // Text comparisons of the framework (the preset library, the preset drop-down). JUCE's own ignore-case and
    // natural comparisons ask the C library, whose answers for anything
    // beyond ASCII depend on the process locale (which the host sets): the
    // same two names could compare equal in one host and not in another.
    // These fold letter case with a fixed table (Latin, Greek, Cyrillic) and
    // give the same order everywhere.
    // The blanks of Unicode (the no-break spaces are not blanks), by a fixed list.
    bool isBlank (juce::juce_wchar c) noexcept;

    juce::juce_wchar foldCase (juce::juce_wchar c) noexcept;
    bool equalsIgnoringCase (const juce::String& a, const juce::String& b) noexcept;

    // As equalsIgnoringCase, for texts known to start with the same
    // commonBytes bytes of UTF-8 (fewer is fine, more is not).
    bool equalsIgnoringCaseAfter (const juce::String& a, const juce::String& b, size_t commonBytes) noexcept;
    bool startsWithIgnoringCase (const juce::String& text, const juce::String& prefix) noexcept;
    bool containsIgnoringCase (const juce::String& text, const juce::String& part) noexcept;

    // JUCE's natural order ignoring case (digit runs by value, a character
    // that is no letter or digit before one that is), with the fixed folding.
    int compareNatural (const juce::String& a, const juce::String& b) noexcept;

    // The same order as compareNatural, faster for texts with a long common
    // start (the paths of one folder).
    int compareNaturalPaths (const juce::String& a, const juce::String& b) noexcept;

    // As compareNatural, for texts known to start with the same commonBytes
    // bytes of UTF-8 (fewer is fine, more is not).
    int compareNaturalAfter (const juce::String& a, const juce::String& b, size_t commonBytes) noexcept;

    // Paths as text: either separator counts.
    juce::String withForwardSlashes (const juce::String& path);
    juce::String fileNameOf (const juce::String& path);

    // The file name without its extension: between the last separator and the
    // last dot, or the whole file name when no dot follows the last separator.
    juce::String displayNameOf (const juce::String& path);

    // Split at both separators; parts that are empty or only blanks are dropped.
    juce::StringArray splitPathParts (const juce::String& path);

    // The path lies below the folder (not the folder itself), ignoring case.
    bool isInsideFolder (const juce::String& path, const juce::String& folder);

    // The file-name order: natural comparison of the file names, after the
    // last separator of either kind; the sort keeps equal names in order.
    int compareFileNames (const juce::String& a, const juce::String& b);
    void sortPathsByFileName (juce::StringArray& paths);
}
