/*
 * Tests CartRowBatch and the CartRowStorage it fills. A batch is begun with a row count and an
 * amount of room for characters, then given rows by append and handed over by take as a list whose
 * texts share one block of storage. The storage keeps its blocks and row lists between batches,
 * and it fills a block again only once no row or text from that block is held elsewhere; endRound
 * releases whatever the last round did not use. The tests check that rows come out equal, that
 * null and empty texts stay distinct, that blocks are reused or kept as holding requires, and that
 * a copied text outlives its storage.
 */
#include "components/CartRowBatch.h"
#include "components/CartRowStorage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pointers to the six text members of a row, so that every text can be checked the same way inside
// a loop.
constexpr const QString CartSearchRow::*kTexts[] = {&CartSearchRow::Description,   &CartSearchRow::DescriptionLine2,
                                                    &CartSearchRow::DescriptionLine3, &CartSearchRow::CopyrightCode,
                                                    &CartSearchRow::Category,      &CartSearchRow::FileName};

// Every other field is either fixed or derived from the number, so two rows made with the same
// arguments are equal; the tests rely on this when they compare a row with a fresh one such as
// row(8, "first 8").
CartSearchRow row(int number, const QString& description, const QString& fileName = QStringLiteral("/srv/a.wav"))
{
    CartSearchRow r;
    r.CartNumber = number;
    r.Description = description;
    r.DescriptionLine2 = QStringLiteral("Line two of %1").arg(number);
    r.DescriptionLine3 = QString();
    r.Length = 12.5f + float(number);
    r.IntroEnd = 1.5f;
    r.Extro = 10.0f;
    r.End = 12.0f;
    r.CopyrightCode = QStringLiteral("XX-%1").arg(number);
    r.Category = QStringLiteral("Music");
    r.LastPlayedDay = 45000.25;
    r.FileName = fileName;
    return r;
}

// Gathers 'rows' into one batch and takes it.
QList<CartSearchRow> batchOf(CartRowStorage& storage, const QList<CartSearchRow>& rows, qsizetype characters = 64)
{
    CartRowBatch batch(storage);
    // begin is told how many rows and characters to expect. The default of 64 characters is far
    // less than fifty rows' texts need, so a batch must grow beyond the room it began with.
    batch.begin(rows.size(), characters);
    for (CartSearchRow r : rows)
        batch.append(std::move(r));
    // Each row is moved into the batch, and take returns all of them as one list.
    return batch.take();
}

// Makes rows first to first + count − 1, each described as word followed by its number; for
// example, numbered(1, 50, "first ") ends with "first 50".
QList<CartSearchRow> numbered(int first, int count, const QString& word)
{
    QList<CartSearchRow> rows;
    for (int n = first; n < first + count; ++n)
        rows << row(n, word + QString::number(n));
    return rows;
}

}  // namespace

TEST(CartRowBatchTest, RowsComeOutAsTheyWentInWithTheirTextsInOneBlock)
{
    QList<CartSearchRow> rows{
        row(1, QStringLiteral("Morning Show Intro")),
        row(2, QString(), QString()),                    // null texts stay null
        row(3, QStringLiteral(""), QStringLiteral("")),  // empty ones stay empty, not null
        row(4, QString::fromUtf8("Café Élan – 東京"), QStringLiteral("/srv/ü.wav")),
        row(5, QString(3000, u'x')),                     // more than the room the batch began with
    };
    // Row 3 (index 2) also gets an empty, non-null second description line, and row 4 gets the
    // optional ActualLength and a FormatTag, so that fields other than the texts are checked as
    // well.
    rows[2].DescriptionLine2 = QStringLiteral("");
    rows[3].ActualLength = 3.25;
    rows[3].FormatTag = 0x55;

    CartRowStorage storage;
    // Room for only 16 characters is asked for, far less than these texts need, including the
    // 3000-character description.
    const QList<CartSearchRow> out = batchOf(storage, rows, 16);
    ASSERT_EQ(out.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i], rows[i]);
        // For each text, whether it is null must match the input, and a non-empty text must end
        // with a zero character even though it lies inside a shared block.
        for (const QString CartSearchRow::*text : kTexts) {
            const QString& made = out[i].*text;
            EXPECT_EQ(made.isNull(), (rows[i].*text).isNull());
            if (!made.isEmpty())
                EXPECT_EQ(made.constData()[made.size()], QChar(0));  // ended by a zero, as any string
        }
    }
    // However little room was asked for, all the texts land in one block and all the rows in one
    // list.
    EXPECT_EQ(storage.heldBlocks(), 1);
    EXPECT_EQ(storage.heldRowLists(), 1);
}

TEST(CartRowBatchTest, StorageIsFilledAgainOnlyOnceNoOneElseHoldsIt)
{
    CartRowStorage storage;
    // The first batch is kept on the heap so that it can be dropped later, and the address of its
    // first description marks its block.
    auto first = std::make_unique<QList<CartSearchRow>>(batchOf(storage, numbered(1, 50, "first ")));
    const QChar* firstBlock = first->at(0).Description.constData();
    // While the first list is still held, the second batch must take a new block.
    const QList<CartSearchRow> second = batchOf(storage, numbered(51, 50, "second "));
    EXPECT_NE(second[0].Description.constData(), firstBlock);
    EXPECT_EQ(storage.heldBlocks(), 2);

    // One row of the first batch kept: its block is not filled again.
    auto kept = std::make_unique<CartSearchRow>(first->at(7));
    // Dropping the list still leaves row 8 held through kept, so the first block keeps a user and
    // the third batch needs a third block.
    first.reset();
    const QList<CartSearchRow> third = batchOf(storage, numbered(101, 50, "third "));
    EXPECT_NE(third[0].Description.constData(), firstBlock);
    EXPECT_EQ(*kept, row(8, "first 8"));
    EXPECT_EQ(third[49], row(150, "third 150"));
    EXPECT_EQ(storage.heldBlocks(), 3);

    // Once no row of it is held any more, the next batch fills it.
    kept.reset();
    // With kept gone, the first block is free again, and the fourth batch writes into it at the
    // same address. The block count stays at 3, and the rows of the second and third batches are
    // unharmed.
    const QList<CartSearchRow> fourth = batchOf(storage, numbered(151, 50, "fourth "));
    EXPECT_EQ(fourth[0].Description.constData(), firstBlock);
    EXPECT_EQ(fourth[49], row(200, "fourth 200"));
    EXPECT_EQ(storage.heldBlocks(), 3);
    EXPECT_EQ(second[49], row(100, "second 100"));
    EXPECT_EQ(third[0], row(101, "third 101"));
}

TEST(CartRowBatchTest, ATextKeptOutlivesItsRowsAndStorageAndChangesAlone)
{
    auto storage = std::make_unique<CartRowStorage>();
    auto rows = std::make_unique<QList<CartSearchRow>>(batchOf(*storage, numbered(1, 20, "cart ")));
    // Copies of three texts are taken before the rows and then the whole storage are destroyed.
    QString description = rows->at(3).Description;
    const QString fileName = rows->at(3).FileName;
    const QString next = rows->at(4).Description;
    rows.reset();
    storage.reset();

    EXPECT_EQ(description, "cart 4");
    // Appending beyond the block's room, and then shrinking, both act on this copy alone, as the
    // unchanged neighbouring text 'cart 5' shows.
    description.append(QStringLiteral(" and a much longer tail than the block had room for after it"));
    EXPECT_EQ(description, "cart 4 and a much longer tail than the block had room for after it");
    description.resize(2);
    EXPECT_EQ(description, "ca");
    EXPECT_EQ(fileName, "/srv/a.wav");
    EXPECT_EQ(next, "cart 5");
}

TEST(CartRowBatchTest, AnEndedRoundReleasesWhatItDidNotUse)
{
    CartRowStorage storage;
    {
        // The three lists are dropped at the closing brace, yet endRound keeps their blocks,
        // because it keeps what the round used rather than only what is still held.
        const QList<CartSearchRow> a = batchOf(storage, numbered(1, 10, "a"));
        const QList<CartSearchRow> b = batchOf(storage, numbered(11, 10, "b"));
        const QList<CartSearchRow> c = batchOf(storage, numbered(21, 10, "c"));
    }
    storage.endRound();  // all three were used in it
    EXPECT_EQ(storage.heldBlocks(), 3);
    EXPECT_EQ(storage.heldRowLists(), 3);

    const QList<CartSearchRow> small = batchOf(storage, numbered(31, 5, "d"));
    storage.endRound();  // held by 'small', so kept; the two others go
    EXPECT_EQ(storage.heldBlocks(), 1);
    EXPECT_EQ(storage.heldRowLists(), 1);
    EXPECT_EQ(small[4], row(35, "d35"));
}
