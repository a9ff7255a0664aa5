/*
 * Tests two registries. EditorSlots holds numbered slots that are taken for a cart number and
 * freed through the editor object attached to them. WindowRegistry counts open windows by kind and
 * keeps their captions.
 */
#include "components/EditorSlots.h"
#include "app/WindowRegistry.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(EditorSlotsTest, SlotsAreFoundByCartNumberAndFreedByTheirEditor)
{
    EditorSlots slots;
    QObject first;
    QObject second;
    EXPECT_EQ(slots.firstFree(), 1);
    // The padded text " 0042 " is found later by the number 42, so the slots compare cart numbers
    // as numbers, not as text.
    slots.take(1, QStringLiteral(" 0042 "));
    slots.attach(1, &first);
    slots.take(slots.firstFree(), QStringLiteral("1500"));
    slots.attach(2, &second);

    EXPECT_EQ(slots.usedCount(), 2);
    EXPECT_EQ(slots.find(42), 1);  // compared as numbers
    EXPECT_EQ(slots.find(1500), 2);
    EXPECT_EQ(slots.find(43), 0);
    EXPECT_EQ(slots.slotOf(&second), 2);

    slots.release(&first);
    EXPECT_EQ(slots.find(42), 0);
    EXPECT_EQ(slots.firstFree(), 1);

    // Takes every slot still free. After that, firstFree returns 0 and usedCount is 5, so
    // EditorSlots::Count is 5.
    for (int slot = 1; slot <= EditorSlots::Count; ++slot)
        if (!slots.inUse(slot))
            slots.take(slot, QString::number(slot));
    EXPECT_EQ(slots.firstFree(), 0);
    EXPECT_EQ(slots.usedCount(), 5);
}

TEST(WindowRegistryTest, CountsLiveWindowsByKindWithTheMainWindow)
{
    WindowRegistry windows;
    auto contact = std::make_unique<QObject>();
    QObject website;
    windows.opened(contact.get(), QStringLiteral("Contact"), QStringLiteral("Ann"));
    windows.opened(&website, QStringLiteral("Website"), QStringLiteral("News"));
    windows.captionChanged(&website, QStringLiteral("Traffic"));
    // The count is three for two windows, because the main window is counted as well.
    EXPECT_EQ(windows.loadedCount(), 3);
    EXPECT_EQ(windows.countOf(QStringLiteral("Contact")), 1);
    EXPECT_EQ(windows.captionOf(&website), QStringLiteral("Traffic"));

    // The object is destroyed without calling closed, yet countOf drops it, so the registry
    // follows the object's lifetime itself.
    contact.reset();  // destroyed without reporting
    EXPECT_EQ(windows.countOf(QStringLiteral("Contact")), 0);
    windows.closed(&website);
    EXPECT_EQ(windows.loadedCount(), 1);
}

}  // namespace
