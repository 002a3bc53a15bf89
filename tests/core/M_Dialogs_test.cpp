/*
 * Checks the message boxes of M_Dialogs and the built-in help texts of M_HelpTags. In most box
 * tests a Responder installs itself through DialogSeams, records what each box would show as a
 * SeenBox and answers in the user's place, so nothing waits for input. Two tests go without it:
 * they queue a timer first, then open the real modal box, and the timer's callback sends the key
 * that closes it. The help text tests compare strings and need no window.
 */
#include "core/M_Dialogs.h"
#include "core/M_HelpTags.h"
#include "platform/DialogSeams.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// Copies of what a box held when the responder was asked, so a test can look at them after the box
// is gone.
struct SeenBox {
    QString title, text, explanation;
    QStringList buttons;
    QString escape;
};

// Answers every box with the button of the given caption ("" = closed without a button).
class Responder
{
public:
    explicit Responder(QString answer) : mAnswer(std::move(answer))
    {
        // The function captures this and is reached through a shared setting, so the Responder
        // must stay where it is while installed. The destructor sets an empty function, not an
        // earlier one, so Responders do not nest.
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) -> QAbstractButton * {
            SeenBox seen{box.windowTitle(), box.text(), box.informativeText(), {}, {}};
            // Stays null when no caption matches, which stands for a box closed without a button.
            QAbstractButton *answer = nullptr;
            for (QAbstractButton *button : box.buttons()) {
                seen.buttons << button->text();
                if (button->text() == mAnswer)
                    answer = button;
            }
            // May be null, in which case the recorded caption stays empty.
            if (box.escapeButton())
                seen.escape = box.escapeButton()->text();
            boxes.append(seen);
            return answer;
        });
    }
    ~Responder() { DialogSeams::SetMessageBoxResponder({}); }
    QList<SeenBox> boxes;

private:
    QString mAnswer;
};

} // namespace

TEST(M_Dialogs, ShowMessageTitlesEveryBoxAndDefaultsItsButton)
{
    struct Case {
        QString caption, explanation, expectedButton;
    };
    // An empty caption falls back to OK; a given one replaces it.
    const Case cases[] = {
        {"", "", "OK"},
        {"Got it", "The problem is: \U0001F600 missing", "Got it"},
    };
    for (const auto &c : cases) {
        Responder responder(c.expectedButton);
        M_Dialogs::ShowMessage(QStringLiteral("Message \U0001F600"), c.caption, c.explanation);
        // Must be an ASSERT: calling first() on an empty list is not allowed.
        ASSERT_EQ(responder.boxes.size(), 1);
        const SeenBox &box = responder.boxes.first();
        EXPECT_EQ(box.title, QStringLiteral("Pattwick"));
        EXPECT_EQ(box.text, QStringLiteral("Message \U0001F600"));
        EXPECT_EQ(box.explanation, c.explanation);
        // Comparing the whole list also shows that there is no second button.
        EXPECT_EQ(box.buttons, QStringList{c.expectedButton});
    }
}

TEST(M_Dialogs, AskYesNoIsTrueOnlyForTheActionButton)
{
    struct Case {
        QString action, cancel, answer;
        QStringList buttons;
        bool result;
    };
    // Empty captions become Yes and No. In buttons the action comes first and the cancel caption
    // last, which the escape check below relies on.
    const Case cases[] = {
        {"", "", "Yes", {"Yes", "No"}, true},
        {"", "", "No", {"Yes", "No"}, false},
        {"", "", "", {"Yes", "No"}, false}, // closed without a button
        {"Proceed", "Cancel", "Proceed", {"Proceed", "Cancel"}, true},
        {"Proceed", "Cancel", "Cancel", {"Proceed", "Cancel"}, false},
    };
    for (const auto &c : cases) {
        Responder responder(c.answer);
        EXPECT_EQ(M_Dialogs::AskYesNo(QStringLiteral("Really?"), c.action, c.cancel), c.result)
            << c.answer.toStdString();
        ASSERT_EQ(responder.boxes.size(), 1);
        EXPECT_EQ(responder.boxes.first().title, QStringLiteral("Pattwick"));
        EXPECT_EQ(responder.boxes.first().text, QStringLiteral("Really?"));
        EXPECT_EQ(responder.boxes.first().explanation, QString());
        // The number and the captions are checked, but not the order in which the box lists its
        // buttons.
        EXPECT_EQ(responder.boxes.first().buttons.size(), 2);
        for (const QString &button : c.buttons)
            EXPECT_TRUE(responder.boxes.first().buttons.contains(button)) << button.toStdString();
        EXPECT_EQ(responder.boxes.first().escape, c.buttons.last());
    }
}

TEST(M_Dialogs, RealKeysAnswerTheRealBox)
{
    // No responder: the real box runs its own event loop and gets real key events.
    auto pressWhenShown = [](Qt::Key key) {
        // Must be queued before the box opens, because that call blocks. The timer fires inside
        // the box's own event loop, when the box is already the active modal widget.
        QTimer::singleShot(0, [key] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, key);
        });
    };
    pressWhenShown(Qt::Key_Escape);
    EXPECT_FALSE(M_Dialogs::AskYesNo(QStringLiteral("Escape?"))) << "Escape is the cancel button";
    pressWhenShown(Qt::Key_Return);
    EXPECT_TRUE(M_Dialogs::AskYesNo(QStringLiteral("Return?"))) << "Return is the action button";
    // ShowMessage returns nothing to compare. The test passes by getting past this call, which
    // would block if Escape did not close the box.
    pressWhenShown(Qt::Key_Escape);
    M_Dialogs::ShowMessage(QStringLiteral("Escape closes it too"));
}

// A file's name or a user's text is no markup: "<b>bold<i>.pattwick" is shown as it is written.
TEST(M_Dialogs, BoxesShowTheirTextsAsWritten)
{
    const QString name = QStringLiteral("<b>bold<i>.pattwick");
    QStringList shown;
    QList<Qt::TextFormat> formats;
    // Capturing by reference works because ShowMessage returns only after the box has closed, and
    // so after this callback has filled both lists.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        for (QLabel *label : box->findChildren<QLabel *>()) {
            // Picks out the labels that carry the name, since a box may hold others, such as the
            // one for its icon.
            if (label->text().contains(QLatin1String("bold"))) {
                shown << label->text();
                formats << label->textFormat();
            }
        }
        // Comes last, once the labels have been read.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    M_Dialogs::ShowMessage(QStringLiteral("Could not open ") + name, QString(),
                           QStringLiteral("Named ") + name);
    EXPECT_EQ(shown,
              QStringList({QStringLiteral("Could not open ") + name, QStringLiteral("Named ") + name}));
    // The texts alone prove little: QLabel::text returns the source string even when it is drawn
    // as markup. The plain format is what keeps the tags visible.
    EXPECT_EQ(formats, QList<Qt::TextFormat>({Qt::PlainText, Qt::PlainText}));
}

TEST(M_HelpTags, BuiltInTextsKeepTheirLineBreaks)
{
    const QString search = M_HelpTags::kSearchField();
    EXPECT_TRUE(search.startsWith(
        QStringLiteral("Enter the search pattern here. Use the Insert menu as a reference")));
    // The doubled backslashes stand for sequences the user reads, such as \t, while \r\r is a real
    // paragraph break made of two carriage returns.
    EXPECT_TRUE(search.contains(
        QStringLiteral("control-space will enter \"\\x20\", control-tab will enter \"\\t\", "
                       "control-return will enter \"\\r\" and shift-control-return will yield "
                       "\"\\n\".\r\rYou can enter a tab by pressing shift-control-tab.")));
    EXPECT_TRUE(search.endsWith(QStringLiteral("shift-control-tab.")));

    // Here the paragraph break is two line feeds, unlike in the search and source texts.
    EXPECT_EQ(M_HelpTags::kReplaceField(),
              QStringLiteral(
                  "Enter the replacement pattern here. Use the Insert menu for most acceptable tokens.\n\n"
                  "Note that there is no standard for replacement tokens so check the documentation of "
                  "your target language."));
    // Asking for "de" yields the English text.
    EXPECT_EQ(M_HelpTags::kPrefCheckForUpdateAtStartup(QStringLiteral("de")),
              QStringLiteral("Checks for new version of this application at startup. Otherwise, you can use "
                             "\"Check For Updates\" in the Help menu."));
    const QString source = M_HelpTags::kSourceField();
    EXPECT_TRUE(
        source.startsWith(QStringLiteral("Paste text here, drop a file, or use the \"Load Source\" item")));
    EXPECT_TRUE(
        source.contains(QStringLiteral("choosing \"Detach Source\" under the File menu.\r\rYou can enter a "
                                       "tab by pressing control-tab.")));
    // Carriage returns are the only line breaks in this text.
    EXPECT_EQ(source.count(QLatin1Char('\n')), 0);

    // A carriage return, a line feed and the pair of both each give one break, four in all here.
    // The "<" must be escaped before the break tags go in, or they would be escaped as well.
    EXPECT_EQ(M_HelpTags::toolTip(QStringLiteral("a<b\r\rc\nd\r\ne")),
              QStringLiteral("<qt>a&lt;b<br><br>c<br>d<br>e</qt>"));
}
