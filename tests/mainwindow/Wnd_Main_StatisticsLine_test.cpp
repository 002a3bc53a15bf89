#include "editors/EF_OwnerTextView.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/Wnd_Main.h"
#include "support/WidgetTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using StatisticsLineTest = MainWindowFixture<Wnd_Main>;

void keyWithControl(QWidget *widget, Qt::Key key)
{
    QTest::keyPress(widget, Qt::Key_Control);
    QTest::keyClick(widget, key, Qt::ControlModifier);
    QTest::keyRelease(widget, Qt::Key_Control);
}

// A caret at the start of the text, then Right as often as asked.
void caretTo(QWidget *field, int rights)
{
    keyWithControl(field, Qt::Key_Home);
    for (int i = 0; i < rights; ++i)
        QTest::keyClick(field, Qt::Key_Right);
}

// The label drawn as a left-to-right paragraph of its text: a plain QLabel whose text begins with
// a left-to-right mark (invisible, and strong enough to set the paragraph's direction).
QImage leftToRight(const QLabel *label)
{
    QLabel reference(QChar(0x200E) + label->text());
    reference.setFont(label->font());
    reference.setAlignment(label->alignment());
    reference.setAutoFillBackground(true);
    reference.setPalette(label->palette());
    reference.resize(label->size());
    return reference.grab().toImage();
}

} // namespace

// A line begins with the character at the caret; a right-to-left letter there must not turn the
// whole line around (its items in reverse order, the end cut off at the left).
TEST_F(StatisticsLineTest, TheLinesReadLeftToRightWhateverCharacterTheyShow)
{
    struct Case {
        const char *name;
        QString source;
        QString shown; // the character after four Rights
    };
    const Case cases[] = {
        {"Hebrew", QString::fromUtf8("abc שלום def"), QString::fromUtf8("ש")},
        {"Arabic", QString::fromUtf8("abc مرحبا def"), QString::fromUtf8("م")},
        {"Phoenician, outside the BMP", QString::fromUtf8("abc 𐤀𐤁 def"), QString::fromUtf8("𐤀")},
        {"Latin", QString::fromUtf8("abc xyz def"), "x"},
    };
    for (const Case &c : cases) {
        Wnd_Main *w = openActive();
        w->fldSource->setFocus();
        QTRY_VERIFY(w->fldSource->hasFocus());
        typeText(w->fldSource, c.source);
        ASSERT_EQ(w->fldSource->Text(), c.source) << c.name;
        caretTo(w->fldSource, 4);
        ASSERT_EQ(w->stxtSourceStats->text(), w->fldSource->Statistics()) << c.name;
        ASSERT_TRUE(w->stxtSourceStats->text().startsWith("[ \"" + c.shown + "\" dec: ")) << c.name;
        EXPECT_EQ(w->stxtSourceStats->grab().toImage(), leftToRight(w->stxtSourceStats)) << c.name;

        // The replaced text's line: the same text where nothing matches, the caret moved there.
        w->btnMode(1)->Action();
        QTRY_VERIFY(w->DoReplace() && w->fldReplaced->isVisible());
        w->fldSearch->setFocus();
        typeText(w->fldSearch, "(?!)");
        QTRY_COMPARE(w->fldReplaced->Text(), c.source);
        w->fldReplaced->setFocus();
        QTRY_VERIFY(w->fldReplaced->hasFocus());
        caretTo(w->fldReplaced, 4);
        ASSERT_EQ(w->fldReplaced->SelStart(), 4) << c.name;
        ASSERT_EQ(w->stxtReplacedStats->text(), w->fldReplaced->Statistics()) << c.name;
        ASSERT_TRUE(w->stxtReplacedStats->text().startsWith("[ \"" + c.shown + "\" dec: ")) << c.name;
        EXPECT_EQ(w->stxtReplacedStats->grab().toImage(), leftToRight(w->stxtReplacedStats)) << c.name;
        w->SetIsDirty(false);
        w->close();
    }
}
