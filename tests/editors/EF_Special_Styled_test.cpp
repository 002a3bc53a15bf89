#include "editors/EF_OwnerTextView.h"
#include "editors/EF_Special_Styled.h"
#include "editors/LongLineLayout.h"
#include "editors/M_StatisticsLine.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

using Window = EditorWindow<EF_Special_Styled>;

QAction *item(const char *name)
{
    return MainMenuBar::Instance().Lookup(QString::fromLatin1(name));
}

// Opens the editor's context menu and returns the captions it shows ("-" for a separator)
// with their enabled state.
QList<QPair<QString, bool>> contextMenuOf(EF_Special_Styled *editor)
{
    QList<QPair<QString, bool>> shown;
    QTimer::singleShot(0, [&shown] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            shown.append({a->isSeparator() ? QStringLiteral("-") : a->text(), a->isEnabled()});
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(editor->viewport(), &event);
    return shown;
}

} // namespace

TEST(EF_Special_Styled, TextAndSelectionCountCodePointsAndReadLineEndsAsCR)
{
    Window w;
    w.editor->SetText(QStringLiteral("a") + kSmiley + QStringLiteral("\r\nb\nc"));
    EXPECT_EQ(w.editor->Text(), QStringLiteral("a") + kSmiley + QStringLiteral("\rb\rc"));
    EXPECT_EQ(w.editor->TextLength(), 6);

    w.editor->Select(1, 2);
    EXPECT_EQ(w.editor->SelText(), kSmiley + QStringLiteral("\r"));
    EXPECT_EQ(w.editor->SelStart(), 1);
    EXPECT_EQ(w.editor->SelLength(), 2);

    // Typing after the character outside the BMP lands after it.
    w.editor->SetSelStart(2);
    typeText(w.editor, QStringLiteral("x"));
    EXPECT_EQ(w.editor->Text(), QStringLiteral("a") + kSmiley + QStringLiteral("x\rb\rc"));
    EXPECT_EQ(w.editor->SelStart(), 3);

    // A no-break space and a line separator stay what they are.
    w.editor->SetText(QString(QChar(0xA0)) + QChar(0x2028));
    EXPECT_EQ(w.editor->Text(), QString(QChar(0xA0)) + QChar(0x2028));
}

TEST(EF_Special_Styled, StylingIsNotATextChange)
{
    Window w;
    typeText(w.editor, QStringLiteral("ab") + kSmiley + QStringLiteral("cd"));
    w.editor->Select(1, 2);
    QSignalSpy changes(w.editor, &EF_Special_Styled::textChange);
    QSignalSpy selections(w.editor, &EF_Special_Styled::selChange);
    const quint64 revision = w.editor->TextRevision();
    const int undoCount = w.editor->UndoCount();

    w.editor->StyledTextColor(0, 10, -1, Qt::red);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    w.editor->ApplyCharFormat(2, 1, bold);
    const QTextBlock block = w.editor->document()->firstBlock();
    EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));

    w.editor->ClearStyles();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        EXPECT_EQ(it.fragment().charFormat().foreground().color(), EF_Special_Styled::OrdinaryTextColor());
        EXPECT_FALSE(it.fragment().charFormat().font().bold());
    }

    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(selections.count(), 0);
    EXPECT_EQ(w.editor->TextRevision(), revision);
    EXPECT_EQ(w.editor->UndoCount(), undoCount);
    EXPECT_EQ(w.editor->SelStart(), 1);
    EXPECT_EQ(w.editor->SelLength(), 2);
    EXPECT_TRUE(w.editor->isVisible());
    EXPECT_TRUE(w.editor->hasFocus());
    EXPECT_FALSE(w.editor->IsClearingStyles());
}

TEST(EF_Special_Styled, StyledTextColorKeepsToTheText)
{
    Window w;
    w.editor->SetText(QStringLiteral("ab") + kSmiley + QStringLiteral("cd"));
    const auto colourAt = [&](int codePoint) {
        QTextCursor c(w.editor->document());
        c.setPosition(PositionMap::ToUtf16(w.editor->Text(), codePoint) + 1);
        return c.charFormat().foreground().color();
    };
    struct Case {
        int start, length, textLength;
        QList<int> coloured;
    };
    const Case cases[] = {
        {-1, 3, -1, {}}, {0, 0, -1, {}},      {0, 3, 0, {}},
        {5, 2, -1, {}},  {3, 10, -1, {3, 4}}, {1, 2, 5, {1, 2}},
    };
    for (const Case &c : cases) {
        w.editor->ClearStyles();
        w.editor->StyledTextColor(c.start, c.length, c.textLength, Qt::blue);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(colourAt(i) == QColor(Qt::blue), c.coloured.contains(i))
                << c.start << "," << c.length << " at " << i;
    }
}

TEST(EF_Special_Styled, TypingIsOneUndoStepAndRedoComesBack)
{
    Window w;
    w.editor->Event_Open();
    typeText(w.editor, QStringLiteral("ab") + kSmiley);
    EXPECT_TRUE(w.editor->EnableUndoMenu());

    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor->Text(), QString());
    EXPECT_TRUE(w.editor->EnableRedoMenu());

    w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("ab") + kSmiley);
    EXPECT_EQ(w.editor->SelStart(), 3);
    EXPECT_TRUE(w.editor->EnableUndoMenu());
}

// Undo and Redo in a text large enough to go in through the putter: a step that changed a few
// characters of a line changes only those back, with the caret where it was; a step that changed
// a line break puts the whole text in through the putter.
TEST(EF_Special_Styled, UndoAndRedoInALargeTextPutInOnlyWhatTheStepChanged)
{
    QString words;
    while (words.size() < 3000)
        words += QStringLiteral("word ");
    const QString start = words + "\r" + kSmiley + words;
    const int smiley = int(words.size()) + 1; // in code points
    struct Row {
        const char *name;
        int selStart;
        int selLength;
        std::function<void(Window &)> edit;
        int puts; // by the undo and the redo
    };
    const std::vector<Row> rows = {
        {"typing in the line", 10, 0, [](Window &w) { typeText(w.editor, QStringLiteral("xyz")); }, 0},
        {"a Backspace", 10, 0, [](Window &w) { w.key(Qt::Key_Backspace); }, 0},
        {"a surrogate pair typed over another", smiley, 1,
         [](Window &w) { typeText(w.editor, QString::fromUcs4(U"\U0001F601")); }, 0},
        {"Return", 10, 0, [](Window &w) { w.key(Qt::Key_Return); }, 2},
        {"a Backspace over the line break", smiley, 0, [](Window &w) { w.key(Qt::Key_Backspace); }, 2},
    };
    // What the undo and the redo leave, and the texts put in whole meanwhile.
    struct After {
        QString undone;
        std::pair<int, int> undoneSelection;
        QString redone;
        std::pair<int, int> redoneSelection;
        int puts = 0;
    };
    const auto run = [&](const Row &row, bool putter) {
        Window w;
        w.editor->Event_Open();
        After after;
        if (putter) {
            w.editor->SetTextPutter(1000, [&](SplicedText text, std::function<void(bool)> done) {
                ++after.puts;
                w.editor->SetDisableTextChange(true);
                w.editor->SetDisableSelChange(true);
                w.editor->SetText(text.Whole());
                w.editor->SetDisableSelChange(false);
                w.editor->SetDisableTextChange(false);
                done(true);
            });
        }
        w.editor->LoadTextWithLF(start);
        w.editor->ResetUndoHistory();
        w.editor->Select(row.selStart, row.selLength);
        row.edit(w);
        const QString edited = w.editor->Text();
        EXPECT_NE(edited, start) << row.name;
        w.key(Qt::Key_Z, Qt::ControlModifier);
        after.undone = w.editor->Text();
        after.undoneSelection = {w.editor->SelStart(), w.editor->SelLength()};
        w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        after.redone = w.editor->Text();
        after.redoneSelection = {w.editor->SelStart(), w.editor->SelLength()};
        EXPECT_EQ(after.redone, edited) << row.name;
        EXPECT_TRUE(w.editor->EnableUndoMenu()) << row.name;
        return after;
    };
    for (const Row &row : rows) {
        // Against the same steps put back at once (no putter).
        const After large = run(row, true);
        const After atOnce = run(row, false);
        EXPECT_EQ(large.undone, start) << row.name;
        EXPECT_EQ(large.undoneSelection, atOnce.undoneSelection) << row.name;
        EXPECT_EQ(large.redone, atOnce.redone) << row.name;
        EXPECT_EQ(large.redoneSelection, atOnce.redoneSelection) << row.name;
        EXPECT_EQ(large.puts, row.puts) << row.name;
    }
}

TEST(EF_Special_Styled, SpacesAndDeletionsStartNewUndoSteps)
{
    Window w;
    w.editor->Event_Open();
    typeText(w.editor, QStringLiteral("ab cd"));
    w.key(Qt::Key_Backspace);
    w.key(Qt::Key_Backspace);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("ab "));

    // A repeated Backspace starts a step of its own at its second press.
    const QStringList expected = {QStringLiteral("ab c"), QStringLiteral("ab cd"), QStringLiteral("ab"),
                                  QString()};
    for (const QString &text : expected) {
        w.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w.editor->Text(), text);
    }
}

TEST(EF_Special_Styled, ATextLoadedWholeKeepsWhatWasTypedAsAnUndoStep)
{
    Window w;
    w.editor->Event_Open();
    // Typed since the last step (the space), then the whole text replaced.
    typeText(w.editor, QStringLiteral("xyz uv") + kSmiley);
    w.editor->LoadTextWithLF(QStringLiteral("loaded\n"));
    w.editor->Select(0, 0);
    const QStringList back = {QStringLiteral("xyz uv") + kSmiley, QStringLiteral("xyz"), QString()};
    for (const QString &text : back) {
        w.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w.editor->Text(), text);
    }
    const QStringList forth = {QStringLiteral("xyz"), QStringLiteral("xyz uv") + kSmiley,
                               QStringLiteral("loaded\r")};
    for (const QString &text : forth) {
        w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(w.editor->Text(), text);
    }
}

TEST(EF_Special_Styled, AnEditEndsRedo)
{
    Window w;
    w.editor->Event_Open();
    typeText(w.editor, QStringLiteral("abc"));
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor->RedoCount(), 1);
    typeText(w.editor, QStringLiteral("x"));
    EXPECT_EQ(w.editor->RedoCount(), 0);
    w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("x"));
}

TEST(EF_Special_Styled, UndoKeepsTheNewest51Snapshots)
{
    Window w;
    w.editor->Event_Open();
    for (int i = 0; i < 60; ++i)
        typeText(w.editor, QStringLiteral("w "));
    EXPECT_EQ(w.editor->UndoCount(), EF_Special_Styled::kMaxUndoRecords);
    for (int i = 0; i < 70; ++i)
        w.key(Qt::Key_Z, Qt::ControlModifier);
    // The oldest snapshots, the empty text among them, are gone.
    EXPECT_FALSE(w.editor->Text().isEmpty());
    EXPECT_FALSE(w.editor->EnableUndoMenu());
}

TEST(EF_Special_Styled, SaveUndoRecordPushesOnlyForANewText)
{
    Window w;
    w.editor->SetText(QStringLiteral("one"));
    w.editor->ResetUndoHistory();
    w.editor->SaveUndoRecord(false);
    w.editor->SaveUndoRecord(false);
    EXPECT_EQ(w.editor->UndoCount(), 1);
    EXPECT_FALSE(w.editor->EnableUndoMenu());
    w.editor->SaveUndoRecord(true);
    EXPECT_EQ(w.editor->UndoCount(), 1);
    w.editor->SetText(QStringLiteral("two"));
    w.editor->SaveUndoRecord(false);
    EXPECT_EQ(w.editor->UndoCount(), 2);

    // Undo with only the current text left drops it and changes nothing else.
    w.editor->ResetUndoHistory();
    w.editor->SaveUndoRecord(false);
    w.editor->RestoreUndoRecord();
    EXPECT_EQ(w.editor->Text(), QStringLiteral("two"));
    EXPECT_EQ(w.editor->UndoCount(), 0);
    EXPECT_EQ(w.editor->RedoCount(), 0);
}

TEST(EF_Special_Styled, ReadOnlyRecordsNothing)
{
    Window w(true);
    w.editor->SetText(kSmiley + QStringLiteral("text"));
    w.editor->Event_Open();
    w.editor->SaveUndoRecord(true);
    EXPECT_EQ(w.editor->UndoCount(), 0);
    EXPECT_FALSE(w.editor->EnableUndoMenu());
    w.editor->Select(0, 2);
    const auto menu = contextMenuOf(w.editor);
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0].first, QStringLiteral("Select &All"));
}

TEST(EF_Special_Styled, SwitchesNest)
{
    Window w;
    w.editor->SetText(QStringLiteral("a") + kSmiley + QStringLiteral("c"));
    QSignalSpy selections(w.editor, &EF_Special_Styled::selChange);
    w.editor->SetDisableSelChange(true);
    w.editor->SetDisableSelChange(true);
    w.editor->SetDisableSelChange(false);
    w.editor->Select(1, 1);
    EXPECT_EQ(selections.count(), 0);
    w.editor->SetDisableSelChange(false);
    w.editor->SetDisableSelChange(false);
    EXPECT_FALSE(w.editor->DisableSelChange());
    w.editor->Select(2, 1);
    EXPECT_EQ(selections.count(), 1);
    w.editor->SetDisableSelChange(true);
    EXPECT_TRUE(w.editor->DisableSelChange());
}

TEST(EF_Special_Styled, ContextMenuOfAnEmptyEditorIsNoActions)
{
    QGuiApplication::clipboard()->clear();
    Window w;
    const auto menu = contextMenuOf(w.editor);
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0].first, QStringLiteral("No Actions"));
    EXPECT_FALSE(menu[0].second);
}

TEST(EF_Special_Styled, ContextMenuOffersWhatApplies)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    Window w;
    w.editor->Event_Open();
    typeText(w.editor, QStringLiteral("a") + kSmiley);
    w.key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(w.editor->SelText(), kSmiley);
    const auto menu = contextMenuOf(w.editor);
    QStringList captions;
    for (const auto &entry : menu) {
        captions << entry.first;
        EXPECT_TRUE(entry.second) << entry.first.toStdString();
    }
    EXPECT_EQ(captions, (QStringList{"&Undo Typing", "-", "Cu&t", "&Copy", "&Paste", "Paste &Special...",
                                     "&Delete", "-", "Select &All"}));
    // The clones have no shortcuts; the menu bar keeps its own.
    EXPECT_EQ(item("EditCopy")->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
}

TEST(EF_Special_Styled, MenuBarFollowsTheFocusedEditor)
{
    QGuiApplication::clipboard()->clear();
    Window w;
    w.editor->Event_Open();
    MenuDispatch::EnableMenuItems();
    EXPECT_FALSE(item("EditPaste")->isEnabled());
    EXPECT_FALSE(item("EditUndoer")->isEnabled());
    EXPECT_EQ(item("EditUndoer")->text(), QStringLiteral("&Undo"));

    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    typeText(w.editor, QStringLiteral("ab"));
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(item("EditPaste")->isEnabled());
    EXPECT_TRUE(item("EditPasteSpecial")->isEnabled());
    EXPECT_FALSE(item("EditCopy")->isEnabled());
    EXPECT_TRUE(item("EditUndoer")->isEnabled());
    EXPECT_EQ(item("EditUndoer")->text(), QStringLiteral("&Undo Typing"));

    QLineEdit other(&w.window);
    other.show();
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(item("EditUndoer")->text(), QStringLiteral("&Undo"));
}

TEST(EF_Special_Styled, PasteNormalisesLineEndsAndIsOneUndoStep)
{
    Window w;
    w.editor->Event_Open();
    typeText(w.editor, QStringLiteral("[]"));
    w.key(Qt::Key_Left);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb") + kSmiley + QStringLiteral("\rc\n"));
    QSignalSpy changes(w.editor, &EF_Special_Styled::textChange);

    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("[a\rb") + kSmiley + QStringLiteral("\rc\r]"));
    EXPECT_EQ(w.editor->SelStart(), 8);
    EXPECT_EQ(w.editor->SelLength(), 0);
    EXPECT_EQ(changes.count(), 1);

    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor->Text(), QStringLiteral("[]"));
}

TEST(EF_Special_Styled, EditKeysGoThroughTheMenuCommands)
{
    QGuiApplication::clipboard()->setText(kSmiley);
    Window w;
    w.editor->Event_Open();
    // Shift+Insert is Paste too, and pastes through the editor's own paste.
    w.key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(w.editor->Text(), kSmiley);
    EXPECT_EQ(w.editor->SelStart(), 1);
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor->Text(), QString());

    // A disabled command swallows its key: nothing to paste, nothing typed.
    QGuiApplication::clipboard()->clear();
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.editor->Text(), QString());
}

TEST(EF_Special_Styled, PasteOfNothingChangesNothing)
{
    Window w;
    w.editor->SetText(QStringLiteral("keep"));
    QSignalSpy changes(w.editor, &EF_Special_Styled::textChange);
    w.editor->Paste(QString());
    QGuiApplication::clipboard()->clear();
    w.editor->Paste();
    EXPECT_EQ(w.editor->Text(), QStringLiteral("keep"));
    EXPECT_EQ(changes.count(), 0);
}

TEST(EF_Special_Styled, APasteBelowTheLinesShownPutsTheCaretOnTheMiddleOne)
{
    Window w;
    w.editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("line %1 ").arg(i) + kSmiley;
    w.editor->SetText(lines.join(QLatin1Char('\n')));
    w.editor->Select(0, 0);
    w.editor->SetScrollPosition(0);
    QApplication::processEvents();
    // The lines the field shows whole, as it draws them.
    const auto shown = [&w] {
        QList<int> whole;
        for (QTextBlock b = w.editor->document()->firstBlock(); b.isValid(); b = b.next()) {
            const QRect at = w.editor->cursorRect(QTextCursor(b));
            if (at.top() >= 0 && at.bottom() < w.editor->viewport()->height())
                whole << b.blockNumber();
        }
        return whole;
    };
    const int count = int(shown().size());
    ASSERT_GE(count, 3);
    ASSERT_LT(count, 40);
    // Thirty lines pasted at the start of line 5: the caret ends on line 35, off screen.
    w.editor->Select(int((lines.mid(0, 5).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUcs4().size()), 0);
    ASSERT_EQ(w.editor->SelText(), QString());
    ASSERT_TRUE(
        w.editor->Text().mid(w.editor->textCursor().position()).startsWith(QStringLiteral("line 5 ")));
    w.editor->Paste(kSmiley + QStringLiteral("p\n").repeated(30));
    ASSERT_EQ(w.editor->document()->findBlock(w.editor->textCursor().position()).blockNumber(), 35);
    const QList<int> after = shown();
    EXPECT_EQ(after.size(), count);
    EXPECT_EQ(after.indexOf(35), count / 2);
}

TEST(EF_Special_Styled, LineEndingsConvertWithoutAddingLines)
{
    struct Case {
        QString text, ending, expected;
    };
    const Case cases[] = {
        {"a\r\nb\rc\nd", "\n", "a\nb\nc\nd"}, {"a\r\nb\n", "\r", "a\rb\r"}, {"a\rb", "\r\n", "a\r\nb"},
        {"\r\n\r\n", "\n", "\n\n"},           {"none", "\n", "none"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EF_Special_Styled::ReplaceLineEndings(c.text, c.ending), c.expected)
            << c.text.toStdString();

    Window w;
    w.editor->SetText(QStringLiteral("a\r\nb\rc\n") + kSmiley);
    w.editor->_ConvertLineEndingsToWindows_Action();
    EXPECT_EQ(w.editor->Text(), QStringLiteral("a\rb\rc\r") + kSmiley);
    EXPECT_EQ(w.editor->document()->blockCount(), 4);
}

// The line itself is M_StatisticsLine's; the field hands it its text and selection.
TEST(EF_Special_Styled, Statistics)
{
    QLocale::setDefault(QLocale::c());
    Window w;
    w.editor->SetText("x" + kSmiley + "y\rz");
    w.editor->Select(1, 3);
    EXPECT_EQ(w.editor->Statistics(),
              "[ \"" + kSmiley + "\" dec: 128512 hex: 1F600 oct: 373000 ] Sel: 3 Pos: 2 Len: 5");
    w.editor->Select(5, 0);
    EXPECT_EQ(w.editor->Statistics(), "Len: 5");
    QLocale::setDefault(QLocale::system());
}

TEST(EF_Special_Styled, ReadsAnOwnersTextWithoutACopyOfItsOwn)
{
    QLocale::setDefault(QLocale::c());
    const auto restoreLocale = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    struct Case {
        QString owner;   // as the owner keeps it
        QString asField; // as the field reads it
        QList<int> pieces;
    };
    const Case cases[] = {
        {"ab" + kSmiley + "cd", "ab" + kSmiley + "cd", {2, 4}},
        {"a\nb" + kSmiley + "\rc" + QChar(0x2029) + "d", "a\rb" + kSmiley + "\rc\rd", {1, 3, 3, 2}},
        {"x\n\ny", "x\r\ry", {4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.owner.toStdString());
        Window w;
        w.editor->SetText(QStringLiteral("old text"));
        QSignalSpy changes(w.editor, &EF_Special_Styled::textChange);
        w.editor->SetOwnerText(c.owner);
        qsizetype in = 0;
        for (const int n : c.pieces) {
            w.editor->AppendOwnerText(n);
            in += n;
            EXPECT_EQ(w.editor->Text(), c.asField.left(in));
            EXPECT_EQ(w.editor->TextLength(), PositionMap::CodePointLength(c.owner.left(in)));
        }
        EXPECT_EQ(w.editor->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\r')),
                  c.asField);
        EXPECT_FALSE(w.editor->KeepsOwnText());
        drainEvents();
        EXPECT_GE(changes.count(), 1);
        // Without line breaks to read as CR the field's text is the owner's string itself; with
        // them, one string kept as the pieces went in: reading it copies nothing.
        if (c.owner == c.asField) {
            EXPECT_EQ(w.editor->Text().constData(), c.owner.constData());
        }
        EXPECT_EQ(w.editor->Text().constData(), w.editor->Text().constData());

        const int length = w.editor->TextLength();
        w.editor->Select(1, length - 1);
        EXPECT_EQ(w.editor->SelText(), c.asField.mid(1));
        EXPECT_EQ(w.editor->Statistics(),
                  M_StatisticsLine::For(c.asField, PositionMap(c.asField), 1, length - 1));
        w.editor->Select(1, 0);
        EXPECT_EQ(w.editor->Statistics(), M_StatisticsLine::For(c.asField, PositionMap(c.asField), 1, 0));

        // A change of its own: the field keeps its text again, exactly; its positions follow a
        // change inside the text and an append at its end.
        w.editor->SetSelText(QStringLiteral("Z"));
        EXPECT_TRUE(w.editor->KeepsOwnText());
        const QString changed = c.asField.left(1) + "Z" + c.asField.mid(1);
        EXPECT_EQ(w.editor->Text(), changed);
        EXPECT_EQ(w.editor->TextLength(), PositionMap::CodePointLength(changed));
        w.editor->SetSelStart(w.editor->TextLength());
        w.editor->SetSelText(kSmiley + "q");
        EXPECT_EQ(w.editor->TextLength(), PositionMap::CodePointLength(changed) + 2);
        w.editor->Select(w.editor->TextLength() - 2, 2);
        EXPECT_EQ(w.editor->SelText(), kSmiley + "q");
    }
    // The document makes one break of a CR LF pair: from a piece with one on, the field keeps its
    // own text, read as the document has it.
    struct Pair {
        QList<int> pieces;
        int ownFrom; // the piece from which the field keeps its own text
    };
    for (const Pair &p : {Pair{{2, 6}, 1}, Pair{{8}, 0}}) {
        const QString owner = QStringLiteral("a\nb\r\nc") + kSmiley;
        const QString asField = QStringLiteral("a\rb\rc") + kSmiley;
        SCOPED_TRACE(p.pieces.size());
        Window w;
        w.editor->SetOwnerText(owner);
        for (int i = 0; i < p.pieces.size(); ++i) {
            w.editor->AppendOwnerText(p.pieces[i]);
            EXPECT_EQ(w.editor->KeepsOwnText(), i >= p.ownFrom);
        }
        EXPECT_EQ(w.editor->Text(), asField);
        EXPECT_EQ(w.editor->TextLength(), 6);
        w.editor->Select(4, 2);
        EXPECT_EQ(w.editor->SelText(), QStringLiteral("c") + kSmiley);
    }
    Window w;
    // Emptied, the field keeps its own (empty) text.
    w.editor->SetOwnerText(QStringLiteral("abc"));
    w.editor->AppendOwnerText(3);
    w.editor->SetText(QString());
    EXPECT_TRUE(w.editor->KeepsOwnText());
    EXPECT_EQ(w.editor->Text(), QString());
    EXPECT_EQ(w.editor->TextLength(), 0);
}

TEST(EF_Special_Styled, ATextWithALongLineIsLaidOutWithoutShapingWhereItsScriptNeedsNone)
{
    // Qt shapes a block whole whenever it lays it out: a text with a line over kLongLine goes in
    // in a format that skips the shaping Latin text does not need. Other texts keep the plain look.
    const QString longLine = QStringLiteral("word ").repeated(int(EF_Special_Styled::kLongLine / 5) + 1);
    struct Case {
        QString text;
        bool noShaping;
    };
    // Combining marks are placed by shaping, so a long line with them keeps it.
    const QString marked = longLine + QString::fromUtf8("e\u0301");
    for (const Case &c :
         {Case{"short\nlines " + kSmiley, false}, Case{"short\n" + longLine + "\rx", true},
          Case{longLine.left(int(EF_Special_Styled::kLongLine)), false}, Case{marked, false}}) {
        SCOPED_TRACE(c.text.size());
        Window w;
        w.editor->SetText(c.text);
        EXPECT_EQ(w.editor->Text(), QString(c.text).replace(QLatin1Char('\n'), QLatin1Char('\r')));
        for (QTextBlock block = w.editor->document()->begin(); block.isValid(); block = block.next())
            for (const QTextLayout::FormatRange &range : block.textFormats())
                EXPECT_EQ(bool(range.format.fontStyleStrategy() & QFont::PreferNoShaping), c.noShaping);
    }
}

namespace
{

// Lays every block of the editor's document out as the editor asks for it.
void layOut(EF_Special_Styled *editor)
{
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        editor->document()->documentLayout()->blockBoundingRect(block);
}

// Where each visual line of the block starts.
QList<int> lineStarts(const QTextLayout &layout)
{
    QList<int> starts;
    for (int i = 0; i < layout.lineCount(); ++i)
        starts << layout.lineAt(i).textStart();
    return starts;
}

// Where the caret stands at the start of each visual line (at the right in a right-to-left
// paragraph).
QList<int> lineStartXs(const QTextLayout &layout)
{
    QList<int> xs;
    for (int i = 0; i < layout.lineCount(); ++i)
        xs << qRound(layout.lineAt(i).cursorToX(layout.lineAt(i).textStart()) - layout.lineAt(i).x());
    return xs;
}

} // namespace

TEST(EF_Special_Styled, ALineWithoutBreakOpportunitiesIsWrappedLineByLine)
{
    // Qt's own wrapping looks for a word boundary to the end of such a run for every visual line
    // it makes of it: a cost in the square of the run. Each line is made once, breaking anywhere,
    // as the text is put in and as a key is typed inside it.
    Window w;
    const QString run(100000, QLatin1Char('x'));
    const LongLineLayout::LineCounts before = LongLineLayout::LinesMade();
    w.editor->SetText(run + QLatin1Char('\n') + run + QLatin1Char('\n') + run);
    layOut(w.editor);
    qint64 lines = 0;
    for (QTextBlock block = w.editor->document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_GT(block.layout()->lineCount(), 100);
        EXPECT_TRUE(block.layout()->cacheEnabled()); // the caret's x is not worked out all over again
        lines += block.layout()->lineCount();
    }
    LongLineLayout::LineCounts after = LongLineLayout::LinesMade();
    EXPECT_EQ(after.anywhere - before.anywhere, lines);
    EXPECT_EQ(after.atWordBoundaries, before.atWordBoundaries);
    EXPECT_EQ(after.analysed, before.analysed); // a run of letters has no break opportunity to look for

    w.editor->SetSelStart(150000);
    w.key(Qt::Key_A);
    layOut(w.editor);
    EXPECT_EQ(w.editor->TextLength(), 300003);
    EXPECT_EQ(w.editor->Text().at(150000), QLatin1Char('a'));
    const QTextBlock second = w.editor->document()->findBlockByNumber(1);
    EXPECT_GT(second.layout()->lineCount(), 100);
    const LongLineLayout::LineCounts typed = LongLineLayout::LinesMade();
    EXPECT_EQ(typed.anywhere - after.anywhere, second.layout()->lineCount());
    EXPECT_EQ(typed.atWordBoundaries, after.atWordBoundaries);
    EXPECT_EQ(typed.analysed, after.analysed);
}

TEST(EF_Special_Styled, ALineKeepsItsGlyphsOnlyWhileItsLengthIsWithinTheLimit)
{
    // A kept layout holds about 36 bytes a character: a line that grows past the limit by an edit
    // lets its glyphs go, and one that comes back within it keeps them again.
    Window w;
    w.editor->SetText(QString(40000, QLatin1Char('x')));
    layOut(w.editor);
    const QTextBlock block = w.editor->document()->firstBlock();
    EXPECT_TRUE(block.layout()->cacheEnabled());
    QTextCursor c(w.editor->document());
    c.setPosition(100);
    c.insertText(QString(LongLineLayout::kKeptLaidOut, QLatin1Char('y')));
    layOut(w.editor);
    EXPECT_FALSE(block.layout()->cacheEnabled());
    c.setPosition(100, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    layOut(w.editor);
    ASSERT_EQ(block.length(), 40001);
    EXPECT_TRUE(block.layout()->cacheEnabled());
}

namespace
{

// A stretch of minified code: runs of hundreds of characters without white space, where
// punctuation pairs may break.
const QString kMinified = QStringLiteral(
    "!function(e,t){\"use strict\";n=e.document,r=[],i=r.slice,o=function(e){return!(e==null)&&e===e."
    "window},a={},s=a.toString;for(u=0;u<t.length;u++){if(t[u]>=0x1f&&!(t[u]%2)){a[t[u]]=-1.5e3+u/2;"
    "continue}n.x=(n.y||[])[u]?'a-b':\"c_d\";}return{get:function(k){return(a[k])},set:function(k,v){a[k]"
    "=v;},len:r.length|0};}(window,[1,2,3]);");

} // namespace

TEST(EF_Special_Styled, ALineOfDigitsLettersOrNulsIsWrappedWithoutAnAnalysisOfTheLine)
{
    // Looking for break opportunities analyses the whole line (seconds on a line of 256 MiB of
    // NULs): done only where no white space breaks a line and a pair of its characters could.
    struct Case {
        const char *name;
        QString text;
        bool analysed;
        bool anywhere; // every visual line made by breaking anywhere
    };
    const Case cases[] = {
        {"hex digits", QStringLiteral("0123456789abcdefABCDEF").repeated(3000), false, true},
        {"NULs", QString(60000, QChar(0)), false, true}, // no width unshaped: one visual line
        {"letters, then controls",
         QString(30000, QLatin1Char('a')) + QStringLiteral("\x01\x1f\x7f").repeated(9000), false, true},
        {"words and punctuation", QStringLiteral("lorem, ipsum. dolor; (sit) amet-x! ").repeated(2000), false,
         false},
        {"minified code", kMinified.repeated(600), false, false},
        {"a hyphen in the run",
         QString(30000, QLatin1Char('z')) + QStringLiteral("-") + QString(30000, QLatin1Char('z')), false,
         false},
        {"a dash beyond ASCII in the run",
         QString(30000, QLatin1Char('z')) + QChar(0x2014) + QString(30000, QLatin1Char('z')), false, false},
        {"a run beyond ASCII",
         QString(20000, QLatin1Char('z')) + QString(9000, QChar(0x4e2d)) + QString(20000, QLatin1Char('z')),
         true, false},
    };
    Window w;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LongLineLayout::LineCounts before = LongLineLayout::LinesMade();
        w.editor->SetText(c.text);
        layOut(w.editor);
        const QTextBlock block = w.editor->document()->firstBlock();
        ASSERT_GT(block.length(), EF_Special_Styled::kLongLine);
        const LongLineLayout::LineCounts after = LongLineLayout::LinesMade();
        EXPECT_EQ(after.analysed > before.analysed, c.analysed);
        if (c.anywhere) {
            EXPECT_EQ(after.anywhere - before.anywhere, block.layout()->lineCount());
        }
    }
}

TEST(EF_Special_Styled, ALongLineWrapsWhereQtsOwnWrappingWould)
{
    // The long line's visual lines, made anywhere first, are those of Qt's wrapping at word
    // boundaries, or anywhere where a line has none.
    const QString marks = QString::fromUtf8("e\u0301a\u0300o\u0308 ");
    const QString cjk = QString::fromUtf8("\u4e2d\u6587\u5b57");
    const QStringList texts = {
        QStringLiteral("lorem ipsum dolor ").repeated(600),
        (QString(3000, QLatin1Char('h')) + QStringLiteral(" ab-cd ") + QString(700, QLatin1Char('7')))
            .repeated(3),
        (QStringLiteral("a\tb ") + QString(200, QLatin1Char('y')) + QString(QChar(0xa0)) +
         QStringLiteral("http://x.y/z?q=1 "))
            .repeated(40),
        (marks + cjk + QStringLiteral("(foo)!! ") + QString(90, QLatin1Char('0'))).repeated(60),
        QString(9000, QChar(0)),
        QStringLiteral("0123456789 ").repeated(900) +
            QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd ").repeated(300),
        (QStringLiteral("ab\x01\x02-\x03") + QChar(0) + QStringLiteral("9 \x1f\x1fx\x7f(y)-") + QChar(0) +
         QStringLiteral("7/\x0e") + QString(300, QLatin1Char('q')))
            .repeated(40),
        QStringLiteral("abc|defg|hi").repeated(800) + QString(900, QLatin1Char('z')),
        kMinified.repeated(30),
        // Beyond ASCII now and then: a string in another script, Thai breaking the ASCII next to it.
        (kMinified + QString::fromUtf8("x=\"caf\u00e9\u2014\";y='\u0e20\u0e32\u0e29\u0e32(1,2)';"))
            .repeated(20),
    };
    Window w;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        w.editor->SetText(text);
        layOut(w.editor);
        const QTextBlock block = w.editor->document()->firstBlock();
        ASSERT_GT(block.length(), LongLineLayout::kLaidOutHere);
        const QFont font = w.editor->document()->defaultFont();
        const qreal lineWidth = w.editor->viewport()->width() - 2 * w.editor->document()->documentMargin();
        QTextLayout qt(text, font);
        qt.setTextOption(w.editor->document()->defaultTextOption());
        qt.beginLayout();
        for (QTextLine line = qt.createLine(); line.isValid(); line = qt.createLine())
            line.setLineWidth(lineWidth);
        qt.endLayout();
        // Many lines, as many as the text is wide: a font may give a NUL no width at all.
        const qreal wide = QFontMetricsF(font).horizontalAdvance(text);
        EXPECT_GT(qt.lineCount(), std::min(20, int(wide / lineWidth) - 1)) << wide;
        EXPECT_EQ(lineStarts(*block.layout()), lineStarts(qt));
        EXPECT_EQ(lineStartXs(*block.layout()), lineStartXs(qt));
    }
}

TEST(EF_Special_Styled, AClickOnALongLineWithCombiningMarksLandsOnTheCharacterDrawnThere)
{
    // A line over kLongLine is laid out as it is drawn: with its marks shaped onto their letters,
    // as a visual line of it shaped on its own places them.
    Window w;
    w.editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString unit = QString::fromUtf8("e\u0301a\u0300o\u0308 ");
    w.editor->SetText(unit.repeated(int(EF_Special_Styled::kLongLine / unit.size()) + 2));
    w.editor->SetSelStart(0);
    w.editor->ScrollSelectionIntoView(); // the top of the line in view
    layOut(w.editor);
    QApplication::processEvents();
    const QTextBlock block = w.editor->document()->firstBlock();
    const QTextLine line = block.layout()->lineAt(1);
    const QString lineText = block.text().mid(line.textStart(), line.textLength());
    QTextLayout shaped(lineText, w.editor->document()->defaultFont());
    shaped.beginLayout();
    shaped.createLine();
    shaped.endLayout();
    struct Access : EF_Special_Styled {
        using QPlainTextEdit::contentOffset;
    };
    const QPointF origin = (w.editor->*(&Access::contentOffset))() + line.position();
    const int y = int(origin.y() + line.height() / 2);
    ASSERT_GT(y, 0);
    // The first letter with a mark from n on.
    const auto letterFrom = [&](int n) {
        while (n + 1 < lineText.size() && lineText.at(n + 1).category() != QChar::Mark_NonSpacing)
            ++n;
        return n;
    };
    for (int k : {letterFrom(8), letterFrom(21), letterFrom(int(lineText.size()) - 10)}) {
        SCOPED_TRACE(k);
        // A quarter into the letter with its mark.
        const qreal left = shaped.lineAt(0).cursorToX(k);
        const int x = int(origin.x() + left + (shaped.lineAt(0).cursorToX(k + 2) - left) / 4);
        QTest::mouseClick(w.editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        EXPECT_EQ(w.editor->SelStart(), line.textStart() + k);
    }
}

namespace
{

// The editor with the data its text control hands a drag and the X11 primary selection.
struct MimeProbe : EF_Special_Styled {
    using EF_Special_Styled::EF_Special_Styled;
    std::unique_ptr<QMimeData> SelectionData() const
    {
        return std::unique_ptr<QMimeData>(createMimeDataFromSelection());
    }
};

// Selects start..start+length by keys, as a user does: the caret to the start, then Shift+Right.
void selectByKeys(EF_Special_Styled *editor, int start, int length)
{
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < start; ++i)
        QTest::keyClick(editor, Qt::Key_Right);
    for (int i = 0; i < length; ++i)
        QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(editor->SelStart(), start);
    ASSERT_EQ(editor->SelLength(), length);
}

} // namespace

TEST(EF_Special_Styled, TheSelectionLeavesAsEditCopyGivesIt)
{
    // Every way the selection leaves the field carries what Edit > Copy gives: the line breaks as
    // the platform's line end, everything else as it is (Qt's own copy, through a document
    // fragment, made a line break of a line separator and a space of a no-break space).
    const QChar ls(0x2028), nbsp(0xA0);
    const QString text = "a" + QString(ls) + "b" + nbsp + kSmiley + "\r\nc\rd\ne";
    struct Case {
        int start, length;
        QString expected;
    };
    const Case cases[] = {
        {0, 5, "a" + QString(ls) + "b" + nbsp + kSmiley},
        {4, 5, kSmiley + "\nc\nd"},
        {5, 1, "\n"},
        {0, 11, "a" + QString(ls) + "b" + nbsp + kSmiley + "\nc\nd\ne"},
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    EditorWindow<MimeProbe> w;
    w.editor->Event_Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        w.editor->SetText(text);
        // The primary selection, where the platform has one (X11), of a selection made by keys.
        const bool primary = clipboard->supportsSelection();
        if (primary)
            clipboard->setText(QStringLiteral("untouched"), QClipboard::Selection);
        selectByKeys(w.editor, c.start, c.length);
        if (primary) {
            EXPECT_EQ(clipboard->text(QClipboard::Selection), c.expected);
        }

        clipboard->clear();
        ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, "EditCopy"));
        EXPECT_EQ(clipboard->text(), c.expected) << "Edit > Copy";

        // What a drag carries: that text, as plain text only; it stays the text of the selection
        // it was made of when the field changes afterwards.
        const std::unique_ptr<QMimeData> dragged = w.editor->SelectionData();
        EXPECT_EQ(dragged->formats(), QStringList({"text/plain"}));
        w.key(Qt::Key_Q);
        EXPECT_EQ(dragged->text(), c.expected) << "drag";
        EXPECT_EQ(QString::fromUtf8(dragged->data("text/plain")), c.expected) << "drag, as bytes";

        // Cut by its key, which the text control does for a selection of this size.
        w.editor->SetText(text);
        w.editor->Select(c.start, c.length);
        clipboard->clear();
        w.key(Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), c.expected) << "Cut";
        EXPECT_EQ(w.editor->TextLength(), 11 - c.length);
    }
    // With nothing selected, a drag carries nothing.
    w.editor->SetSelStart(0);
    EXPECT_EQ(w.editor->SelectionData()->text(), QString());
}

TEST(EF_Special_Styled, EditCopyGivesWhatTheDocumentHoldsWhereverTheFieldsTextCameFrom)
{
    // Edit > Copy reads the field's own text: whether that is its own or an owner's string, with
    // a CR LF pair in one piece or split between two, and while only part of it is in, the
    // clipboard gets the document's selection with each paragraph break LF.
    const QChar ls(0x2028), nbsp(0xA0), ps(QChar::ParagraphSeparator);
    const QString owner = "a" + QString(ls) + "b" + nbsp + kSmiley + "\r\nc\rd\ne" + ps + "f\r";
    struct Case {
        const char *what;
        QList<int> pieces; // empty: the text set as the field's own
    };
    const Case cases[] = {
        {"own text", {}},
        {"the pair in one piece", {int(owner.size())}},
        {"the pair split", {7, int(owner.size()) - 7}},
        {"part of it in", {7, 4}},
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    EditorWindow<EF_Special_Styled> w;
    w.editor->Event_Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pieces.isEmpty()) {
            w.editor->SetText(owner);
        } else {
            w.editor->SetOwnerText(owner);
            for (const int n : c.pieces)
                w.editor->AppendOwnerText(n);
        }
        const int length = w.editor->TextLength();
        for (const auto &[start, end] : {std::pair{0, length}, std::pair{1, length - 1}, std::pair{4, 6}}) {
            w.editor->Select(start, end - start);
            QTextCursor inDocument = w.editor->textCursor();
            const QString expected =
                inDocument.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            clipboard->clear();
            ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, "EditCopy"));
            EXPECT_EQ(clipboard->text(), expected) << start << ".." << end;
        }
    }
}

namespace
{
// The editor counting the drags its text control starts (each reads the selection's data once).
struct DragProbe : EF_Special_Styled {
    using EF_Special_Styled::EF_Special_Styled;
    mutable int dataMade = 0;

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        ++dataMade;
        return EF_Special_Styled::createMimeDataFromSelection();
    }
};
} // namespace

TEST(EF_Special_Styled, ADragThatTookTheButtonsReleaseStartsNoOtherByItself)
{
    // A drag whose first move is already outside the field (a quick flick down to another
    // window) ends inside that move and takes the button's release with it. Nothing the field
    // runs afterwards may take the button for still held: the base's scroll timer, set by that
    // move, replayed it and started the drag again and again, so every later click dropped the
    // text anew.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "a display's drag waits for the pointer; offscreen it ends at once, as after a drop";
    EditorWindow<DragProbe> w;
    w.editor->Event_Open();
    w.editor->SetText("Hello world");
    w.editor->Select(0, 5);
    QWidget *viewport = w.editor->viewport();
    QTextCursor inHello(w.editor->document());
    inHello.setPosition(2);
    const QPoint onHello = w.editor->cursorRect(inHello).center();
    const QPoint below(onHello.x(), viewport->height() + 40);
    QTest::mousePress(viewport, Qt::LeftButton, {}, onHello);
    QCursor::setPos(viewport->mapToGlobal(below));
    QTest::mouseMove(viewport, below);
    ASSERT_EQ(w.editor->dataMade, 1) << "the drag started";
    // The drag is over (the platform took the release); what timers the field still keeps run now.
    for (const QAbstractEventDispatcher::TimerInfo &timer :
         QAbstractEventDispatcher::instance()->registeredTimers(w.editor)) {
        QTimerEvent tick(timer.timerId);
        QApplication::sendEvent(w.editor, &tick);
    }
    EXPECT_EQ(w.editor->dataMade, 1) << "no drag started by itself";
    EXPECT_EQ(w.editor->Text(), "Hello world");
    EXPECT_EQ(w.editor->SelText(), "Hello");
}

namespace
{
// Selects all in the field of w by the menu and by its key, and checks the primary selection each
// time; then that a selection the program makes stays out of it.
template <class Editor> void expectSelectAllIsPrimary(EditorWindow<Editor> &w, const QString &expected)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Edit > Select All", [&w] { ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, "EditSelectAll")); }},
        {"Ctrl+A", [&w] { w.key(Qt::Key_A, Qt::ControlModifier); }},
    };
    for (const auto &[way, selectAll] : ways) {
        w.editor->Select(0, 0);
        clipboard->setText("before", QClipboard::Selection);
        selectAll();
        EXPECT_EQ(w.editor->SelLength(), w.editor->TextLength()) << way;
        EXPECT_EQ(clipboard->text(QClipboard::Selection), expected) << way;
    }
    clipboard->setText("before", QClipboard::Selection);
    w.editor->Select(0, 5);
    QApplication::processEvents();
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "before") << "a selection the program makes";
}
} // namespace

TEST(EF_Special_Styled, SelectAllByTheMenuOrItsKeyIsThePrimarySelection)
{
    // An X11 user selects all and pastes it elsewhere with the middle button, as after a selection
    // with the mouse or Shift+End: every field hands out its whole text, as Edit > Copy gives it.
    if (!QGuiApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "the platform has no primary selection (run on X11)";
    const QString text = "hello " + kSmiley + "\rworld";
    const QString expected = "hello " + kSmiley + "\nworld";
    {
        SCOPED_TRACE("a pattern field's kind");
        EditorWindow<EF_Special_Styled> w;
        w.editor->Event_Open();
        w.editor->SetText(text);
        expectSelectAllIsPrimary(w, expected);
        // With no text there is no selection to hand out.
        w.editor->SetText(QString());
        QGuiApplication::clipboard()->setText("before", QClipboard::Selection);
        ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, "EditSelectAll"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), "before");
    }
    {
        SCOPED_TRACE("the source field, laying out its own lines");
        EditorWindow<EF_OwnerTextView> w;
        w.editor->Event_Open();
        w.editor->SetLaysOutLinesLongerThan(3);
        w.editor->SetText(text);
        QApplication::processEvents();
        ASSERT_TRUE(w.editor->LaysOutOwnText());
        expectSelectAllIsPrimary(w, expected);
    }
    {
        SCOPED_TRACE("the replaced text, drawn from its owner's");
        EditorWindow<EF_OwnerTextView> w(true);
        w.editor->Event_Open();
        w.editor->SetOwnerText(text);
        w.editor->AppendOwnerText(text.size());
        QApplication::processEvents();
        ASSERT_TRUE(w.editor->IsDrawing());
        expectSelectAllIsPrimary(w, expected);
    }
}
