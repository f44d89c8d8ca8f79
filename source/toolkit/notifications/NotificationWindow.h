#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tavric
{
    // Opens a notification's link. The default asks the web browser; tests
    // hand in their own. It is only ever given http and https addresses.
    using LinkOpener = std::function<void (const juce::String& address)>;

    // The column of entries inside the notification window's viewport.
    class NotificationList : public juce::Component
    {
    public:
        // One notification: an icon, a bold title, a text and an optional link.
        class NotificationEntry : public juce::Component
        {
        public:
            explicit NotificationEntry (LinkOpener opener);
            ~NotificationEntry() override;

            void setContent (const juce::String& title, const juce::String& text,
                             const juce::String& link, const juce::String& id);

            // The line under an entry is drawn unless it is the last one.
            void setLast (bool last);
            bool isLastEntry() const noexcept          { return isLast; }
            bool isHovered() const noexcept            { return hovered; }
            const juce::String& getLink() const noexcept { return link; }
            const juce::AttributedString& getContent() const noexcept { return content; }
            juce::Drawable* getIcon() const noexcept   { return icon.get(); }

            // A link opens when it is a web address (neither empty nor "#").
            bool opensLink() const;

            void paint (juce::Graphics& g) override;
            void mouseEnter (const juce::MouseEvent&) override;
            void mouseExit (const juce::MouseEvent&) override;
            void mouseDown (const juce::MouseEvent&) override;

            // The fonts follow the look-and-feel the entry ends up under.
            void lookAndFeelChanged() override        { buildContent(); }
            void parentHierarchyChanged() override    { buildContent(); }

        private:
            void buildContent();

            bool isLast = true;
            bool hovered = false;
            juce::String title, text;
            juce::AttributedString content;
            std::unique_ptr<juce::Drawable> icon;
            juce::String link;
            LinkOpener openLink;

            JUCE_DECLARE_NON_COPYABLE (NotificationEntry)
        };

        static constexpr int entryHeight = 64;

        explicit NotificationList (LinkOpener opener);
        ~NotificationList() override;

        void addEntry (const juce::String& title, const juce::String& text,
                       const juce::String& link, const juce::String& id);
        void clear();

        int getNumEntries() const noexcept { return (int) entries.size(); }
        NotificationEntry* getEntry (int index) const;

        void resized() override;

    private:
        std::vector<std::unique_ptr<NotificationEntry>> entries;
        LinkOpener openLink;

        JUCE_DECLARE_NON_COPYABLE (NotificationList)
    };

    // A dimming overlay over the whole plug-in window, with a light box of
    // entries hanging below the header's Notifications button. The first click
    // on the overlay itself fades it out; clicks on the entries do not.
    class NotificationWindow : public juce::Component
    {
    public:
        // Without an opener, links open in the default web browser.
        explicit NotificationWindow (LinkOpener opener = {});
        ~NotificationWindow() override;

        // The header's Notifications button position, offset (x + 19, y + 3).
        void setAnchor (int x, int y);

        void addNotification (const juce::String& title, const juce::String& text,
                              const juce::String& link, const juce::String& id);

        // The entries; the button clears them before refilling.
        NotificationList& getList() noexcept { return list; }

        void show();
        void fadeOut();

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;

        static constexpr int fadeMilliseconds = 35;

    private:
        friend struct NotificationWindowProbe;

        juce::ComponentAnimator animator;
        juce::Viewport viewport;
        NotificationList list;
        int boxWidth = 300;
        int boxHeight = 72;
        int widthAdjust = 0;
        juce::Point<int> boxPosition { 1, 1 };
        int clickCount = 0;
        int clicksToClose = 1;
        juce::Point<int> anchor;

        JUCE_DECLARE_NON_COPYABLE (NotificationWindow)
    };
}
