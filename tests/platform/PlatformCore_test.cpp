/*
 * Tests small platform services: exceptions, the clock, dark mode and the dialogs. The last three
 * are steered through state shared across the program: a fake clock while its object lives, the
 * application's palette, and responders that answer in place of a dialog. Tests that change this
 * state put it back before they end, or it would leak into the next one. The folder prompt test
 * instead runs the real dialog and answers it from a timer.
 */
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/DialogSeams.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(RuntimeException, CarriesMessageNumberAndClass)
{
    try {
        // Caught through the base class, so ClassName has to report the thrown type. Message gives
        // a QString, while what() gives UTF-8, where é is the two bytes c3 a9.
        throw RegExSearchPatternException(QStringLiteral("bad \u00e9"), 7);
    } catch (const RuntimeException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("bad \u00e9"));
        EXPECT_EQ(e.ErrorNumber(), 7);
        EXPECT_EQ(e.ClassName(), QStringLiteral("RegExSearchPatternException"));
        EXPECT_STREQ(e.what(), "bad \xc3\xa9");
    }
    const OutOfBoundsException plain;
    EXPECT_TRUE(plain.Message().isEmpty());
    EXPECT_EQ(plain.ErrorNumber(), 0);
}

TEST(Clock, FakeClockDrivesTicksAndMicroseconds)
{
    {
        Clock::FakeClock clock;
        // A million microseconds is one second, or 60 ticks, so three more ticks give 63. The fake
        // clock ends with this block, and the calls after it read the real one.
        clock.SetMicroseconds(1e6);
        EXPECT_EQ(Clock::Microseconds(), 1e6);
        EXPECT_EQ(Clock::Ticks(), 60);
        clock.AdvanceTicks(3);
        EXPECT_EQ(Clock::Ticks(), 63);
    }
    // The real clock only grows.
    const double a = Clock::Microseconds();
    const double b = Clock::Microseconds();
    EXPECT_LE(a, b);
}

TEST(Clock, RealTicksKeepWithMicroseconds)
{
    // The real ticks come from a coarser clock: they never run ahead of the precise one and lag
    // it by less than a tick.
    for (int i = 0; i < 1000; ++i) {
        // The precise time is read between the two tick readings, so each bounds it from one side.
        // If precise is 120, before may be at most 120 and after must be at least 119; another
        // order of reads could break these bounds.
        const long long before = Clock::Ticks();
        const auto precise = static_cast<long long>(Clock::Microseconds() * 60.0 / 1e6);
        const long long after = Clock::Ticks();
        ASSERT_LE(before, precise) << i;
        ASSERT_LE(before, after) << i;
        ASSERT_GE(after, precise - 1) << i;
    }
}

TEST(Appearance, DarkModeFollowsThePaletteWindowColour)
{
    // The palette belongs to the whole application. The checks are EXPECT, which go on after a
    // failure, so the last line still restores it.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    EXPECT_TRUE(Appearance::isDarkMode());
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QApplication::setPalette(light);
    EXPECT_FALSE(Appearance::isDarkMode());
    QApplication::setPalette(saved);
}

TEST(DialogSeams, ResponderAnswersInsteadOfAPerson)
{
    QString seenText;
    DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
        seenText = box.text();
        return box.button(QMessageBox::Yes);
    });
    QMessageBox box(QMessageBox::Question, QStringLiteral("Pattwick"), QStringLiteral("Really?"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(DialogSeams::ExecMessageBox(box), box.button(QMessageBox::Yes));
    EXPECT_EQ(seenText, QStringLiteral("Really?"));
    // The responder refers to the local seenText, so it must be cleared before the test returns.
    DialogSeams::SetMessageBoxResponder({});

    DialogSeams::SetFileDialogResponder([](const DialogSeams::FileDialogRequest &r) {
        return r.kind == DialogSeams::FileDialogRequest::Save ? QStringLiteral("/tmp/x.pattwick") : QString();
    });
    DialogSeams::FileDialogRequest request;
    request.kind = DialogSeams::FileDialogRequest::Save;
    EXPECT_EQ(DialogSeams::ExecFileDialog(request), QStringLiteral("/tmp/x.pattwick"));
    request.kind = DialogSeams::FileDialogRequest::Open;
    EXPECT_TRUE(DialogSeams::ExecFileDialog(request).isEmpty());
    DialogSeams::SetFileDialogResponder({});

    DialogSeams::SetColorDialogResponder([](const QColor &, const QString &) { return QColor(Qt::red); });
    EXPECT_EQ(DialogSeams::ExecColorDialog(Qt::blue, nullptr, QStringLiteral("Pick")), QColor(Qt::red));
    DialogSeams::SetColorDialogResponder({});
}

// A save answer without an extension gets the requested one, as Qt's own dialog gives it; any
// other answer comes back as it was.
TEST(DialogSeams, ASaveAnswerWithoutAnExtensionGetsTheRequestedOne)
{
    const QString folder = QDir::tempPath();
    struct Case { DialogSeams::FileDialogRequest::Kind kind; QString suffix; QString answer; QString expected; };
    // An existing folder, a name that already has an extension and an empty answer stay as they
    // are. So does an answer when no suffix is requested or the dialog is not for saving.
    const Case cases[] = {
        {DialogSeams::FileDialogRequest::Save, "txt", "/x/Results", "/x/Results.txt"},
        {DialogSeams::FileDialogRequest::Save, "xlsx", "/x/Book \u00e9\U0001F600", "/x/Book \u00e9\U0001F600.xlsx"},
        {DialogSeams::FileDialogRequest::Save, "txt", "/x/Notes.md", "/x/Notes.md"},
        {DialogSeams::FileDialogRequest::Save, "txt", folder, folder},
        {DialogSeams::FileDialogRequest::Save, "txt", "", ""},
        {DialogSeams::FileDialogRequest::Save, "", "/x/Results", "/x/Results"},
        {DialogSeams::FileDialogRequest::Open, "txt", "/x/Results", "/x/Results"},
    };
    for (const Case &c : cases) {
        DialogSeams::SetFileDialogResponder([&c](const DialogSeams::FileDialogRequest &) { return c.answer; });
        DialogSeams::FileDialogRequest request;
        request.kind = c.kind;
        request.defaultSuffix = c.suffix;
        EXPECT_EQ(DialogSeams::ExecFileDialog(request), c.expected) << c.answer.toStdString();
    }
    DialogSeams::SetFileDialogResponder({});
}

// The real folder dialog: the caption is its title and the prompt the label above its folder list.
TEST(DialogSeams, TheFolderDialogShowsItsPrompt)
{
    DialogSeams::FileDialogRequest request;
    request.kind = DialogSeams::FileDialogRequest::Folder;
    request.caption = QStringLiteral("Save Samples");
    request.prompt = QStringLiteral("Choose a folder to save the Samples:");
    request.directory = QDir::homePath();
    QString title, prompt;
    bool foldersOnly = false;
    QTimer poll;
    // ExecFileDialog does not return until the dialog closes, so the timer looks in from the event
    // loop that runs meanwhile. Until the dialog is up there is no modal file dialog, and a tick
    // does nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        title = dialog->windowTitle();
        // lookInLabel is an object name inside Qt's own dialog. If the label is not found or is
        // hidden, prompt stays empty and the comparison below fails.
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"));
            label && label->isVisible())
            prompt = label->text();
        foldersOnly =
            dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
        dialog->reject();
    });
    poll.start(10);
    EXPECT_TRUE(DialogSeams::ExecFileDialog(request).isEmpty());
    EXPECT_EQ(title, request.caption);
    EXPECT_EQ(prompt, request.prompt);
    EXPECT_TRUE(foldersOnly);
}
