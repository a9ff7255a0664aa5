/*
 * Checks that ReconciliationSettings written to an ini file load back field for field, and that
 * save and load refuse what they cannot use.
 */
#include "components/ReconciliationSettings.h"
#include "support/TestEnvironment.h"

namespace {

class ReconciliationSettingsTest : public HavrelTest {};

TEST_F(ReconciliationSettingsTest, RoundTripsAndRefusesWhatCannotBeUsed)
{
    const QString file = path("station/Reconciliation.ini");
    const ReconciliationSettings written{path("rec"), "DEMO", "yyyyMMdd", "HDR"};
    ASSERT_TRUE(written.save(file));
    const auto read = ReconciliationSettings::load(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->folder, written.folder);
    EXPECT_EQ(read->filePrefix, "DEMO");
    EXPECT_EQ(read->dateFormat, "yyyyMMdd");
    EXPECT_EQ(read->stationCode, "HDR");

    // Save returns false for a value set with an empty date format and a seven-letter station
    // code.
    EXPECT_FALSE((ReconciliationSettings{path("rec"), "X", "", "TOOLONG"}.save(path("other.ini"))));
    // Load yields no value for a missing file, an empty file, or bytes that are not settings text.
    EXPECT_FALSE(ReconciliationSettings::load(path("missing.ini")).has_value());
    EXPECT_FALSE(ReconciliationSettings::load(writeFile(path("empty.ini"), {})).has_value());
    EXPECT_FALSE(ReconciliationSettings::load(writeFile(path("garbage.ini"), QByteArray("\x00\xff\x13[", 4))).has_value());
}

}  // namespace
