#if defined (__linux__) || defined (__FreeBSD__)
 // The editor's window is flushed to the X server through JUCE's own connection.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "ClapEditorWindow.h"

#include <cstring>
#include <limits>

namespace kelvane::clap
{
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

    if (auto* constrainer = editor->getConstrainer(); constrainer != nullptr && constrainer->getFixedAspectRatio() > 0.0)
    {
        hints.preserve_aspect_ratio = true;
        hints.aspect_ratio_width = (uint32_t) juce::jmax (1, editor->getWidth());
        hints.aspect_ratio_height = (uint32_t) juce::jmax (1, editor->getHeight());
    }

    return true;
}

void ClapEditorWindow::constrain (int& width, int& height) const
{
    if (auto* constrainer = editor->getConstrainer())
    {
        width = juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), width);
        height = juce::jlimit (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), height);
    }
}

bool ClapEditorWindow::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;

    const juce::MessageManagerLock lock;
    constexpr auto largest = (uint32_t) std::numeric_limits<int>::max();
    int w = (int) juce::jmin (width, largest), h = (int) juce::jmin (height, largest);
    constrain (w, h);
    width = (uint32_t) juce::jmax (0, w);
    height = (uint32_t) juce::jmax (0, h);
    return true;
}

bool ClapEditorWindow::setSize (uint32_t width, uint32_t height)
{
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
