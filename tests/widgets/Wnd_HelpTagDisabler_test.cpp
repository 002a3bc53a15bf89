/*
 * Checks a window that can switch the help tags (Qt tooltips) of its controls off and on. While
 * they are off the tooltips are blank and the texts sit in a store, which HelpTagOf and
 * SetHelpTagOf then use in place of the tooltips. Switching on writes the stored texts back and
 * drops the store. Opening switches the tags on, and closing discards the store without writing it
 * back.
 */
#include "support/TestSupport.h"
#include "widgets/AKCore.h"
#include "widgets/Btn_Platform_Pushbutton.h"
#include "widgets/Wnd_HelpTagDisabler.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

class Window : public Wnd_HelpTagDisabler
{
public:
    Window()
    {
        a = new QWidget(this);
        b = new QWidget(this);
        // Puts c one level deeper than a and b, so the tests also show that switching reaches
        // nested controls.
        auto *group = new QWidget(this);
        c = new QWidget(group);
        a->setToolTip(u"Tag A \U0001F600"_qs);
        c->setToolTip("Tag C");
    }
    QStringList log;
    QWidget *a;
    QWidget *b;
    QWidget *c;

protected:
    void Event_Open() override
    {
        log << QStringLiteral("open, tags %1").arg(HelpTagsEnabled() ? "on" : "off");
    }
    void Event_Close() override
    {
        // Logs whether the store still exists while the hook runs; it is dropped only afterwards.
        log << QStringLiteral("close, store %1").arg(HasHelpTagStore() ? "kept" : "gone");
    }
};

QStringList tips(const Window &w)
{
    return {w.a->toolTip(), w.b->toolTip(), w.c->toolTip()};
}

} // namespace

TEST(Wnd_HelpTagDisabler, OffAndOnAgainRestoresEveryTagExactly)
{
    Window w;
    const QStringList before = tips(w);
    w.SetHelpTagsEnabled(false);
    EXPECT_EQ(tips(w), QStringList({"", "", ""}));
    EXPECT_EQ(w.HelpTagOf(w.a), u"Tag A \U0001F600"_qs);
    EXPECT_EQ(w.HelpTagOf(w.b), "");

    // Writing the current value stores nothing new: a tag written directly stays visible.
    w.b->setToolTip("direct");
    w.SetHelpTagsEnabled(false);
    EXPECT_EQ(w.b->toolTip(), "direct");
    EXPECT_EQ(w.HelpTagOf(w.b), "");

    w.SetHelpTagsEnabled(true);
    // The store held nothing for b, so switching on leaves its directly written text in place.
    EXPECT_EQ(tips(w), QStringList({u"Tag A \U0001F600"_qs, "direct", "Tag C"}));
    EXPECT_FALSE(w.HasHelpTagStore());
    // Clears that text by hand, so the tags can equal the first state again.
    w.b->setToolTip("");
    w.SetHelpTagsEnabled(true);
    EXPECT_EQ(tips(w), before);

    for (bool on : {false, true, false, true})
        w.SetHelpTagsEnabled(on);
    EXPECT_EQ(tips(w), before);
}

TEST(Wnd_HelpTagDisabler, AssigningRespectsTheState)
{
    Window w;
    w.SetHelpTagOf(w.b, "B on");
    EXPECT_EQ(w.b->toolTip(), "B on");
    EXPECT_EQ(w.HelpTagOf(w.b), "B on");

    w.SetHelpTagsEnabled(false);
    w.SetHelpTagOf(w.b, u"B off \U0001F600"_qs);
    EXPECT_EQ(w.b->toolTip(), "");
    EXPECT_EQ(w.HelpTagOf(w.b), u"B off \U0001F600"_qs);

    // Emptying tags removes their entries; the last one takes the store with it.
    for (QWidget *control : {w.a, w.b, w.c}) {
        // Checked before each removal: all three controls have an entry here, so the store must
        // last until c is emptied.
        EXPECT_TRUE(w.HasHelpTagStore());
        w.SetHelpTagOf(control, "");
    }
    EXPECT_FALSE(w.HasHelpTagStore());
    w.SetHelpTagOf(w.c, "C again");
    // Does not reach the store, so switching on replaces it with "C again".
    w.c->setToolTip("written directly while off");
    w.SetHelpTagsEnabled(true);
    EXPECT_EQ(tips(w), QStringList({"", "", "C again"}));
}

TEST(Wnd_HelpTagDisabler, ControlsGoneWhileOffAreLeftAlone)
{
    Window w;
    w.SetHelpTagsEnabled(false);
    QWidget *removed = w.a;
    // Without a parent the control no longer belongs to the window: its tag is not restored, and
    // the test has to delete it.
    removed->setParent(nullptr);
    // Destroyed while its text is still stored, so switching on must cope with a control that no
    // longer exists.
    delete w.c;
    auto *timer = new QTimer(&w);
    QPointer<QObject> timerGuard(timer);
    QPointer<QWidget> bGuard(w.b);
    w.b->setToolTip("late");
    w.SetHelpTagOf(w.b, "kept");
    w.CloseControl(w.b);
    // CloseControl takes plain objects such as a timer as well as widgets.
    w.CloseControl(timer);
    // No event loop runs here, so the deferred deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bGuard.isNull());
    EXPECT_TRUE(timerGuard.isNull());

    w.SetHelpTagsEnabled(true);
    EXPECT_EQ(removed->toolTip(), "");
    delete removed;
}

TEST(Wnd_HelpTagDisabler, OpensOnceAndClosingDropsTheKeptTags)
{
    Window w;
    auto *button = new Btn_Platform_Pushbutton("OK", &w);
    QObject::connect(button, &Btn_Platform_Pushbutton::Open, [&w] { w.log << "button open"; });
    w.SetHelpTagsEnabled(false);
    w.show();
    w.hide();
    w.show();
    // The tags were switched off before the first show, yet the hook finds them on. The button
    // opens before its window, and the second show logs nothing.
    EXPECT_EQ(w.log, QStringList({"button open", "open, tags on"}));

    // Tags switched off, and an animation under way: closing drops both.
    w.SetHelpTagsEnabled(false);
    AKCore::AnimateMove(w.c, QRect(50, 50, 10, 10), 1.0, 0);
    w.close();
    EXPECT_EQ(w.log.last(), "close, store kept");
    EXPECT_FALSE(w.HasHelpTagStore());
    EXPECT_EQ(tips(w), QStringList({"", "", ""}));
    // Closing has removed the move of c from the shared task queue.
    EXPECT_TRUE(AKCore::TaskQueue().empty());
    // Stops the shared timer, so it does not run on into other tests.
    AKCore::StopTimer();
}
