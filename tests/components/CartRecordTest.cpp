/*
 * Checks CartRecord on its own, with no database involved. It covers the defaults of a new record,
 * conversion to and from a QVariantMap keyed by field name, the refusal of bad values with the
 * field named, the list of the five latest plays, the packing of a cue's line and type into one
 * value, and validate's limits. sampleCart supplies a filled record for the round-trip and
 * validate tests.
 */
#include "components/CartRecord.h"

#include "SampleCart.h"

#include <gtest/gtest.h>

TEST(CartRecordTest, DefaultsAreThoseOfANewCart)
{
    const CartRecord c;
    EXPECT_EQ(c.ForeColour, 0x80000012u);
    EXPECT_EQ(c.BackColour, 0x8000000Fu);
    EXPECT_EQ(c.MaxLoop, 10);
    EXPECT_EQ(c.AudioEnding, 0);
    EXPECT_FALSE(c.hasAudio());
    EXPECT_FALSE(c.AirStart().isValid());
}

TEST(CartRecordTest, VariantMapRoundTripKeepsEveryField)
{
    const CartRecord c = sampleCart(1234);
    const QVariantMap map = c.toVariantMap();
    // Equal sizes, together with each name being present, mean the keys are exactly the field
    // names, provided fieldNames holds no duplicates.
    EXPECT_EQ(QStringList(map.keys()).size(), CartRecord::fieldNames().size());
    for (const QString& name : CartRecord::fieldNames())
        EXPECT_TRUE(map.contains(name)) << name.toStdString();

    const auto back = CartRecord::fromVariantMap(map);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c);

    // A transport document keeps text only: the same record must come back from it.
    QVariantMap asText;
    // String lists are kept as they are, date-times become ISO 8601 text, and every other value is
    // turned into a string, so fromVariantMap must parse numbers, colours and dates back out of
    // text.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        asText.insert(it.key(), it.value().metaType().id() == QMetaType::QStringList ? it.value()
                                 : it.value().metaType().id() == QMetaType::QDateTime
                                     ? QVariant(it.value().toDateTime().toString(Qt::ISODate))
                                     : QVariant(it.value().toString()));
    const auto fromText = CartRecord::fromVariantMap(asText);
    ASSERT_TRUE(fromText.has_value());
    EXPECT_EQ(*fromText, c);
}

// Each case puts one bad value into an otherwise empty map; fromVariantMap must then return no
// record, and its problem text must name the field.
TEST(CartRecordTest, BadValuesAreRefusedWithTheFieldNamed)
{
    struct Case {
        const char* field;
        QVariant value;
    };
    // The bad values are a length that is not a number, a fraction where a whole number is wanted,
    // a cue value too large to be accepted, a negative colour, a day that does not exist, and a
    // plain string for Pictures.
    const Case cases[] = {{"Length", "long"}, {"MaxLoop", "1.5"}, {"IntroStartCue", 70000},
                          {"BackColour", -1}, {"AirStartDate", "31/02/2024"}, {"Pictures", "one.jpg"}};
    for (const Case& k : cases) {
        QString problem;
        const auto r = CartRecord::fromVariantMap({{k.field, k.value}}, &problem);
        EXPECT_FALSE(r.has_value()) << k.field;
        EXPECT_TRUE(problem.contains(k.field)) << problem.toStdString();
    }
    // A map with only some of the fields is accepted, and the fields it lacks keep the defaults of
    // a new cart, such as MaxLoop 10.
    const auto partial = CartRecord::fromVariantMap({{"Description", "Only this"}});
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->Description, "Only this");
    EXPECT_EQ(partial->MaxLoop, 10);
}

TEST(CartRecordTest, LastPlaysKeepTheFiveNewestNewestFirst)
{
    CartRecord c;
    const QDateTime base(QDate(2024, 5, 1), QTime(12, 0));
    // Seven plays, stamped 0 to 6 minutes after base, are added out of order, each with its minute
    // number as its LastPlayBy.
    for (int i : {3, 0, 6, 1, 5, 2, 4})
        c.addLastPlay(base.addSecs(i * 60), i);
    // Only the five newest plays survive, newest first: slot 0 holds minute 6 and slot 4 holds
    // minute 2, while minutes 0 and 1 are dropped.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c.LastPlayDate[i], base.addSecs((6 - i) * 60));
        EXPECT_EQ(c.LastPlayBy[i], 6 - i);
    }
    // eraseLastPlays empties the list, leaving slot 0 with an invalid date and a LastPlayBy of 0.
    c.eraseLastPlays();
    EXPECT_FALSE(c.LastPlayDate[0].isValid());
    EXPECT_EQ(c.LastPlayBy[0], 0);
}

TEST(CartRecordTest, CuesPackLineAndType)
{
    EXPECT_EQ(CartRecord::packCue(0, CartRecord::CuePulse), 0);
    const auto cue = CartRecord::packCue(1023, CartRecord::CuePulse);
    EXPECT_EQ(CartRecord::cueLine(cue), 1023);
    EXPECT_EQ(CartRecord::cueType(cue), CartRecord::CuePulse);
}

TEST(CartRecordTest, ValidateRefusesOutOfRangeNumbersAndLongLines)
{
    CartRecord c = sampleCart(1);
    EXPECT_TRUE(c.validate().isEmpty());
    // Zero, a negative number and one past MaxCartNumber are each refused, while a valid record
    // gives an empty text.
    for (int bad : {0, -5, CartRecord::MaxCartNumber + 1}) {
        c.CartNumber = bad;
        EXPECT_FALSE(c.validate().isEmpty()) << bad;
    }
    c.CartNumber = 1;
    // With the number put right again, a 51-character third description line is enough on its own
    // to fail validation.
    c.setDescriptionLine(3, QString(51, 'x'));
    EXPECT_FALSE(c.validate().isEmpty());
}
