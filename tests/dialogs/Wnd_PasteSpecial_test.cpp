/*
 * Checks the Paste Special dialog at three levels: the text transformation as a plain function,
 * the modal dialog around it, and an editor command that uses the dialog. The dialog tests fill
 * the clipboard, queue an answer with answerPasteSpecial and then call ShowModal, which returns
 * whether to paste and hands the text back through its first argument. The clipboard is shared by
 * all of them, so each of these tests sets its content first.
 */
#include "core/M_TextFieldUtils.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/Wnd_PasteSpecial.h"
#include "editors/EF_Special_Styled.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "widgets/Btn_Platform_Pushbutton.h"
#include "widgets/DarkAppearanceScope.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Takes two UTF-16 units, so a transformation that split the pair would be noticed.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// Which switches are on, by letter: T trim lines, S squeeze, U unescape, Q strip quotes,
// D escape dots, B escape brackets.
Wnd_PasteSpecial::Switches switchesOf(const char *letters)
{
    // Each switch is set from the presence of its letter, so the order of the letters has no
    // effect and an empty string leaves every switch off.
    Wnd_PasteSpecial::Switches s;
    const QString on = QString::fromLatin1(letters);
    s.TrimLines = on.contains(u'T');
    s.Squeeze = on.contains(u'S');
    s.Unescape = on.contains(u'U');
    s.StripLeadingQuotes = on.contains(u'Q');
    s.EscapeDots = on.contains(u'D');
    s.EscapeBrackets = on.contains(u'B');
    return s;
}

// Answers the dialog that ShowModal shows next.
void answerPasteSpecial(std::function<void(Wnd_PasteSpecial *)> answer)
{
    // Call this directly before the code that opens the dialog. The zero timer fires in the next
    // event loop, which has to be that of the modal showing, as Current gives null when no dialog
    // is open.
    QTimer::singleShot(0, [answer] {
        Wnd_PasteSpecial *dialog = Wnd_PasteSpecial::Current();
        ASSERT_NE(dialog, nullptr);
        // A failed assertion must not leave the modal showing running.
        const auto leave = qScopeGuard([dialog] {
            // Rejecting ends the modal showing after a failed ASSERT here or in the answer, since
            // such an ASSERT leaves only its own lambda.
            if (::testing::Test::HasFatalFailure())
                dialog->reject();
        });
        ASSERT_TRUE(dialog->isVisible());
        answer(dialog);
    });
}

// toPlainText would turn no-break spaces into ordinary ones and hide a difference, so the raw text
// is compared. In raw text a paragraph ends with U+2029, not with a line feed.
QString rawText(const QPlainTextEdit *field)
{
    return field->document()->toRawText();
}

} // namespace

TEST(Wnd_PasteSpecial, Transformations)
{
    struct Case {
        const char *switches;
        QString text, expected;
    };
    const QString s = kSmiley;
    // The second row shows the order of the steps: trimming bares the outer quotes so that they
    // can be stripped, and escaping follows unescaping, or the new backslashes would be removed
    // again. With T a no-break space goes at the ends of the whole text but stays beside a line
    // end inside it. With U a lone backslash at the end is dropped, so three backslashes become
    // one.
    const Case cases[] = {
        {"", "  \"a.b\"  \\" + s, "  \"a.b\"  \\" + s},
        {"TSUQDB", "  \"x.y  (z)\"  ", "x\\.y \\(z\\)"},
        // Trim lines: every line end (CR LF, CR, LF) closes a line; blanks inside stay.
        {"T", " \t a  b \t\r\n\t c \r d \n  \n\ne ", "a  b\r\nc\rd\n\n\ne"},
        {"T", "a \u00A0\r\n \u00A0b", "a \u00A0\r\n\u00A0b"},
        {"T", " \t \r\n \t", ""},
        {"T", "\u00A0 x " + s + " \u00A0", "x " + s},
        // Squeeze: runs of blanks only; tabs and line ends stay.
        {"S", "a  b          c\t\td \t e \n f", "a b c\t\td \t e \n f"},
        {"SU", "\\   x", " x"},
        // Unescape: the character after a backslash whole, whatever it is.
        {"U", "a\\\\b\\.c\\", "a\\b.c"},
        {"U", "\\n\\x41\\(x\\)", "nx41(x)"},
        {"U", "\\\\\\", "\\"},
        {"U", "\\\\\\\\", "\\\\"},
        {"U", "\\" + s + "\\é\\\r\n", s + "é\r\n"},
        // Strip quotes: one at each end, of either kind, matching or not.
        {"Q", "\"abc'", "abc"},
        {"Q", "'a\"b\"c\"", "a\"b\"c"},
        {"Q", "\"\"x", "\"x"},
        {"Q", "'", ""},
        {"Q", "\"'", ""},
        {"Q", "x", "x"},
        {"Q", "\u201Cx\u201D`", "\u201Cx\u201D`"},
        {"Q", "\"x\"\r", "x\"\r"},
        {"QD", "\"3.14\"", "3\\.14"},
        // Escape dots and brackets: each gets one backslash, nothing else changes.
        {"D", "...\\." + s, "\\.\\.\\.\\\\." + s},
        {"D", "\u2026", "\u2026"},
        {"B", "f(x)[1]{2}", "f\\(x\\)\\[1\\]\\{2\\}"},
        {"B", "\\(<|*+?^$>)", "\\\\(<|*+?^$>\\)"},
        {"UB", "\\(" + s + "\\)", "\\(" + s + "\\)"},
        {"UD", "a\\.b", "a\\.b"},
        {"TSUQDB", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Wnd_PasteSpecial::ModifyText(c.text, switchesOf(c.switches)), c.expected)
            << c.switches << ": " << c.text.toStdString();
}

TEST(Wnd_PasteSpecial, ShowsTheClipboardAndHandsBackTheTransformedText)
{
    QWidget owner;
    owner.show();
    const QString clip = QStringLiteral("  f(x).") + kSmiley + QStringLiteral("  ");
    QGuiApplication::clipboard()->setText(clip);
    // The clipboard text is captured by value, so the checks compare with what was there when the
    // dialog opened.
    answerPasteSpecial([&owner, clip](Wnd_PasteSpecial *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Paste Special"));
        EXPECT_EQ(dialog->size(), QSize(600, 400));
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->Labels(0)->text(), QStringLiteral("Text in clipboard:"));
        EXPECT_EQ(dialog->Labels(1)->text(), QStringLiteral("To be pasted::"));
        EXPECT_EQ(dialog->cbUnescape->text(), QStringLiteral("Unescape \"\\\""));
        EXPECT_EQ(dialog->cbEscapeBrackets->text(), QStringLiteral("Escape \"[{()}]\""));
        EXPECT_EQ(dialog->CC_DialogButtons1->btnAccept()->text(), QStringLiteral("Paste"));
        // The bar here is 236 x 43, which puts Cancel at 236 - 85 - 5 = 146 and 43 - 25 - 5 = 13.
        EXPECT_EQ(dialog->CC_DialogButtons1->btnCancel()->geometry(), QRect(146, 13, 85, 25));
        EXPECT_EQ(rawText(dialog->fldOriginal), clip);
        EXPECT_EQ(rawText(dialog->fldModified), clip);
        EXPECT_TRUE(dialog->fldOriginal->isReadOnly() && dialog->fldModified->isReadOnly());
        EXPECT_TRUE(M_TextFieldUtils::HideSelection(dialog->fldOriginal) &&
                    M_TextFieldUtils::HideSelection(dialog->fldModified));

        // A switch changes only the lower field; switching it off again gives the text back.
        QTest::mouseClick(dialog->cbTrimLines, Qt::LeftButton);
        EXPECT_EQ(rawText(dialog->fldModified), QStringLiteral("f(x).") + kSmiley);
        QTest::mouseClick(dialog->cbTrimLines, Qt::LeftButton);
        EXPECT_EQ(rawText(dialog->fldModified), clip);
        // The switches are clicked in a different order from that of the steps. The result is
        // still the trimmed text with brackets and dot escaped, f\(x\)\. and the smiley.
        QTest::mouseClick(dialog->cbEscapeBrackets, Qt::LeftButton);
        QTest::mouseClick(dialog->cbEscapeDots, Qt::LeftButton);
        QTest::mouseClick(dialog->cbTrimLines, Qt::LeftButton);
        EXPECT_EQ(rawText(dialog->fldOriginal), clip);
        // Copying to the clipboard meanwhile changes nothing in the dialog.
        QGuiApplication::clipboard()->setText(QStringLiteral("later"));
        QTest::mouseClick(dialog->CC_DialogButtons1->btnAccept(), Qt::LeftButton);
    });
    QString text = QStringLiteral("old");
    // The old content of text is replaced, not appended to. Current is null again once the call
    // has returned.
    EXPECT_TRUE(Wnd_PasteSpecial::ShowModal(text, &owner));
    EXPECT_EQ(text, QStringLiteral("f\\(x\\)\\.") + kSmiley);
    EXPECT_EQ(Wnd_PasteSpecial::Current(), nullptr);
}

TEST(Wnd_PasteSpecial, CancelEscapeAndCloseHandBackNothing)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("abc") + kSmiley);
    // Way 0 is the Cancel button, 1 is Escape on a check box and 2 is closing the window.
    for (int way = 0; way < 3; ++way) {
        answerPasteSpecial([way](Wnd_PasteSpecial *dialog) {
            QTest::mouseClick(dialog->cbEscapeDots, Qt::LeftButton);
            if (way == 0)
                QTest::mouseClick(dialog->CC_DialogButtons1->btnCancel(), Qt::LeftButton);
            else if (way == 1)
                QTest::keyClick(dialog->cbEscapeDots, Qt::Key_Escape);
            else
                dialog->close();
        });
        QString text = QStringLiteral("caller's");
        EXPECT_FALSE(Wnd_PasteSpecial::ShowModal(text, nullptr)) << way;
        // The argument is cleared even when the dialog is cancelled. Callers must not count on
        // their old text surviving and have to go by the return value.
        EXPECT_EQ(text, QString()) << way;
    }
    // Each use is a new dialog: nothing is switched on any more, and Return pastes.
    answerPasteSpecial([](Wnd_PasteSpecial *dialog) {
        EXPECT_FALSE(dialog->cbEscapeDots->isChecked());
        QTest::keyClick(dialog->cbTrimLines, Qt::Key_Return);
    });
    QString text;
    EXPECT_TRUE(Wnd_PasteSpecial::ShowModal(text, nullptr));
    EXPECT_EQ(text, QStringLiteral("abc") + kSmiley);
}

TEST(Wnd_PasteSpecial, KeepsEveryCharacterAndAcceptsAnEmptyClipboard)
{
    // A text document treats CR LF and U+2029 alike as the end of a paragraph. Getting the exact
    // characters back therefore means that the result is not read out of the field.
    const QString kept = QStringLiteral("a\u00A0b\u2028c\r\nd\u2029e") + kSmiley;
    QGuiApplication::clipboard()->setText(kept);
    answerPasteSpecial([](Wnd_PasteSpecial *dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    QString text;
    EXPECT_TRUE(Wnd_PasteSpecial::ShowModal(text, nullptr));
    EXPECT_EQ(text, kept);

    // A QMimeData without any format stands for a clipboard that has no text.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    answerPasteSpecial([](Wnd_PasteSpecial *dialog) {
        EXPECT_TRUE(dialog->fldOriginal->document()->isEmpty());
        EXPECT_TRUE(dialog->fldModified->document()->isEmpty());
        QTest::mouseClick(dialog->cbStripLeadingQuotes, Qt::LeftButton);
        QTest::mouseClick(dialog->CC_DialogButtons1->btnAccept(), Qt::LeftButton);
    });
    text = QStringLiteral("x");
    // Accepting an empty text returns true and cancelling returns false, while the text is empty
    // in both cases. Only the return value tells them apart.
    EXPECT_TRUE(Wnd_PasteSpecial::ShowModal(text, nullptr));
    EXPECT_EQ(text, QString());
}

TEST(Wnd_PasteSpecial, PlacardShowsOnlyInTheLightAppearance)
{
    Wnd_PasteSpecial dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.Placard1->isVisible());
    {
        DarkAppearanceScope dark;
        QApplication::processEvents();
        EXPECT_FALSE(dialog.Placard1->isVisible());
        // Another control is still visible, so it is the placard that was hidden and not the whole
        // dialog.
        EXPECT_TRUE(dialog.cbSqueeze->isVisible());
    }
    QApplication::processEvents();
    EXPECT_TRUE(dialog.Placard1->isVisible());
}

TEST(Wnd_PasteSpecial, EditorPastesTheResultAsOneUndoStep)
{
    EditorWindow<EF_Special_Styled> w;
    w.editor->SetText(QStringLiteral("[]") + kSmiley);
    // The caret stands between the two brackets, so the pasted text has to land inside them.
    w.editor->SetSelStart(1);
    QGuiApplication::clipboard()->setText(QStringLiteral(" \"a.b\" "));

    const int undoSteps = w.editor->UndoCount();
    answerPasteSpecial([](Wnd_PasteSpecial *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    // The command reports true even after a cancel, so its result does not say whether anything
    // was pasted. Text and undo count stay as they were.
    EXPECT_TRUE(w.editor->_EditPasteSpecial_Action());
    EXPECT_EQ(w.editor->Text(), QStringLiteral("[]") + kSmiley);
    EXPECT_EQ(w.editor->UndoCount(), undoSteps);

    answerPasteSpecial([&w](Wnd_PasteSpecial *dialog) {
        EXPECT_EQ(dialog->parentWidget(), &w.window);
        QTest::mouseClick(dialog->cbTrimLines, Qt::LeftButton);
        QTest::mouseClick(dialog->cbStripLeadingQuotes, Qt::LeftButton);
        QTest::mouseClick(dialog->cbEscapeDots, Qt::LeftButton);
        QTest::mouseClick(dialog->CC_DialogButtons1->btnAccept(), Qt::LeftButton);
    });
    EXPECT_TRUE(w.editor->_EditPasteSpecial_Action());
    EXPECT_EQ(w.editor->Text(), QStringLiteral("[a\\.b]") + kSmiley);
    // Trimming, stripping the quotes and escaping the dot turn the clipboard text into a\.b, which
    // has 4 characters. Inserted at 1, it leaves the caret at 1 + 4 = 5.
    EXPECT_EQ(w.editor->SelStart(), 5);
    // A single undo removes the whole insertion and a single redo brings it back.
    w.editor->RestoreUndoRecord();
    EXPECT_EQ(w.editor->Text(), QStringLiteral("[]") + kSmiley);
    w.editor->RestoreRedoRecord();
    EXPECT_EQ(w.editor->Text(), QStringLiteral("[a\\.b]") + kSmiley);
}
