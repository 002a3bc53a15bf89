// Several programs share one settings file and save it in a loop, as instances of the application
// do: "bench_settings_lock [programs] [seconds]" (8 and 60 unless given) prints the saves made,
// those that did not have the lock within the save's wait (their changes go with the next save),
// the values missing from the file at the end, and the times Qt warned "setNativeLocks failed": a
// lock taken without its flock, which another save may take as stale while its holder still
// writes.
#include "core/Preferences.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// Not the application's name: a settings file beside the program would be taken instead.
const QString kName = QStringLiteral("Pattwick Lock Bench");
constexpr char kChildVariable[] = "PATTWICK_BENCH_LOCK_CHILD";

QString keyOf(int program)
{
    return QStringLiteral("program%1").arg(program);
}

// One program: saves its counter until the time is up, then once more with a long wait.
int runChild(int program, int seconds)
{
    Preferences store(kName, QString());
    qint64 saves = 0, late = 0;
    const QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired()) {
        store.Set(keyOf(program), saves + 1);
        try {
            store.SavePrefs();
        } catch (const std::exception &) {
            ++late;
        }
        ++saves;
    }
    store.SetSaveLockWaitMs(60000);
    store.SavePrefs();
    std::printf("%lld %lld\n", static_cast<long long>(saves), static_cast<long long>(late));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int programs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 8;
    const int seconds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 60;
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(qEnvironmentVariableIntValue(kChildVariable), seconds);

    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int p = 0; p < programs; ++p) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QString::number(p));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        child->setProcessEnvironment(environment);
        child->start(QCoreApplication::applicationFilePath(),
                     {QString::number(programs), QString::number(seconds)});
        children.push_back(std::move(child));
    }
    qint64 saves = 0, late = 0, warnings = 0;
    std::vector<qint64> last(size_t(programs), 0);
    bool ok = true;
    for (int p = 0; p < programs; ++p) {
        QProcess &child = *children[size_t(p)];
        ok &= child.waitForFinished(seconds * 1000 + 120000) && child.exitCode() == 0;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() == 2) {
            last[size_t(p)] = figures[0].toLongLong();
            saves += figures[0].toLongLong();
            late += figures[1].toLongLong();
        } else {
            ok = false;
        }
        warnings += child.readAllStandardError().count("setNativeLocks failed");
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    Preferences after(kName, QString());
    int missing = 0;
    for (int p = 0; p < programs; ++p)
        missing += after.Get(keyOf(p)) != QString::number(last[size_t(p)]);
    std::printf("%d programs, %d s: %lld saves, %lld without the lock in time, %d values missing, "
                "%lld \"setNativeLocks failed\" warnings\n",
                programs, seconds, static_cast<long long>(saves), static_cast<long long>(late), missing,
                static_cast<long long>(warnings));
    return ok ? 0 : 1;
}
