// Every window fits the screen's available area, with its title bar in
// reach: at its own outer size where that fits, else as large as fits (the
// main window maximised). The build runs these tests once more on each
// screen of its list (sizes and scales of laptops), with the expected scale
// in TARVIK_TEST_SCREEN_SCALE.

#include "mainWindowFixture.h"
#include "programWindows.h"

#include <QScreen>

using namespace apptest;

namespace {

// Window system sizes at a fractional scale come out a pixel either way.
constexpr int kSlack = 1;

bool Near(QPoint a, QPoint b)
{
    return std::abs(a.x() - b.x()) <= kSlack && std::abs(a.y() - b.y()) <= kSlack;
}

bool Near(QSize a, QSize b)
{
    return std::abs(a.width() - b.width()) <= kSlack && std::abs(a.height() - b.height()) <= kSlack;
}

bool Inside(const QRect &frame, const QRect &area)
{
    return area.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(frame);
}

class ScreenFit : public MainWindowTest {
protected:
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

} // namespace

TEST_F(ScreenFit, TheScreenIsTheOneAskedFor)
{
    // None asked for: the tests' own desktop, at 100 %.
    const QByteArray scale = qgetenv("TARVIK_TEST_SCREEN_SCALE");
    EXPECT_NEAR(
        QGuiApplication::primaryScreen()->devicePixelRatio(), scale.isEmpty() ? 1.0 : scale.toDouble(), 0.01);
}

TEST_F(ScreenFit, TheMainWindowKeepsItsSizeWhereItFitsAndIsMaximisedWhereNot)
{
    Start();
    const QRect area = Area();
    const QRect frame = window->frameGeometry();
    SCOPED_TRACE(testing::Message() << "area " << area.width() << "x" << area.height());
    EXPECT_TRUE(Inside(frame, area)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                     << frame.height();
    if (area.width() >= 1024 && area.height() >= 768) {
        EXPECT_FALSE(window->isMaximized());
        EXPECT_EQ(frame.size(), QSize(1024, 768));
        EXPECT_TRUE(Near(frame.center(), area.center()));
    } else {
        EXPECT_TRUE(window->isMaximized());
        EXPECT_TRUE(Near(frame.size(), area.size()));
        // Restored, it still fits.
        EXPECT_TRUE(Inside(window->normalGeometry(), area));
    }
}

TEST_F(ScreenFit, EveryDialogFitsCentredOverTheMainWindow)
{
    Start(AddEachMark);
    const QRect area = Area();
    const QPoint mainCentre = window->frameGeometry().center();
    for (const ProgramWindow &shown : ProgramWindows()) {
        SCOPED_TRACE(shown.name.toStdString());
        QRect frame;
        WhileShown(*dm, shown, [&](QDialog &dialog) { frame = dialog.frameGeometry(); });
        ASSERT_TRUE(frame.isValid());
        EXPECT_TRUE(Inside(frame, area)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                         << frame.height() << " in " << area.width() << "x" << area.height();
        EXPECT_TRUE(Near(frame.center(), mainCentre));
        if (shown.outer) {
            QSize wanted = shown.outer->boundedTo(area.size());
            if (wanted.height() < 0)
                wanted.setHeight(frame.height());
            EXPECT_TRUE(Near(frame.size(), wanted)) << frame.width() << "x" << frame.height();
        }
    }
}
