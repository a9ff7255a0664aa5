/*
 * Checks how the import levels (a normalise percentage, a loudness target that may be off, and a
 * true-peak ceiling) are read from typed text, range-checked and stored in a station database.
 * fromTexts and problem name only the first bad level, in the order normalise, loudness, ceiling.
 * write takes the values that were shown as well as the chosen ones, so only levels that changed
 * are stored, all in one transaction. Two PlayoutInterface objects open the same station file to
 * stand for two workstations.
 */
#include "components/ImportLevels.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "support/TestEnvironment.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <memory>

namespace {

// The ranges include their ends: "100", "-70", "0" and "-20" are accepted below, while "101" and
// "-20.5" are refused.
const QString kNormalise = "The normalise level must be a number from 0 to 100 percent";
const QString kLoudness = "The loudness target must be a number from -70 to 0 LUFS";
const QString kCeiling = "The true-peak ceiling must be a number from -20 to 0 dBTP";

TEST(ImportLevels, TypedLevelsAreReadOrTheFirstBadOneIsNamed)
{
    // When loudness is false the target text is not read, so "not read" and an empty text both
    // pass and the result holds no target.
    struct Case {
        QString normalise;
        bool loudness;
        QString target;
        QString ceiling;
        QString problem;
        ImportLevelsChoice levels;
    };
    // Blanks around a number are ignored, a comma works as the decimal mark and a Unicode minus
    // sign counts as a minus; the last case has three bad texts but names only the normalise
    // level.
    const Case cases[] = {
        {"63", true, "-23", "-1", "", {63, -23.0, -1}},
        {" 89,5 ", true, "\u221216.5", "0", "", {89.5, -16.5, 0}},
        {"0", false, "not read", "-20", "", {0, std::nullopt, -20}},
        {"100", true, "-70", "-2", "", {100, -70.0, -2}},
        {"101", true, "-23", "-1", kNormalise, {}},
        {"", true, "-23", "-1", kNormalise, {}},
        {"63", true, "loud", "-1", kLoudness, {}},
        {"63", true, "0.5", "-1", kLoudness, {}},
        {"63", true, "", "-1", kLoudness, {}},
        {"63", false, "", "1", kCeiling, {}},
        {"63", true, "-23", "-20.5", kCeiling, {}},
        {"x", true, "y", "z", kNormalise, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.normalise + u'|' + c.target + u'|' + c.ceiling).toStdString());
        // Values that match no expected result, so a failure that wrote even one level into the
        // output would be seen.
        const ImportLevelsChoice untouched{7, -30.0, -5};
        ImportLevelsChoice levels = untouched;
        EXPECT_EQ(ImportLevels::fromTexts(c.normalise, c.loudness, c.target, c.ceiling, levels), c.problem);
        EXPECT_EQ(levels, c.problem.isEmpty() ? c.levels : untouched);
    }
}

TEST(ImportLevels, ProblemNamesTheFirstLevelOutsideItsRange)
{
    EXPECT_EQ(ImportLevels::problem({63, -23.0, -1}), "");
    EXPECT_EQ(ImportLevels::problem({63, std::nullopt, -1}), "");
    EXPECT_EQ(ImportLevels::problem({-1, -23.0, -1}), kNormalise);
    EXPECT_EQ(ImportLevels::problem({63, -71.0, -1}), kLoudness);
    EXPECT_EQ(ImportLevels::problem({63, -23.0, 0.5}), kCeiling);
    // A NaN target fails every comparison with the range ends, and it is still reported as out of
    // range.
    EXPECT_EQ(ImportLevels::problem({63, std::nan(""), -1}), kLoudness);
}

class ImportLevelsStationTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        // Both objects open the same file, so a setting written through one is read back through
        // the other.
        ASSERT_EQ(mine->openStationFile(path("Havrel3.mdb"), true), 0);
        ASSERT_EQ(theirs->openStationFile(path("Havrel3.mdb"), false), 0);
    }
    std::shared_ptr<PlayoutInterface> mine = std::make_shared<PlayoutInterface>();
    std::shared_ptr<PlayoutInterface> theirs = std::make_shared<PlayoutInterface>();
};

TEST_F(ImportLevelsStationTest, OnlyTheLevelsChangedHereAreStoredSoAnotherWorkstationsChangeStays)
{
    PlayoutGeneral here(mine);
    PlayoutGeneral there(theirs);
    const ImportLevelsChoice shown = ImportLevels::read(here);
    EXPECT_EQ(shown, (ImportLevelsChoice{0, std::nullopt, -1}));

    // Meanwhile another workstation sets the normalise level; this one changes the loudness.
    ASSERT_EQ(there.setNormaliseLevel(80), 0);
    // Normalise is 0 in both shown and chosen, so write leaves it out and the 80 stored meanwhile
    // through the other interface survives.
    ImportLevelsChoice chosen = shown;
    chosen.loudnessTarget = -18.0;
    chosen.truePeakCeiling = -2;
    ASSERT_EQ(ImportLevels::write(here, shown, chosen), 0);
    EXPECT_EQ(ImportLevels::read(there), (ImportLevelsChoice{80, -18.0, -2}));

    // Turning the loudness off stores that, and nothing else.
    const ImportLevelsChoice before = ImportLevels::read(here);
    chosen = before;
    chosen.loudnessTarget.reset();
    ASSERT_EQ(ImportLevels::write(here, before, chosen), 0);
    EXPECT_EQ(ImportLevels::read(there), (ImportLevelsChoice{80, std::nullopt, -2}));
}

// The levels are stored in one transaction: when one cannot be stored, none is.
TEST_F(ImportLevelsStationTest, TheLevelsAreStoredTogetherOrNotAtAll)
{
    PlayoutGeneral here(mine);
    const ImportLevelsChoice shown = ImportLevels::read(here);
    {
        // The Station Database refuses a true-peak ceiling, as a failing disk or a broken
        // connection would refuse the last write.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refusing");
        // A second, separately named connection to the same file adds a trigger that aborts any
        // insert of the ceiling setting, so the write fails although its normalise and loudness
        // levels are valid.
        db.setDatabaseName(path("Havrel3.mdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TRIGGER refuse_ceiling BEFORE INSERT ON StationSettings "
                           "WHEN NEW.SettingName = 'ImportTruePeakCeiling' BEGIN SELECT RAISE(ABORT, 'refused'); END"))
            << q.lastError().text().toStdString();
        q.finish();
        db.close();
    }
    // The block ends first so that db and q are destroyed; Qt expects no live objects for a
    // connection when it is removed.
    QSqlDatabase::removeDatabase("refusing");
    const ImportLevelsChoice chosen{80, -18.0, -2};
    EXPECT_NE(ImportLevels::write(here, shown, chosen), 0);
    PlayoutGeneral there(theirs);
    EXPECT_EQ(ImportLevels::read(there), shown);

    // A level outside its range stores nothing either.
    EXPECT_NE(ImportLevels::write(here, shown, {80, -90.0, -1}), 0);
    EXPECT_EQ(ImportLevels::read(there), shown);
}

}  // namespace
