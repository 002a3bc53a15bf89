// The application started as main() starts it, with two document paths on its command line.
#include "app/App.h"
#include "app/M_AppState.h"
#include "app/M_Startup.h"
#include "app/StartupFixtures.h"
#include "documents/DocumentWriter.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "mainwindow/Wnd_Main.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

// What the process writes on standard error while it lives.
class StandardErrorCapture
{
public:
    // Sends file descriptor 2 into the temporary file, so output is caught whether it comes
    // through stdio, Qt or a plain write.
    StandardErrorCapture()
    {
        EXPECT_TRUE(mFile.open());
        // Whatever is still buffered belongs to the real stream; flushed later, it would land in
        // the file.
        std::fflush(stderr);
        // The duplicate keeps the real stream reachable, because dup2 lets go of what descriptor 2
        // named before.
        mSaved = ::dup(STDERR_FILENO);
        ::dup2(mFile.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    // Ends the capture: what is written after the first call goes to the real stream again and is
    // not in the result.
    QString text()
    {
        restore();
        // The writes through descriptor 2 moved the offset it shares with mFile to the end, so
        // reading has to go back to the start.
        mFile.seek(0);
        return QString::fromLocal8Bit(mFile.readAll());
    }

private:
    void restore()
    {
        // Text() restores before the destructor does; the -1 makes the second call do nothing.
        if (mSaved < 0)
            return;
        // Flushed while descriptor 2 still names the file, so buffered text counts as captured.
        std::fflush(stderr);
        ::dup2(mSaved, STDERR_FILENO);
        ::close(mSaved);
        mSaved = -1;
    }
    QTemporaryFile mFile;
    int mSaved = -1;
};

} // namespace

// A path that names no file opens no window: its message says so with the reason, as standard
// error does.
TEST(AppOpenAtStart, BothDocumentsOfTheCommandLineOpenAndNoEmptyWindow)
{
    App::SetExitHandler([](int) { ADD_FAILURE() << "the application quit"; });
    QTemporaryDir folder;
    PattwickDocument first, second;
    // The search patterns tell later which document was loaded into which window.
    first.Search = QStringLiteral("first \U0001F600");
    second.Search = QStringLiteral("second");
    DocumentWriter::Save(first, folder.filePath(QStringLiteral("first.pattwick")));
    DocumentWriter::Save(second, folder.filePath(QStringLiteral("second \U0001F600.pattwick")));
    // One path relative to the working folder, as a shell passes it.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    App &app = *App::instance();
    app.ConnectSubsystems();
    M_Startup::RegisterAppMenuHandlers(app);
    // Both the capture and the answers must be in place before Launch, which may report the
    // missing file.
    StandardErrorCapture standardError;
    AnsweredInTheBoxLoop boxes;
    M_Startup::Launch(app, {QStringLiteral("first.pattwick"), QStringLiteral("nosuch \U0001F600.pattwick"),
                            folder.filePath(QStringLiteral("second \U0001F600.pattwick"))});

    const auto windows = [] {
        // The key is the file name. A window without a document would appear under an empty name
        // and raise the count to three.
        QMap<QString, Wnd_Main *> byFile;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Wnd_Main *>(widget); window && window->isVisible())
                byFile.insert(QFileInfo(window->DocumentFolderItem()).fileName(), window);
        return byFile;
    };
    QTRY_COMPARE(windows().size(), 2);
    // Gives a surplus window time to appear before the windows are counted again below.
    drainEvents();
    // The missing path was passed relative, but the message names it in full, below the working
    // folder, and exactly once.
    EXPECT_EQ(standardError.text().count(QStringLiteral("Could not open the document \"") +
                                         folder.filePath(QStringLiteral("nosuch \U0001F600.pattwick")) +
                                         QStringLiteral("\": File does not exist.\n")),
              1);
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("Could not open the document \"") +
                                       folder.filePath(QStringLiteral("nosuch \U0001F600.pattwick")) +
                                       QStringLiteral("\".\nFile does not exist.")});
    const auto opened = windows();
    ASSERT_EQ(opened.size(), 2) << "no empty window besides them";
    ASSERT_TRUE(opened.contains(QStringLiteral("first.pattwick")));
    ASSERT_TRUE(opened.contains(QStringLiteral("second \U0001F600.pattwick")));
    EXPECT_EQ(opened.value(QStringLiteral("first.pattwick"))->fldSearch->Pattern(),
              QStringLiteral("first \U0001F600"));
    EXPECT_EQ(opened.value(QStringLiteral("second \U0001F600.pattwick"))->fldSearch->Pattern(),
              QStringLiteral("second"));
    EXPECT_TRUE(M_AppState::gAppOpened);
    for (Wnd_Main *window : opened)
        window->close();
    App::SetExitHandler({});
}
