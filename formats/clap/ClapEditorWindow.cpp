#if defined (__linux__) || defined (__FreeBSD__)
 // The editor's window is flushed to the X server through JUCE's own connection.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "ClapEditorWindow.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace kelvane::clap
{
namespace
{
    // The limits seen along the ratio's longer side, so that the shorter side
    // always follows the longer one (the other way, one pixel of the shorter
    // side would jump several of the longer).
    struct AspectAxes
    {
        int64_t minLong, maxLong, minShort, maxShort;
        double ratio; // long / short, at least 1

        int64_t shortFor (int64_t longSide) const noexcept
        {
            return std::llround ((double) longSide / ratio);
        }

        // The largest long side up to maxLong whose short side is at most
        // shortSide; below minLong when none is.
        int64_t longestFor (int64_t shortSide) const noexcept
        {
            const auto estimate = ((double) shortSide + 0.5) * ratio;
            auto longSide = estimate >= (double) maxLong ? maxLong : (int64_t) std::floor (estimate);

            // The estimate is off by a rounding at most.
            while (longSide >= minLong && shortFor (longSide) > shortSide)
                --longSide;

            while (longSide < maxLong && shortFor (longSide + 1) <= shortSide)
                ++longSide;

            return longSide;
        }
    };

    // The ratio as the smallest fraction that gives it back (a continued
    // fraction, stopped once within a billionth): 960/530 gives 96/53.
    std::pair<uint32_t, uint32_t> ratioAsFraction (double ratio) noexcept
    {
        constexpr uint64_t largestTerm = 1u << 20;
        uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
        double rest = ratio;

        for (int step = 0; step < 64; ++step)
        {
            const auto term = std::floor (rest);

            if (term > (double) largestTerm)
                break;

            const auto a = (uint64_t) term;
            const auto p2 = a * p1 + p0, q2 = a * q1 + q0;

            if (p2 > largestTerm || q2 > largestTerm)
                break;

            p0 = p1; q0 = q1; p1 = p2; q1 = q2;

            if (std::abs ((double) p1 / (double) q1 - ratio) <= ratio * 1.0e-9 || rest - term <= 0.0)
                break;

            rest = 1.0 / (rest - term);
        }

        if (p1 == 0 || q1 == 0)
            return { 0, 0 };

        return { (uint32_t) p1, (uint32_t) q1 };
    }
}

EditorSize fitToConstrainer (uint32_t width, uint32_t height, const juce::ComponentBoundsConstrainer* constrainer) noexcept
{
    // A window has at least one pixel a side: JUCE's peers make an empty one 1 x 1.
    constexpr int64_t smallest = 1, largest = std::numeric_limits<int>::max();
    int64_t minW = smallest, maxW = largest, minH = smallest, maxH = largest;
    double aspect = 0.0;

    if (constrainer != nullptr)
    {
        minW = juce::jlimit<int64_t> (smallest, largest, constrainer->getMinimumWidth());
        maxW = juce::jlimit<int64_t> (minW, largest, constrainer->getMaximumWidth());
        minH = juce::jlimit<int64_t> (smallest, largest, constrainer->getMinimumHeight());
        maxH = juce::jlimit<int64_t> (minH, largest, constrainer->getMaximumHeight());
        aspect = constrainer->getFixedAspectRatio();
    }

    const auto w = juce::jlimit (minW, maxW, (int64_t) width);
    const auto h = juce::jlimit (minH, maxH, (int64_t) height);
    const EditorSize apart { (int) w, (int) h };

    if (! (aspect > 0.0 && std::isfinite (aspect)))
        return apart;

    const bool wide = aspect >= 1.0;
    const AspectAxes axes { wide ? minW : minH, wide ? maxW : maxH,
                            wide ? minH : minW, wide ? maxH : maxW,
                            wide ? aspect : 1.0 / aspect };

    if (! std::isfinite (axes.ratio))
        return apart;

    const auto longSide = wide ? w : h, shortSide = wide ? h : w;

    // Within a pixel of the ratio: a size the editor took itself (its scale
    // truncated to whole pixels, or JUCE's rounding while the grip drags)
    // stays as it is.
    if (std::abs ((double) shortSide - (double) longSide / axes.ratio) < 1.0)
        return apart;

    const auto lowest = axes.minShort > 0 ? juce::jmax (axes.minLong, axes.longestFor (axes.minShort - 1) + 1)
                                          : axes.minLong;
    const auto highest = axes.longestFor (axes.maxShort);

    // Limits that no size on the ratio fits: they win.
    if (lowest > highest)
        return apart;

    const auto fitted = juce::jlimit (lowest, highest, juce::jmin (longSide, axes.longestFor (shortSide)));
    const auto fittedShort = (int) axes.shortFor (fitted);
    return wide ? EditorSize { (int) fitted, fittedShort } : EditorSize { fittedShort, (int) fitted };
}

//==============================================================================
const char* ClapEditorWindow::windowApi() noexcept
{
   #if JUCE_WINDOWS
    return CLAP_WINDOW_API_WIN32;
   #elif JUCE_LINUX || JUCE_BSD
    return CLAP_WINDOW_API_X11;
   #else
    return nullptr;
   #endif
}

ClapEditorWindow::ClapEditorWindow (juce::AudioProcessor& processor, const clap_host_t& hostToUse)
    : host (hostToUse)
{
    if (host.get_extension != nullptr)
        hostGui = static_cast<const clap_host_gui_t*> (host.get_extension (&host, CLAP_EXT_GUI));

    const juce::MessageManagerLock lock;
    editor.reset (processor.createEditorIfNeeded());

    if (editor != nullptr)
    {
        editor->setOpaque (true);
        editor->addComponentListener (this);
    }
}

ClapEditorWindow::~ClapEditorWindow()
{
    const juce::MessageManagerLock lock;

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        editor->removeFromDesktop();
        editor.reset();
    }
}

bool ClapEditorWindow::setParent (const clap_window_t& window)
{
    if (editor == nullptr || window.api == nullptr || windowApi() == nullptr
        || std::strcmp (window.api, windowApi()) != 0 || window.ptr == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    editor->addToDesktop (0, window.ptr);
    editor->setVisible (true);
    return editor->isOnDesktop();
}

bool ClapEditorWindow::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    width = (uint32_t) juce::jmax (0, editor->getWidth());
    height = (uint32_t) juce::jmax (0, editor->getHeight());
    return true;
}

bool ClapEditorWindow::canResize() const
{
    if (editor == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    return editor->isResizable();
}

bool ClapEditorWindow::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    if (! canResize())
        return false;

    const juce::MessageManagerLock lock;
    hints = {};
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;

    // The ratio the editor keeps, not its current size's: a size on the
    // ratio rounded to whole pixels is a little off it, and a host that
    // kept that would drift further with every resize.
    if (auto* constrainer = editor->getConstrainer(); constrainer != nullptr)
    {
        const auto aspect = constrainer->getFixedAspectRatio();

        if (aspect > 0.0 && std::isfinite (aspect))
        {
            if (const auto [w, h] = ratioAsFraction (aspect); w > 0 && h > 0)
            {
                hints.preserve_aspect_ratio = true;
                hints.aspect_ratio_width = w;
                hints.aspect_ratio_height = h;
            }
        }
    }

    return true;
}

bool ClapEditorWindow::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;

    const juce::MessageManagerLock lock;
    const auto size = fitToConstrainer (width, height, editor->getConstrainer());
    width = (uint32_t) size.width;
    height = (uint32_t) size.height;
    return true;
}

bool ClapEditorWindow::setSize (uint32_t width, uint32_t height)
{
    // Exactly what adjust_size answers for the same proposal.
    if (! adjustSize (width, height))
        return false;

    const juce::MessageManagerLock lock;
    const juce::ScopedValueSetter<bool> forHost (settingSizeForHost, true);
    editor->setSize ((int) width, (int) height);
    return true;
}

bool ClapEditorWindow::setVisible (bool shouldBeVisible)
{
    if (editor == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    editor->setVisible (shouldBeVisible);

   #if JUCE_LINUX || JUCE_BSD
    // JUCE's requests wait in its connection's buffer until its loop next
    // runs; the host expects the window gone (or shown) now.
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windowSystem->getDisplay())
            juce::X11Symbols::getInstance()->xFlush (display);
   #endif

    return true;
}

void ClapEditorWindow::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The editor changed its own size: ask the host to follow.
    if (! wasResized || settingSizeForHost || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    hostGui->request_resize (&host, (uint32_t) juce::jmax (0, component.getWidth()),
                             (uint32_t) juce::jmax (0, component.getHeight()));
}
}
