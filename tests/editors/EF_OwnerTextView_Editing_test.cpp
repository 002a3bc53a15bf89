// A field laying out its own long lines follows each edit of its document by what the edit
// changed: its text and its index of paragraphs must stay what a reading of the whole document
// gives, whatever runs of edits come.
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_OwnerTextView_State.h"
#include "editors/LongLines.h"
#include "editors/OwnerTextState.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

struct ViewProbe : EF_OwnerTextView {
    using EF_OwnerTextView::EF_OwnerTextView;
    using EF_OwnerTextView::SetSelectionU16;
};

// The document's text as the field reads it: each paragraph break a CR.
QString documentText(QTextDocument *doc)
{
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    return all.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
}

// Empty when the field's text and paragraphs are the document's, else what differs.
std::string differenceFromDocument(ViewProbe *view)
{
    view->FirstVisiblePosition16(); // brings the field up to its document
    QTextDocument *doc = view->document();
    if (view->Text() != documentText(doc))
        return "the text differs from the document's";
    if (!view->LaysOutOwnText())
        return {};
    if (view->LineCount() != doc->blockCount())
        return "lines " + std::to_string(view->LineCount()) + ", the document's " +
               std::to_string(doc->blockCount());
    for (QTextBlock b = doc->firstBlock().next(); b.isValid(); b = b.next()) {
        if (view->LineOf(b.position()) != b.blockNumber() ||
            view->LineOf(b.position() - 1) != b.blockNumber() - 1)
            return "line " + std::to_string(b.blockNumber()) + " does not start at " +
                   std::to_string(b.position());
    }
    return {};
}

void typeUnits(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

} // namespace

// The changes the document reports, merged: the span they changed in the text as it was and as it
// is, or not known once Qt's counts do not add up (the final paragraph end may be counted in).
TEST(EF_OwnerTextView_Editing, ChangesMergeIntoTheSpanTheyChanged)
{
    struct Change {
        qsizetype at, removed, added, lengthAfter;
    };
    struct Case {
        const char *name;
        std::vector<Change> changes;
        bool known;
        qsizetype from, oldEnd, newEnd;
    };
    const Case cases[] = {
        {"an insertion", {{4, 0, 2, 12}}, true, 4, 4, 6},
        {"a second one further on", {{4, 0, 2, 12}, {8, 0, 1, 13}}, true, 4, 6, 9},
        {"a removal before the first", {{4, 0, 2, 12}, {1, 2, 0, 10}}, true, 1, 4, 4},
        {"a removal over the first", {{4, 0, 2, 12}, {5, 3, 0, 9}}, true, 4, 6, 5},
        {"all replaced, the paragraph end counted in", {{0, 11, 6, 5}}, true, 0, 10, 5},
        {"then appended to", {{0, 11, 6, 5}, {5, 0, 3, 8}}, true, 0, 10, 8},
        {"counts that do not add up", {{3, 0, 2, 11}}, false, 0, 0, 0},
        {"past the end", {{12, 0, 1, 11}}, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        OwnerTextViewParts::TextChanges changes;
        changes.Start(10);
        for (const Change &d : c.changes)
            changes.Take(d.at, d.removed, d.added, d.lengthAfter);
        ASSERT_EQ(changes.Known(), c.known) << c.name;
        if (!c.known)
            continue;
        EXPECT_EQ(changes.From(), c.from) << c.name;
        EXPECT_EQ(changes.OldEnd(), c.oldEnd) << c.name;
        EXPECT_EQ(changes.NewEnd(), c.newEnd) << c.name;
        EXPECT_EQ(changes.Length(), c.changes.back().lengthAfter) << c.name;
    }
}

// Random runs of keys, pastes, Undo and Redo in long lines of hex digits, of one letter, of NULs,
// of combining marks and of characters outside the BMP, and over lines that CR ends: the caret
// near the pieces' edges and the field's limit as often as anywhere.
TEST(EF_OwnerTextView_Editing, ARunOfEditsLeavesTheTextAndLinesOfTheDocument)
{
    QApplication::setCursorFlashTime(0);
    const qsizetype limit = LongLines::kViewLaidOutWhole;
    QString hex;
    for (int i = 0; hex.size() < 100000; ++i)
        hex += QString::number(i % 16, 16);
    QString crLines;
    for (int i = 0; crLines.size() < 90000; ++i)
        crLines +=
            QStringLiteral("line %1\r").arg(i) + (i == 500 ? QString(70000, QLatin1Char('w')) : QString());
    const QString smiley = QString::fromUcs4(U"\U0001F600");
    struct Row {
        const char *name;
        QString text;
    };
    const Row rows[] = {
        {"hex digits", hex},
        {"one letter repeated", "before\r" + QString(limit + 30000, QLatin1Char('x')) + "\rafter"},
        {"NULs", QString(limit + 20000, QChar(0))},
        {"combining marks", QStringLiteral("e\u0301").repeated(45000)},
        {"characters outside the BMP", smiley.repeated(40000)},
        {"lines that CR ends, one of them long", crLines},
    };
    const QStringList pasted = {QStringLiteral("x\ry"),     QStringLiteral("\r\n"),
                                QString(3, QChar(0)),       smiley + "\u0301 q",
                                QStringLiteral("\r\r"),     QString(5000, QLatin1Char('p')),
                                QStringLiteral("a\u2029b"), QString()};
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    for (const Row &row : rows) {
        EditorWindow<ViewProbe> w;
        ViewProbe *view = w.editor;
        view->SetLaysOutLinesLongerThan(limit);
        view->SetText(row.text);
        QApplication::processEvents();
        ASSERT_TRUE(view->LaysOutOwnText()) << row.name;
        std::mt19937 random(65);
        const auto pick = [&](qsizetype n) {
            return qsizetype(random() % quint32(std::max<qsizetype>(1, n)));
        };
        // Anywhere, or within a few units of a piece's edge or of the limit.
        const auto somewhere = [&] {
            const qsizetype size = view->TextView().size();
            const qsizetype edge =
                pick(3) == 0 ? limit : LongLines::kViewPiece * (1 + pick(size / LongLines::kViewPiece));
            return std::clamp<qsizetype>(pick(2) == 0 ? pick(size + 1) : edge + pick(5) - 2, 0, size);
        };
        for (int step = 0; step < 160; ++step) {
            std::string what;
            switch (pick(12)) {
            case 0:
            case 1: {
                const qsizetype at = somewhere();
                view->SetSelectionU16(at, at);
                what = "caret at " + std::to_string(at);
                break;
            }
            case 2: {
                const QString units[] = {"a", " ", "\t", smiley, "\u0301"};
                const QString &u = units[pick(5)];
                typeUnits(view, u);
                what = "typed " + std::to_string(u.size()) + " units";
                break;
            }
            case 3:
                w.key(Qt::Key_Backspace, pick(8) == 0 ? ctrl : Qt::NoModifier);
                what = "Backspace";
                break;
            case 4:
                w.key(Qt::Key_Delete, pick(8) == 0 ? ctrl : Qt::NoModifier);
                what = "Delete";
                break;
            case 5:
                w.key(Qt::Key_Return);
                what = "Return";
                break;
            case 6: {
                const QString &p = pasted[pick(pasted.size())];
                QGuiApplication::clipboard()->setText(p);
                w.key(Qt::Key_V, ctrl);
                what = "pasted " + std::to_string(p.size()) + " units";
                break;
            }
            case 7: {
                const qsizetype from = somewhere();
                view->SetSelectionU16(from, std::min(view->TextView().size(), from + pick(300)));
                const Qt::Key keys[] = {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return};
                const qsizetype how = pick(5);
                if (how < 3)
                    w.key(keys[how], pick(4) == 0 ? ctrl : Qt::NoModifier);
                else
                    typeUnits(view, QStringLiteral("z"));
                what = "a selection replaced";
                break;
            }
            case 8:
            case 9:
                w.key(Qt::Key_Z, ctrl);
                what = "Ctrl+Z";
                break;
            case 10:
                w.key(Qt::Key_Y, ctrl);
                what = "Ctrl+Y";
                break;
            default:
                typeUnits(view, QStringLiteral("bc"));
                what = "typed two letters";
                break;
            }
            QApplication::processEvents();
            const std::string difference = differenceFromDocument(view);
            ASSERT_EQ(difference, "") << row.name << ", step " << step << ": " << what;
            // A line broken or taken below the limit: the field lays out nothing itself.
            if (!view->LaysOutOwnText()) {
                view->SetText(row.text);
                QApplication::processEvents();
                ASSERT_TRUE(view->LaysOutOwnText()) << row.name << ", step " << step;
            }
        }
    }
}

// A text over OwnerTextState::kSpareAbove keeps a spare buffer for its next edit only while the
// field has the focus (a second text's memory): none before, one made ready between events once
// the field has it and after each edit, none once another field or window takes it; a popup (a
// context menu) keeps it.
TEST(EF_OwnerTextView_Editing, ALongTextKeepsASpareForTheNextEditOnlyWhileTheFieldHasTheFocus)
{
    QApplication::setCursorFlashTime(0);
    EditorWindow<ViewProbe> w;
    ViewProbe *view = w.editor;
    auto *other = new EF_Special_Styled(&w.window);
    w.window.layout()->addWidget(other);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    view->SetLaysOutLinesLongerThan(LongLines::kViewLaidOutWhole);
    const QString text(OwnerTextState::kSpareAbove + 1000, QLatin1Char('x'));
    view->SetText(text);
    QApplication::processEvents();
    ASSERT_TRUE(view->LaysOutOwnText());
    view->Select(10, 0);
    w.key(Qt::Key_A); // the key reaches the field without its focus, as a test's key can
    EXPECT_EQ(view->SpareReady(), 0) << "without the focus";
    view->setFocus();
    QTRY_VERIFY(view->SpareReady() > text.size());
    w.key(Qt::Key_B);
    ASSERT_EQ(view->Text().mid(10, 2), "ab");
    QTRY_VERIFY(view->SpareReady() > text.size());
    // A context menu's popup takes the focus and gives it back.
    QMenu popup;
    popup.addAction(QStringLiteral("an item"));
    popup.popup(view->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(popup.isVisible());
    EXPECT_GT(view->SpareReady(), text.size()) << "under a popup";
    popup.close();
    w.refocus();
    EXPECT_GT(view->SpareReady(), text.size()) << "after the popup";
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    EXPECT_EQ(view->SpareReady(), 0) << "once another field has the focus";
    view->setFocus();
    QTRY_VERIFY(view->SpareReady() > text.size());
    // Another window.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(!w.window.isActiveWindow());
    EXPECT_EQ(view->SpareReady(), 0) << "once another window is active";
}
