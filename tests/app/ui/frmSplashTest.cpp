/*
 * Tests the status icon pictures and the splash window. colourfulness measures how far any visible
 * pixel is from grey, which lets the icon tests tell plain grey forms from lit "on" forms. The
 * splash tests cover icon slots (count, key, description, labels named by index, and ignored
 * out-of-range indices), the caption texts, a version always shown with three numbers, and the
 * floating flag that keeps a shown splash on top.
 */
#include "app/ui/StatusIcons.h"
#include "app/ui/frmSplash.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

// The largest difference between colour channels of any visible pixel: 0 for a grey picture.
int colourfulness(const QPixmap& pixmap)
{
    // Converting to ARGB32 makes every source format read back in the same way, so alpha and
    // channels compare alike.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Fully transparent pixels are skipped, so a clear background never counts. Only the
            // red-green and green-blue differences are taken; for example, a pixel of (200, 80,
            // 80) scores 120.
            if (c.alpha() > 0)
                most = std::max({most, std::abs(c.red() - c.green()), std::abs(c.green() - c.blue())});
        }
    return most;
}

TEST(StatusIcons, PlainFormsAreGreyAndOnFormsAreLit)
{
    // Each key is tried plain at the default size of 32 square and with "on" appended at size 48;
    // the plain form must have no colour at all, and the lit form must score more than 60.
    for (const char* key : {"local", "playout", "security"}) {
        SCOPED_TRACE(key);
        const QPixmap idle = statusIcon(QString::fromLatin1(key));
        const QPixmap lit = statusIcon(QString::fromLatin1(key) + QLatin1String("on"), 48);
        EXPECT_EQ(idle.size(), QSize(32, 32));
        EXPECT_EQ(lit.size(), QSize(48, 48));
        EXPECT_EQ(colourfulness(idle), 0);
        EXPECT_GT(colourfulness(lit), 60);
        // The picture itself, not a filled square: the corners stay clear.
        EXPECT_EQ(idle.toImage().pixelColor(0, 0).alpha(), 0);
    }
    // Different keys must draw different pictures, not one shared grey.
    EXPECT_NE(statusIcon("local").toImage(), statusIcon("playout").toImage());
}

TEST(StatusIcons, UnknownKeyIsAnOpaqueGreySquare)
{
    // An unknown key still yields a picture of the requested size, filled with one opaque grey
    // that is checked at a corner, the middle and the far corner.
    const QImage image = statusIcon("nothing", 16).toImage();
    ASSERT_EQ(image.size(), QSize(16, 16));
    const QColor corner = image.pixelColor(0, 0);
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_EQ(corner.red(), corner.green());
    EXPECT_EQ(corner.green(), corner.blue());
    EXPECT_EQ(image.pixelColor(8, 8), corner);
    EXPECT_EQ(image.pixelColor(15, 15), corner);
}

TEST(frmSplash, IconsShowPictureAndDescription)
{
    frmSplash splash;
    // Labels are made for each slot and named with an index running from 1, as in imgIcon3.
    splash.setNumberIcons(3);
    ASSERT_EQ(splash.NumberIcons(), 3);
    ASSERT_NE(splash.findChild<QLabel*>("imgIcon3"), nullptr);

    // Setting slot 2 stores its key and description, fills both of its labels and records 2 as the
    // last changed index; slot 1 stays empty.
    splash.SetIconInfo(2, "playouton", "Audio Systems");
    EXPECT_EQ(splash.iconKey(2), "playouton");
    EXPECT_EQ(splash.iconDescription(2), "Audio Systems");
    EXPECT_EQ(splash.LastIconChangedIndex(), 2);
    EXPECT_EQ(splash.findChild<QLabel*>("lblIcon2")->text(), "Audio Systems");
    EXPECT_EQ(splash.findChild<QLabel*>("imgIcon2")->pixmap().toImage(), statusIcon("playouton").toImage());
    EXPECT_EQ(splash.iconKey(1), "");

    // Index 4 is ignored when there are three slots, leaving the last changed index at 2.
    splash.SetIconInfo(4, "local", "Nowhere");  // out of range: nothing changes
    EXPECT_EQ(splash.LastIconChangedIndex(), 2);
    EXPECT_EQ(splash.iconKey(4), "");

    // Shrinking to one slot removes the labels of the slots beyond it.
    splash.setNumberIcons(1);
    EXPECT_EQ(splash.NumberIcons(), 1);
    EXPECT_EQ(splash.findChild<QLabel*>("imgIcon2"), nullptr);
    EXPECT_NE(splash.findChild<QLabel*>("imgIcon1"), nullptr);
}

TEST(frmSplash, CaptionsDescribeProductAndSystem)
{
    frmSplash splash;
    splash.setCurrentAction("Loading carts");
    EXPECT_EQ(splash.lblCurrentAction->text(), "Loading carts");
    EXPECT_EQ(splash.lblCompany->text(), "Brindle");
    EXPECT_EQ(splash.lblCopyright->text(),
              "Copyright (C) Brindle. Licensed under the GNU General Public License, version 3 or later.");
    EXPECT_EQ(splash.lblPlatform->text(), QSysInfo::prettyProductName());
    // The service pack label begins with "Kernel " and must hold no NUL character.
    EXPECT_TRUE(splash.lblServicePack->text().startsWith("Kernel "));
    EXPECT_FALSE(splash.lblServicePack->text().contains(QChar(0)));
    // Each caption label must be found by its own object name.
    for (QLabel* label : {splash.lblCurrentAction, splash.lblVersion, splash.lblCompany, splash.lblCopyright,
                          splash.lblPlatform, splash.lblServicePack})
        EXPECT_EQ(splash.findChild<QLabel*>(label->objectName()), label);
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The window type bits, masked out of the flags, must be exactly SplashScreen.
    EXPECT_EQ(splash.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
}

TEST(frmSplash, VersionAlwaysHasThreeNumbers)
{
    // The application version is shared state, so it is saved here and restored at the end for the
    // tests that follow.
    const QString saved = QCoreApplication::applicationVersion();
    // Missing parts become zeros: "3.1" is shown as 3.1.0, and an empty version as 0.0.0.
    const std::pair<const char*, const char*> cases[] = {
        {"3.0.0", "Version 3.0.0"}, {"3.1", "Version 3.1.0"}, {"4", "Version 4.0.0"}, {"", "Version 0.0.0"}};
    for (const auto& [version, shown] : cases) {
        QCoreApplication::setApplicationVersion(version);
        frmSplash splash;
        EXPECT_EQ(splash.lblVersion->text(), shown) << version;
    }
    QCoreApplication::setApplicationVersion(saved);
}

TEST(frmSplash, FloatingKeepsTheShownSplashOnTop)
{
    frmSplash splash;
    splash.show();
    EXPECT_FALSE(splash.Floating());
    // Changing window flags in Qt hides a widget, so after each toggle of the stay-on-top hint the
    // test checks that the splash is still visible and still frameless.
    splash.setFloating(true);
    EXPECT_TRUE(splash.Floating());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash.isVisible());
    splash.setFloating(false);
    EXPECT_FALSE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace
