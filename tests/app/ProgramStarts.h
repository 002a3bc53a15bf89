#pragma once

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

// The real program, started as processes of their own beside a test program (same home, runtime
// folder and platform unless the environment says otherwise).
namespace ProgramStarts
{

// Starting a program on a loaded machine may take long; the waits end as soon as it has ended.
constexpr int kProcessWait = 120000;

// The program (found beside the test program), started in the folder with the arguments.
inline void start(QProcess &process, const QString &folder, const QStringList &arguments,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    process.setProcessEnvironment(environment);
    process.setProgram(QCoreApplication::applicationDirPath() + "/pattwick");
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.start();
    ASSERT_TRUE(process.waitForStarted(kProcessWait)) << process.errorString().toStdString();
}

// Ended, with the event loop running meanwhile (this program may be the one it talks to).
inline void waitForEnd(QProcess &process)
{
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, kProcessWait);
}

// Until the process has said the text on its standard error (kept in said).
inline bool saysOnStandardError(QProcess &process, QByteArray &said, const QByteArray &text)
{
    return QTest::qWaitFor([&] { return (said += process.readAllStandardError()).contains(text); },
                           kProcessWait);
}

// Killed when the guard goes, however the test ended.
[[nodiscard]] inline auto killedAtTheEnd(QProcess &process)
{
    return qScopeGuard([&process] {
        process.kill();
        process.waitForFinished(kProcessWait);
    });
}

} // namespace ProgramStarts
