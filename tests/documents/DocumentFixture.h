#pragma once

#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "documents/M_Documents.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MainMenuBar.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/OffThread.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

// While it lives, a file read off the GUI thread waits before it is read until released (or
// asked to stop; at most 30 s).
struct HeldUntilReleased {
    std::atomic<bool> released = false;
    HeldUntilReleased()
    {
        OffThread::SetBeforeWorkForTests([this] {
            const QDeadlineTimer deadline(30000);
            while (!released && !QThread::currentThread()->isInterruptionRequested() &&
                   !deadline.hasExpired())
                QThread::msleep(1);
        });
    }
    ~HeldUntilReleased() { OffThread::SetBeforeWorkForTests({}); }
    HeldUntilReleased(const HeldUntilReleased &) = delete;
    HeldUntilReleased &operator=(const HeldUntilReleased &) = delete;
};

// Document windows as the application makes them, message boxes and file dialogs answered and
// recorded, and a folder for the files of one test.
class DocumentFixture : public ::testing::Test
{
protected:
    struct Box {
        QString text, explanation, title;
        QMessageBox::Icon icon;
        QStringList buttons;
    };
    struct Dialog {
        DialogSeams::FileDialogRequest::Kind kind;
        QString caption, directory, filter, defaultSuffix;
    };

    static void SetUpTestSuite()
    {
        MainMenuBar::Instance();
        sPrefs = new Pref_Pattwick;
        Pref_Pattwick::SetCurrent(sPrefs);
        MenuDispatch::SetAppLevel(qApp);
    }
    static void TearDownTestSuite()
    {
        M_AppState::ResetForTests();
        delete sPrefs;
    }

    DocumentFixture()
    {
        M_Documents::Init([] { return Wnd_Main::NewDocumentWindow(); });
        answerBoxesWith(QStringLiteral("OK"));
        DialogSeams::SetFileDialogResponder([this](const DialogSeams::FileDialogRequest &request) {
            dialogs.append(
                {request.kind, request.caption, request.directory, request.filter, request.defaultSuffix});
            return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        });
    }
    ~DocumentFixture() override
    {
        DialogSeams::SetMessageBoxResponder({});
        DialogSeams::SetFileDialogResponder({});
        M_Documents::SetOpenRequestHandler({});
        closeAllWindows();
    }

    static void closeAllWindows()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<Wnd_Main *>(widget)) {
                window->SetJustOpened(false);
                window->SetIsDirty(false);
                window->close();
            }
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // The open document windows, front to back.
    static QList<Wnd_Main *> mainWindows()
    {
        QList<Wnd_Main *> list;
        for (QWidget *widget : WindowRegistry::Windows()) {
            if (auto *window = qobject_cast<Wnd_Main *>(widget); window && window->isVisible())
                list.append(window);
        }
        return list;
    }

    // Answers every message box with the button of that caption (the first button when none has
    // it) and records the box.
    void answerBoxesWith(const QString &caption)
    {
        DialogSeams::SetMessageBoxResponder([this, caption](QMessageBox &box) -> QAbstractButton * {
            Box seen{box.text(), box.informativeText(), box.windowTitle(), box.icon(), {}};
            for (QAbstractButton *b : box.buttons())
                seen.buttons.append(b->text());
            boxes.append(seen);
            for (QAbstractButton *b : box.buttons()) {
                if (b->text() == caption)
                    return b;
            }
            return box.buttons().value(0);
        });
    }

    QString path(const QString &name) const { return mDir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    }
    static QByteArray readFile(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static Wnd_Main *newWindow()
    {
        Wnd_Main *window = Wnd_Main::NewDocumentWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // Until the source's text is all in; a fill that goes on is waited for however slowly it
    // goes, one that has stopped fails.
    static bool filled(Wnd_Main *w)
    {
        return waitWhileMoving([w] { return !w->SourceIsLoading(); },
                               [w] { return w->fldSource->TextLength(); });
    }

    // While it lives, a file read off the GUI thread waits until it is asked to stop (at most
    // 30 s) before it is read.
    struct HeldReading {
        std::atomic<bool> stopAsked = false;
        HeldReading()
        {
            OffThread::SetBeforeWorkForTests([this] {
                const QDeadlineTimer deadline(30000);
                while (!QThread::currentThread()->isInterruptionRequested() && !deadline.hasExpired())
                    QThread::msleep(1);
                stopAsked = QThread::currentThread()->isInterruptionRequested();
            });
        }
        ~HeldReading() { OffThread::SetBeforeWorkForTests({}); }
    };

    static Pref_Pattwick *sPrefs;
    QList<Box> boxes;
    QList<Dialog> dialogs;
    QStringList chosenFiles; // what the next file dialogs return ("" cancels)
    QTemporaryDir mDir;
};

inline Pref_Pattwick *DocumentFixture::sPrefs = nullptr;
