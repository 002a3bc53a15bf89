/*
 * Checks a label that takes text, colour and refresh requests from several threads and applies
 * them when the GUI thread next processes events. Requests made before that turn are applied
 * together: the last text wins, and the colour is set while the old text still stands. Requests
 * made before the label opens are kept, and those made after it closes are dropped.
 */
#include "support/TestSupport.h"
#include "widgets/Lbl_ThreadSafeLabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(Lbl_ThreadSafeLabel, RequestsApplyTogetherOneTurnLaterColourFirst)
{
    Lbl_ThreadSafeLabel label;
    label.setText("old");
    label.TextThreadSafe("first");
    label.TextThreadSafe("second \U0001F600");
    label.TextColorThreadSafe(QColor(200, 0, 0));
    label.RefreshThreadSafe(true);
    EXPECT_EQ(label.text(), "old");

    // When the colour arrives the text must still be the old one.
    struct Watch : QObject {
        QStringList textsAtColourChange;
        // A palette change reaches the label when its colour is set, so the text read here tells
        // which of the two was applied first. Returning false lets the label handle the event as
        // usual.
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::PaletteChange)
                textsAtColourChange << static_cast<QLabel *>(o)->text();
            return false;
        }
    } watch;
    label.installEventFilter(&watch);

    QCoreApplication::processEvents();
    EXPECT_EQ(label.text(), "second \U0001F600");
    EXPECT_EQ(label.TextColor(), QColor(200, 0, 0));
    EXPECT_EQ(watch.textsAtColourChange, QStringList{"old"});

    // Nothing pending: another turn changes nothing, even after a direct change.
    label.setText("direct");
    QCoreApplication::processEvents();
    EXPECT_EQ(label.text(), "direct");
}

TEST(Lbl_ThreadSafeLabel, FourWritingThreadsThenTheLastRequestShows)
{
    Lbl_ThreadSafeLabel label;
    label.show();
    // Lets the GUI loop below see when the last writer has finished.
    std::atomic<int> running{4};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&label, &running, w] {
            for (int i = 0; i < 2000; ++i) {
                label.TextThreadSafe(QStringLiteral("writer %1 step %2").arg(w).arg(i));
                // The parts reach at most 180 and 255, so each colour is valid.
                label.TextColorThreadSafe(QColor(w * 60, i % 256, 0));
                // Steps 0, 200, 400 pass true and steps 100, 300, 500 pass false, so both kinds of
                // refresh mix with the other requests.
                if (i % 100 == 0)
                    label.RefreshThreadSafe(i % 200 == 0);
            }
            --running;
        });
    }
    // The GUI thread keeps applying while the writers write.
    while (running > 0)
        QCoreApplication::processEvents();
    // The writers use label by reference and a std::thread must be joined before it is destroyed.
    for (auto &writer : writers)
        writer.join();
    // Applies what was requested after the loop's last turn. Which writer came last is not fixed,
    // so only the common prefix is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(label.text().startsWith("writer ")) << label.text().toStdString();

    label.TextThreadSafe("last \U0001F600");
    label.TextColorThreadSafe(QColor(1, 2, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(label.text(), "last \U0001F600");
    EXPECT_EQ(label.TextColor(), QColor(1, 2, 3));
}

TEST(Lbl_ThreadSafeLabel, OpensOnceAndIgnoresRequestsAfterClosing)
{
    QWidget window;
    auto *label = new Lbl_ThreadSafeLabel(&window);
    QSignalSpy opened(label, &Lbl_ThreadSafeLabel::Open);
    QSignalSpy closed(label, &Lbl_ThreadSafeLabel::Close);
    // Before it opens a request is still kept and applied.
    label->TextThreadSafe("early");
    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(opened.count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), "early");

    label->close();
    EXPECT_EQ(closed.count(), 1);
    label->TextThreadSafe("too late");
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), "early");
}
