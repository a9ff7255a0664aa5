/*
 * Checks PlayList, a list of carts with a current position, and the ListEvent signal it sends for
 * each change. The helpers build a 10-second cart by number, list the cart numbers in order, and
 * collect events. The tests cover which event each call sends, the refusal, with a prompt, to
 * remove played items, and how the current item moves when items before it go.
 */
#include "players/PlayList.h"
#include "support/TestEnvironment.h"


namespace {

CartRecord cart(int number)
{
    CartRecord record;
    record.CartNumber = number;
    record.Description = "Cart " + QString::number(number);
    record.Length = 10.0f;
    return record;
}

QList<int> numbers(const PlayList& list)
{
    QList<int> out;
    for (const PlayList::Item& item : list.items())
        out << item.cart.CartNumber;
    return out;
}

// The events a list tells from now on.
struct EventLog {
    explicit EventLog(PlayList& list)
    {
        // Using context as the receiver means Qt drops the connection when the log is destroyed,
        // so a log only sees events while it lives.
        QObject::connect(&list, &PlayList::listEvent, &context, [this](ListEvent e) { events << e; });
    }
    QObject context;
    QList<ListEvent> events;
};

class PlayListTest : public HavrelTest {};

TEST_F(PlayListTest, EachChangeIsToldAsItsListEvent)
{
    PlayList list;
    EventLog log(list);
    list.open({cart(1), cart(2)});
    list.add(cart(3));
    list.noteCued();
    ASSERT_TRUE(list.advance());
    ASSERT_TRUE(list.remove(2));
    list.clear();
    EXPECT_EQ(log.events, (QList<ListEvent>{ListEvent::Opened, ListEvent::ListItemAdded, ListEvent::Cued,
                                              ListEvent::ListCurrentItemChanged, ListEvent::ListItemRemoved,
                                              ListEvent::ListCleared}));
    EXPECT_TRUE(list.isEmpty());
    // An empty list has no current item and reports -1.
    EXPECT_EQ(list.current(), -1);
}

TEST_F(PlayListTest, AnItemAlreadyPlayedIsNotRemoved)
{
    PlayList list;
    list.open({cart(1), cart(2), cart(3)});
    list.markCurrentPlayed();
    ASSERT_TRUE(list.advance());
    list.markCurrentPlayed();  // the second plays now

    for (int index : {0, 1}) {
        // Queues Ok as the answer to the warning that the refused remove shows.
        prompts.answer(PromptAnswer::Ok);
        // A new log each time round, so only this remove's events are seen.
        EventLog log(list);
        EXPECT_FALSE(list.remove(index));
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_EQ(numbers(list), (QList<int>{1, 2, 3}));
        ASSERT_FALSE(prompts.records().isEmpty());
        EXPECT_EQ(prompts.records().last().text, "You cannot remove items that have already been played");
        EXPECT_EQ(prompts.records().last().icon, PromptIcon::Exclamation);
        EXPECT_EQ(prompts.records().last().buttons, PromptButtons::Ok);
    }
    EXPECT_TRUE(list.remove(2));
    EXPECT_EQ(numbers(list), (QList<int>{1, 2}));
    // Removing the last item leaves item 1 current, with nothing after it.
    EXPECT_EQ(list.current(), 1);
    EXPECT_EQ(list.nextCart(), nullptr);
}

TEST_F(PlayListTest, RemovingBeforeTheCurrentItemKeepsItCurrent)
{
    PlayList list;
    list.open({cart(1), cart(2), cart(3)});
    ASSERT_TRUE(list.advance());
    ASSERT_TRUE(list.advance());
    ASSERT_TRUE(list.remove(0));
    ASSERT_NE(list.currentCart(), nullptr);
    EXPECT_EQ(list.currentCart()->CartNumber, 3);
    // The current item is the last one, so there is nothing to advance to.
    EXPECT_FALSE(list.advance());
    // rewind moves back one item, from cart 3 to cart 2.
    list.rewind();
    EXPECT_EQ(list.currentCart()->CartNumber, 2);
    EXPECT_EQ(list.nextCart()->CartNumber, 3);
}

}  // namespace
