/*
 * Checks ImportMatchSearch in two ways: the static fieldMatches rule on its own, and one full
 * search over a station database filled with 250 carts. SetUp opens the database file and writes
 * carts 10001 to 10250, so cart number is 10001 plus the loop index. The search test runs inside a
 * QEventLoop that the ended signal quits, with a 30 s timer as a backstop. While it runs, the test
 * records every progress figure and every match line for comparison afterwards.
 */
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "import/ImportMatchSearch.h"
#include "support/TestEnvironment.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {

class ImportMatchSearchTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(path("Havrel3.mdb"), true), 0);
        general = std::make_unique<PlayoutGeneral>(playout);
        PlayoutAudio audio(playout);
        for (int i = 0; i < 250; ++i) {
            CartRecord r;
            r.CartNumber = 10001 + i;
            // Index 7 becomes cart 10008 and index 200 becomes cart 10201: one long title and one
            // lower-case title, both starting with the searched words.
            r.Description = i == 7 ? QString("Blue River Extended") : i == 200 ? QString("blue river") : QString("Other %1").arg(i);
            r.setDescriptionLine(2, i == 120 ? "Anna Holt" : "");
            // Cart 10202 gets the exact searched title but a length of -1. Its absence from the
            // matches shows that carts without audio are passed over even when their text fits.
            r.Length = i == 201 ? -1.0f : 30.0f;  // 201 has no audio
            if (i == 201)
                r.Description = "Blue River";
            ASSERT_EQ(audio.writeCart(r), 0);
        }
    }

    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutGeneral> general;
};

TEST(ImportMatches, AFieldMatchesWhenTheCartsFieldBeginsWithTheValue)
{
    EXPECT_TRUE(ImportMatchSearch::fieldMatches("Blue River Extended", "blue river"));
    // A match must start at the beginning of the cart's field, so the value appearing further in
    // is not enough.
    EXPECT_FALSE(ImportMatchSearch::fieldMatches("The Blue River", "Blue River"));
    // A value longer than the field cannot be its prefix.
    EXPECT_FALSE(ImportMatchSearch::fieldMatches("Blue", "Blue River"));
    // An empty value matches nothing, even a non-empty field.
    EXPECT_FALSE(ImportMatchSearch::fieldMatches("Anything", ""));
}

TEST_F(ImportMatchSearchTest, OnePassFindsTheCartsWithAudioAndCountsTheCartsWalked)
{
    ImportMatchSearch search;
    QList<int> progress;
    QStringList found;
    QObject::connect(&search, &ImportMatchSearch::progress, [&](int p) { progress << p; });
    QObject::connect(&search, &ImportMatchSearch::matchFound,
                     [&](int item, const QString& text) { found << QString::number(item) + ": " + text; });
    QEventLoop loop;
    QObject::connect(&search, &ImportMatchSearch::ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // Item 0 looks for the title and item 1 for the second description line. The 250 is the cart
    // total that progress percentages are worked out from.
    ASSERT_TRUE(search.start(*general, {{"Blue River", "", ""}, {"", "anna", ""}}, 250));
    loop.exec();
    // Lines read "item: cart : description-line2-line3", and they arrive in the order the carts
    // are walked.
    EXPECT_EQ(found, QStringList({"0: 10008 : Blue River Extended--", "1: 10121 : Other 120-Anna Holt-",
                                  "0: 10201 : blue river--"}));
    // The first batch holds 100 of the 250 carts: 40 %, whatever the carts' numbers are (10001
    // on). A busy machine may hand both batches over before the first is compared, so the
    // 40 % step can be missing, but no other figure can appear.
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(progress.last(), 100);
    // With 250 carts in batches of 100, the only figures possible are 0, 100/250 = 40 and 100.
    for (const int p : progress)
        EXPECT_TRUE(p == 0 || p == 40 || p == 100) << p;
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

}  // namespace
