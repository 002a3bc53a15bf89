#include "editors/EF_Searchable.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/Wnd_Main.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// The rule as the field reads a text, a character at a time.
bool readsAsHeld(QStringView held, QStringView text)
{
    qsizetype i = 0;
    for (const QChar ch : held) {
        if (i == text.size())
            return false;
        const bool heldBreak = EF_Special_Styled::IsLineBreak(ch);
        if (heldBreak != EF_Special_Styled::IsLineBreak(text[i]) || (!heldBreak && ch != text[i]))
            return false;
        if (heldBreak && text[i] == QLatin1Char('\r') && i + 1 < text.size() &&
            text[i + 1] == QLatin1Char('\n'))
            ++i;
        ++i;
    }
    return i == text.size();
}

// Every text of up to length characters of the alphabet.
QStringList allTexts(const QString &alphabet, int length)
{
    QStringList texts = {QString()};
    QStringList last = texts;
    for (int n = 0; n < length; ++n) {
        QStringList longer;
        for (const QString &t : std::as_const(last))
            for (const QChar ch : alphabet)
                longer << t + ch;
        texts += longer;
        last = longer;
    }
    return texts;
}

class WndMainLargePasteTest : public MainWindowFixture<Wnd_Main>
{
protected:
    Wnd_Main *open()
    {
        Wnd_Main *w = openActive();
        w->fldSource->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->fldSource->hasFocus(); }));
        return w;
    }
    static bool filled(Wnd_Main *w)
    {
        return QTest::qWaitFor([w] { return !w->SourceIsLoading(); }, 30000);
    }
};

} // namespace

TEST_F(WndMainLargePasteTest, ATextHoldsAsReadWhenEveryCharacterReadsAlike)
{
    struct Case {
        QString held, text;
        bool holds;
    };
    const QChar ps = QChar::ParagraphSeparator, ls(0x2028);
    const Case cases[] = {
        {"", "", true},
        {"a\rb", "a\r\nb", true},                   // a CR LF pair is one break
        {"a\nb" + kSmiley, "a\rb" + kSmiley, true}, // a break reads as any break
        {"a" + QString(ps) + "b", "a\nb", true},
        {"x\n", "x\r", true},
        {"a\r\nb", "a\r\nb", false}, // two breaks held, one read
        {"a\rb", "a\n\nb", false},
        {"a" + QString(ls) + "b", "a\nb", false}, // a line separator is no break
        {"ab", "a\rb", false},
        {"a", "a\r", false},
        {"a\r", "a", false},
        {"ab", "a", false},
        {"a", "ab", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Wnd_Main::HoldsAsRead(c.held, c.text), c.holds)
            << c.held.toStdString() << " / " << c.text.toStdString();

    // Every pair of short texts, also behind a long same start and inside a long text, so that the
    // difference falls into blocks compared at once and at their edges.
    const QStringList held = allTexts(QStringLiteral("a\r\n") + ps, 3);
    const QStringList texts = allTexts(QStringLiteral("ab\r\n") + ps, 4);
    const QString start(63, QLatin1Char('x'));
    const QString end = QString("y\r\n").repeated(40);
    int mismatches = 0;
    for (const QString &h : held) {
        for (const QString &t : texts) {
            const bool holds = readsAsHeld(h, t);
            mismatches += Wnd_Main::HoldsAsRead(h, t) != holds;
            mismatches += Wnd_Main::HoldsAsRead(start + h, start + t) != holds;
            mismatches += Wnd_Main::HoldsAsRead(start + h + "y\ry\r", start + t + end.left(6)) != holds;
        }
    }
    EXPECT_EQ(mismatches, 0);

    // A text spliced from held (or from held read out, every break a CR) reads as the same text
    // made whole.
    mismatches = 0;
    for (const QString &h : held) {
        for (const QString &t : allTexts(QStringLiteral("a\r\n"), 2)) {
            for (qsizetype from = 0; from <= h.size(); ++from) {
                for (qsizetype to = from; to <= h.size(); ++to) {
                    for (const QString &hh : {h, start + h}) {
                        const qsizetype f = from + hh.size() - h.size(), e = to + hh.size() - h.size();
                        QString out = hh;
                        for (QChar &ch : out)
                            ch = EF_Special_Styled::IsLineBreak(ch) ? QLatin1Char('\r') : ch;
                        for (const QString &old : {hh, out}) {
                            SplicedText spliced(old, f, e, t);
                            mismatches += Wnd_Main::HoldsAsRead(hh, spliced) !=
                                          Wnd_Main::HoldsAsRead(hh, old.left(f) + t + old.mid(e));
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);

    // Megabytes read alike with their breaks written apart; one character off near the end.
    QString large;
    while (large.size() < 2 * Wnd_Main::kSlicedSourceLength)
        large += "line " + QString::number(large.size()) + kSmiley + "\n";
    const QString asRead = QString(large).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_TRUE(Wnd_Main::HoldsAsRead(large, asRead));
    EXPECT_TRUE(Wnd_Main::HoldsAsRead(large, QString(large).replace(QLatin1Char('\n'), QChar(ps))));
    QString off = asRead;
    off[off.size() - 10] = QLatin1Char('#');
    EXPECT_FALSE(Wnd_Main::HoldsAsRead(large, off));
    EXPECT_FALSE(Wnd_Main::HoldsAsRead(large, large + large));
}

TEST_F(WndMainLargePasteTest, ALargePasteMarksTheDocumentChangedAndItsUndoWhenTheTextReadsOtherwise)
{
    // Pastes of at least the size that goes in in slices. A paste marks the document changed, as
    // the field's every edit does, also one that gives the text as it read; its Undo marks it
    // changed exactly when the text it gives back reads otherwise than the paste's.
    QString lines;
    while (lines.size() < Wnd_Main::kSlicedSourceLength + 1000)
        lines += "line " + QString::number(lines.size()) + kSmiley + "\r";
    const QString asCopied = QString(lines).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    struct Case {
        const char *what;
        QString source;
        int start, length; // -1: to the end
        QString pasted;
        bool changed;  // whether the text reads otherwise after the paste
        QString after; // as the field reads it
    };
    const Case cases[] = {
        {"the whole text over itself", lines, 0, -1, asCopied, false, lines},
        {"at the end", "start\r", -1, 0, asCopied, true, "start\r" + lines},
        // The LF the paste starts with makes one break with the CR before it.
        {"after a CR, with an LF first", "start\r" + lines, 6, -1, "\n" + asCopied, false, "start\r" + lines},
        {"over the text, one letter off", lines, 0, -1, "x" + asCopied.mid(1), true, "x" + lines.mid(1)},
    };
    Wnd_Main *w = open();
    EF_Searchable *field = w->fldSource;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w->PutSourceText(c.source);
        ASSERT_TRUE(filled(w));
        field->ResetUndoHistory();
        const int start = c.start < 0 ? field->TextLength() : c.start;
        field->Select(start, c.length < 0 ? field->TextLength() - start : c.length);
        drainEvents(); // what the text going in raises
        w->SetIsDirty(false);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(filled(w));
        drainEvents();
        EXPECT_TRUE(field->Text() == c.after);
        EXPECT_TRUE(w->IsDirty());

        w->SetIsDirty(false);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(filled(w));
        drainEvents();
        EXPECT_TRUE(field->Text() == c.source);
        EXPECT_EQ(w->IsDirty(), c.changed) << "Undo";
    }
}

TEST_F(WndMainLargePasteTest, ALargePasteGivesTheTextCaretAndUndoOfTheWholeTextPutInAgain)
{
    // As the field reads a text put in whole: every break a CR, a CR LF pair one.
    const auto asRead = [](QString text) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        for (QChar &ch : text)
            ch = EF_Special_Styled::IsLineBreak(ch) ? QLatin1Char('\r') : ch;
        return text;
    };
    QString lines;
    while (lines.size() < Wnd_Main::kSlicedSourceLength / 2)
        lines += "line " + QString::number(lines.size()) + kSmiley + "\r";
    QString pasted;
    while (pasted.size() < Wnd_Main::kSlicedSourceLength + 100)
        pasted += "pasted " + QString::number(pasted.size()) + kSmiley + "\n";
    const QString longLine(40000, QLatin1Char('w'));
    struct Case {
        const char *what;
        QString source;
        int start, length; // -1: at / to the end
        QString pasted;
        bool keepsDocument; // the text before the end stays in the document
    };
    const Case cases[] = {
        {"at the end, after a line", lines + "last", -1, 0, pasted, true},
        {"at the end, after a break", lines, -1, 0, pasted, true},
        {"at the end, CR LF line ends", lines + "last", -1, 0, QString(pasted).replace("\n", "\r\n"), true},
        {"at the end, CR line ends", lines, -1, 0, QString(pasted).replace("\n", "\r"), true},
        {"at the end, an LF first after a CR", lines, -1, 0, "\n" + pasted, false},
        {"at the end of a long line", lines + longLine, -1, 0, pasted, false},
        {"at the end, making the last line long", lines + "x", -1, 0, longLine + pasted, false},
        {"at the end, a line the field lays out itself", lines, -1, 0,
         "x\n" + QString(70000, QLatin1Char('h')) + "\n" + pasted, true},
        {"at the start", lines, 0, 0, pasted, false},
        {"in the middle", lines, 1000, 0, pasted, false},
        {"over a selection at the end", lines + "last", 10, -1, pasted, false},
    };
    Wnd_Main *w = open();
    EF_Searchable *field = w->fldSource;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w->PutSourceText(c.source);
        ASSERT_TRUE(filled(w));
        field->ResetUndoHistory();
        const QString before = field->Text();
        const int start = c.start < 0 ? field->TextLength() : c.start;
        const int length = c.length < 0 ? field->TextLength() - start : c.length;
        field->Select(start, length);
        const qsizetype from16 = field->Positions().ToUtf16(start);
        const qsizetype to16 = field->Positions().ToUtf16(start + length);
        drainEvents();
        field->document()->firstBlock().setUserState(7);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(filled(w));
        drainEvents();
        const QString expected = asRead(before.left(from16) + c.pasted + before.mid(to16));
        EXPECT_TRUE(field->Text() == expected);
        EXPECT_EQ(field->document()->characterCount() - 1, expected.size());
        EXPECT_EQ(field->document()->blockCount(), expected.count(QLatin1Char('\r')) + 1);
        EXPECT_EQ(field->document()->firstBlock().userState() == 7, c.keepsDocument);
        // After the pasted text's units, its line ends made one each.
        const int caret = PositionMap::CodePointLength(expected.left(from16 + asRead(c.pasted).size()));
        EXPECT_EQ(field->SelStart(), caret);
        EXPECT_EQ(field->SelLength(), 0);
        EXPECT_TRUE(field->viewport()->rect().contains(field->cursorRect().center())) << "the caret in view";
        if (c.keepsDocument) {
            EXPECT_EQ(field->TextView().data(), field->Text().constData()) << "read without a copy";
        }

        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(filled(w));
        drainEvents();
        EXPECT_TRUE(field->Text() == before) << "Undo";
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(filled(w));
        drainEvents();
        EXPECT_TRUE(field->Text() == expected) << "Redo";
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(filled(w));
        drainEvents();
        EXPECT_TRUE(field->Text() == before) << "one step";
    }
}
