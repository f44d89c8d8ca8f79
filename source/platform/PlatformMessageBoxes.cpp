#include "PlatformMessageBoxes.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

#include <optional>

namespace tavric::platform
{
namespace
{
    juce::ModalComponentManager::Callback* closeCallback (std::function<void (int)> onClose)
    {
        return juce::ModalCallbackFunction::create ([onClose = std::move (onClose)] (int result)
                                                    {
                                                        if (onClose)
                                                            onClose (result);
                                                    });
    }

#if JUCE_LINUX || JUCE_BSD
    // The X server's own answers about windows, through Xlib loaded at run
    // time as JUCE loads it (the modules do not link it), on a connection of
    // its own that lives as long as this object.
    class XServer
    {
    public:
        using Window = unsigned long;

        XServer()
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                return;

            library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

            if (library == nullptr || ! (load (openDisplay, "XOpenDisplay") && load (closeDisplay, "XCloseDisplay")
                                         && load (defaultRoot, "XDefaultRootWindow") && load (getGeometry, "XGetGeometry")
                                         && load (translate, "XTranslateCoordinates") && load (queryTree, "XQueryTree")
                                         && load (freeData, "XFree") && load (internAtom, "XInternAtom")
                                         && load (getProperty, "XGetWindowProperty")
                                         && load (setTransientFor, "XSetTransientForHint") && load (sync, "XSync")))
                return;

            display = openDisplay (nullptr);
        }

        ~XServer()
        {
            if (display != nullptr)
                closeDisplay (display);

            if (library != nullptr)
                dlclose (library);
        }

        XServer (const XServer&) = delete;
        XServer& operator= (const XServer&) = delete;

        bool isOpen() const noexcept { return display != nullptr; }

        // The window's area on the screen in physical pixels.
        std::optional<juce::Rectangle<int>> screenArea (Window window) const
        {
            Window root = 0, child = 0;
            int x = 0, y = 0;
            unsigned width = 0, height = 0, border = 0, depth = 0;

            if (window == 0 || getGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0
                || translate (display, window, root, 0, 0, &x, &y, &child) == 0)
                return std::nullopt;

            return juce::Rectangle<int> (x, y, (int) width, (int) height);
        }

        // The application window that holds the window: the first ancestor
        // a window manager has taken charge of (it carries WM_STATE), else
        // the one just below the root.
        Window clientWindowHolding (Window window) const
        {
            const auto wmState = internAtom (display, "WM_STATE", 1);
            const auto root = defaultRoot (display);

            for (auto current = window; current != 0 && current != root;)
            {
                if (wmState != 0 && hasProperty (current, wmState))
                    return current;

                const auto parent = parentOf (current);

                if (parent == 0 || parent == root)
                    return current;

                current = parent;
            }

            return 0;
        }

        // Window managers keep a transient window above its owner and treat
        // it as the owner's dialog.
        void makeTransientFor (Window window, Window owner) const
        {
            if (window != 0 && owner != 0 && window != owner)
            {
                setTransientFor (display, window, owner);
                sync (display, 0);
            }
        }

    private:
        template <typename Function>
        bool load (Function& function, const char* name)
        {
            function = reinterpret_cast<Function> (dlsym (library, name));
            return function != nullptr;
        }

        Window parentOf (Window window) const
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;

            if (queryTree (display, window, &root, &parent, &children, &count) == 0)
                return 0;

            if (children != nullptr)
                freeData (children);

            return parent;
        }

        bool hasProperty (Window window, unsigned long atom) const
        {
            unsigned long type = 0, items = 0, remaining = 0;
            int format = 0;
            unsigned char* data = nullptr;

            constexpr unsigned long anyPropertyType = 0;
            const bool found = getProperty (display, window, atom, 0, 0, 0, anyPropertyType, &type, &format, &items,
                                            &remaining, &data) == 0
                               && type != 0;

            if (data != nullptr)
                freeData (data);

            return found;
        }

        void* library = nullptr;
        void* display = nullptr;

        void* (*openDisplay) (const char*) = nullptr;
        int (*closeDisplay) (void*) = nullptr;
        Window (*defaultRoot) (void*) = nullptr;
        int (*getGeometry) (void*, Window, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*) = nullptr;
        int (*translate) (void*, Window, Window, int, int, int*, int*, Window*) = nullptr;
        int (*queryTree) (void*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
        int (*freeData) (void*) = nullptr;
        unsigned long (*internAtom) (void*, const char*, int) = nullptr;
        int (*getProperty) (void*, Window, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                            unsigned long*, unsigned long*, unsigned char**) = nullptr;
        int (*setTransientFor) (void*, Window, Window) = nullptr;
        int (*sync) (void*, int) = nullptr;
    };

    XServer::Window windowOf (const juce::ComponentPeer& peer)
    {
        return (XServer::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    }

    // The component's area on the screen in physical pixels, as the server
    // has it. JUCE's own answer lags for an editor inside a host's window: it
    // learns where that window is only from events of the editor's own
    // window, so after the host's window moved (or before it learned) it
    // has an old place or the screen's corner.
    std::optional<juce::Rectangle<int>> physicalAreaOf (const XServer& x, juce::Component& component)
    {
        auto* peer = component.getPeer();

        if (peer == nullptr)
            return std::nullopt;

        auto& top = peer->getComponent();
        const auto window = x.screenArea (windowOf (*peer));

        if (! window || top.getWidth() <= 0 || top.getHeight() <= 0)
            return std::nullopt;

        // Measured against the window's real size: any scale between the
        // top component and the screen comes out of it.
        const auto local = top.getLocalArea (&component, component.getLocalBounds().toFloat());
        const auto sx = (float) window->getWidth() / (float) top.getWidth();
        const auto sy = (float) window->getHeight() / (float) top.getHeight();

        return juce::Rectangle<float> ((float) window->getX() + local.getX() * sx, (float) window->getY() + local.getY() * sy,
                                       local.getWidth() * sx, local.getHeight() * sy)
            .toNearestInt();
    }

    // Centres the box over the component on the screen and hands it to the
    // window that holds the component, so it stays over the editor. The box
    // must not be showing yet.
    void placeOver (juce::AlertWindow& box, juce::Component* component)
    {
        auto* boxPeer = box.getPeer();

        if (component == nullptr || boxPeer == nullptr)
            return;

        const XServer x;

        if (! x.isOpen())
            return;

        if (const auto area = physicalAreaOf (x, *component))
        {
            // The box's bounds are in its own units: the screen's logical
            // pixels over the box's desktop scale.
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            const auto scale = juce::jmax (static_cast<juce::Component&> (box).getDesktopScaleFactor(), 0.01f);
            const auto target = displays.physicalToLogical (*area).toFloat() / scale;

            auto bounds = box.getBounds().withCentre (target.getCentre().roundToInt());

            if (auto* screen = displays.getDisplayForRect (displays.physicalToLogical (*area)))
                bounds = bounds.constrainedWithin ((screen->userArea.toFloat() / scale).toNearestInt().reduced (12));

            box.setBounds (bounds);
        }

        if (auto* peer = component->getPeer())
            x.makeTransientFor (windowOf (*boxPeer), x.clientWindowHolding (windowOf (*peer)));
    }

    // Where the system has no message box of its own, JUCE's is drawn by the
    // component's look, as JUCE would; but placed here, over the component.
    void showDrawnBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                       bool okCancel, juce::Component* associatedComponent, std::function<void (int)> onClose)
    {
        JUCE_ASSERT_MESSAGE_THREAD

        auto& look = associatedComponent != nullptr ? associatedComponent->getLookAndFeel()
                                                    : juce::LookAndFeel::getDefaultLookAndFeel();

        // The look's buttons answer 1 for OK, 0 for Cancel, Escape or closing;
        // the one-button box answers 0 whatever happens.
        std::unique_ptr<juce::AlertWindow> box (look.createAlertWindow (title, message, TRANS ("OK"),
                                                                        okCancel ? TRANS ("Cancel") : juce::String(), {},
                                                                        icon, okCancel ? 2 : 1, associatedComponent));

        if (box == nullptr)
            return;

        placeOver (*box, associatedComponent);
        box->enterModalState (true, closeCallback (std::move (onClose)), true);
        box.release();
    }
#endif
}

// JUCE 7.0.5's MessageBoxOptions path hands Windows callers the index of the
// button (0 for OK); the OK/Cancel call below maps OK to 1 everywhere.

void showWarningBoxAsync (const juce::String& title, const juce::String& message,
                          juce::Component* associatedComponent, std::function<void (int)> onClose)
{
    // JUCE reports its one button as 0, as it does Cancel. The box has no
    // other answer: however it closes, it was acknowledged.
    auto acknowledged = [onClose = std::move (onClose)] (int)
    {
        if (onClose)
            onClose (1);
    };

#if JUCE_LINUX || JUCE_BSD
    showDrawnBox (juce::MessageBoxIconType::WarningIcon, title, message, false, associatedComponent, std::move (acknowledged));
#else
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message,
                                                 associatedComponent, closeCallback (std::move (acknowledged)));
#endif
}

void showOkCancelBoxAsync (const juce::String& title, const juce::String& message,
                           juce::Component* associatedComponent, std::function<void (int)> onClose)
{
#if JUCE_LINUX || JUCE_BSD
    showDrawnBox (juce::MessageBoxIconType::QuestionIcon, title, message, true, associatedComponent, std::move (onClose));
#else
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message,
                                             associatedComponent,
                                             closeCallback (std::move (onClose)));
#endif
}
}
