/*
 * Tests WindowSizeLimiter, which holds minimum and maximum window sizes in twips. Once attached to
 * a widget and active, it sets the widget's size limits; with correct-after-size on, it also pulls
 * back sizes the window system imposes. LimitedWindow builds a shown 300 x 200 widget limited to
 * outer sizes between 200 x 100 and 400 x 300 pixels. sizedBySystem resizes through the QWindow
 * handle, so a size imposed by the window system can be told apart from QWidget::resize.
 */
#include "app/ui/WindowSizeLimiter.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// 15 twips to the pixel: 3000 x 1500 twips is 200 x 100 pixels, 6000 x 4500 is 400 x 300.
struct LimitedWindow {
    QWidget window;
    WindowSizeLimiter limiter;

    // All limits and flags are set before Attach and show, so the window is limited from its first
    // exposure onwards.
    explicit LimitedWindow(bool active = true, bool correctAfterSize = true)
    {
        window.resize(300, 200);
        limiter.setMinWidth(3000);
        limiter.setMinHeight(1500);
        limiter.setMaxWidth(6000);
        limiter.setMaxHeight(4500);
        limiter.setCorrectAfterSize(correctAfterSize);
        limiter.setActive(active);
        limiter.Attach(&window);
        window.show();
        // Waiting for exposure makes sure the window has its real frame before frameGeometry is
        // read.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A size the window system hands the window, as at the end of a user's drag; unlike
    // QWidget::resize it does not go through the widget's own limits.
    QSize sizedBySystem(const QSize& size)
    {
        // Resizing the native window skips the widget's minimum and maximum. Two event-loop passes
        // give a corrected size that was set during the first pass its own turn before the outer
        // size is read.
        window.windowHandle()->resize(size);
        QApplication::processEvents();
        QApplication::processEvents();
        return outer();
    }
    QSize outer() const { return window.frameGeometry().size(); }
    // Frame thickness is the outer size minus the inside size, so expected inside requests can be
    // turned into outer sizes.
    QSize frame() const { return window.frameGeometry().size() - window.size(); }
};

// Requested: the inside size asked for; expected: the outer size that results (none: the
// requested size is kept).
struct ResizeCase {
    QSize requested;
    QSize expected;
};

class WindowSizeLimiterResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(WindowSizeLimiterResize, SizeOutsideTheLimitsIsCorrected)
{
    LimitedWindow w;
    const ResizeCase& c = GetParam();
    // A default QSize is invalid, and it marks a kept request: the outer size is then the request
    // plus the frame. Otherwise it is the clamped outer limit; for example, 100 x 50 becomes 200 x
    // 100.
    const QSize expected = c.expected.isValid() ? c.expected : c.requested + w.frame();
    EXPECT_EQ(w.sizedBySystem(c.requested), expected);
    // Resizing to a neutral size first makes the next resize a real change even if the system step
    // already left that size.
    w.window.resize(300, 200);
    w.window.resize(c.requested);
    EXPECT_EQ(w.outer(), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeLimiterResize,
                         ::testing::Values(ResizeCase{{100, 50}, {200, 100}},    // below both minimums
                                           ResizeCase{{900, 700}, {400, 300}},   // above both maximums
                                           ResizeCase{{100, 700}, {200, 300}},   // narrow and tall
                                           ResizeCase{{350, 250}, {}},           // within
                                           ResizeCase{{390, 290}, {}}));         // near the limits

TEST(WindowSizeLimiter, DefaultsAreInactiveWithRoomyMaximums)
{
    WindowSizeLimiter limiter;
    EXPECT_FALSE(limiter.Active());
    EXPECT_FALSE(limiter.CorrectAfterSize());
    EXPECT_EQ(limiter.MinWidth(), 0);
    EXPECT_EQ(limiter.MinHeight(), 0);
    // 32000 twips, which is about 2133 pixels at 15 twips to the pixel.
    EXPECT_EQ(limiter.MaxWidth(), 32000);
    EXPECT_EQ(limiter.MaxHeight(), 32000);
    EXPECT_EQ(limiter.property("MaxWidth").toInt(), 32000);
}

TEST(WindowSizeLimiter, InactiveChangesNothing)
{
    QWidget plain;
    // A bare widget's own limits are the baseline an inactive limiter must leave untouched.
    const QSize ownMinimum = plain.minimumSize();
    const QSize ownMaximum = plain.maximumSize();
    LimitedWindow w(false);
    EXPECT_EQ(w.window.minimumSize(), ownMinimum);
    EXPECT_EQ(w.window.maximumSize(), ownMaximum);
    EXPECT_EQ(w.sizedBySystem({100, 50}), QSize(100, 50) + w.frame());
    w.window.resize(900, 700);
    EXPECT_EQ(w.window.size(), QSize(900, 700));
}

TEST(WindowSizeLimiter, SwitchedOffGivesTheWindowItsOwnLimitsBack)
{
    QWidget window;
    window.setMinimumSize(50, 40);
    window.setMaximumSize(1000, 900);
    WindowSizeLimiter limiter;
    limiter.setMinWidth(3000);
    limiter.setMaxWidth(6000);
    limiter.Attach(&window);
    limiter.setActive(true);
    // The 3000 and 6000 twips become 200 and 400 pixels, while the unset height limits give 0 and
    // 32000 / 15 = 2133. The widget's own 50 x 40 and 1000 x 900 are replaced, not combined.
    EXPECT_EQ(window.minimumSize(), QSize(200, 0));
    EXPECT_EQ(window.maximumSize(), QSize(400, 2133));
    limiter.setActive(false);
    // Switching the limiter off puts back exactly the limits the widget had before it was
    // attached.
    EXPECT_EQ(window.minimumSize(), QSize(50, 40));
    EXPECT_EQ(window.maximumSize(), QSize(1000, 900));
}

TEST(WindowSizeLimiter, WithoutCorrectionOnlyTheDragIsLimited)
{
    // Without correction, the limiter sets the widget limits that bound a drag, but it leaves
    // sizes the system imposes alone.
    LimitedWindow w(true, false);
    // The drag limits are in place ...
    EXPECT_EQ(w.window.minimumSize() + w.frame(), QSize(200, 100));
    EXPECT_EQ(w.window.maximumSize() + w.frame(), QSize(400, 300));
    // ... but a size the window system imposes anyway stays.
    EXPECT_EQ(w.sizedBySystem({100, 50}), QSize(100, 50) + w.frame());
}

TEST(WindowSizeLimiter, NoLimitLeavesThatSideFreeAndZeroMinimumHasNoEffect)
{
    LimitedWindow w;
    // kNoLimit removes the width ceiling, so 1000 passes; a zero minimum height lets 30 pass.
    w.limiter.setMaxWidth(WindowSizeLimiter::kNoLimit);
    w.limiter.setMinHeight(0);
    EXPECT_EQ(w.sizedBySystem({1000, 30}), QSize(1000, 30) + w.frame());
    w.limiter.setMinWidth(WindowSizeLimiter::kNoLimit);
    // limited() can be called without resizing: 1 x 30 is kept once there is no minimum width,
    // while 1 x 500 is capped at 300, from 4500 twips.
    EXPECT_EQ(w.limiter.limited({1, 30}), QSize(1, 30));
    EXPECT_EQ(w.limiter.limited({1, 500}), QSize(1, 300));
}

TEST(WindowSizeLimiter, AMaximisedWindowIsLeftAloneAndLimitedAgainWhenRestored)
{
    LimitedWindow w;  // at most 400 x 300 outside, on a larger screen
    // The screen must be larger than the limits, or a maximised window could not show that it was
    // left unlimited.
    const QSize screen = w.window.screen()->availableGeometry().size();
    ASSERT_GT(screen.width(), 400);
    ASSERT_GT(screen.height(), 300);

    w.window.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.isMaximized(); }));
    QApplication::processEvents();
    EXPECT_GT(w.outer().width(), 400) << "the maximised window kept the limit";
    EXPECT_GT(w.outer().height(), 300) << "the maximised window kept the limit";

    w.window.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.window.isMaximized(); }));
    EXPECT_EQ(w.window.maximumSize() + w.frame(), QSize(400, 300));
    // After the window is restored, the limits are in force again and a 900 x 700 system size is
    // pulled back to 400 x 300.
    EXPECT_EQ(w.sizedBySystem({900, 700}), QSize(400, 300));
}

}  // namespace
