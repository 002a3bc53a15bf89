// The settings reader over arbitrary files: it never crashes, a saved table reads back the same,
// a file that loses lines on rewrite is kept in a copy first, and the typed settings read any text.
#include "core/Pref_Pattwick.h"
#include "core/Preferences.h"
#include "platform/DialogSeams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

const QString kName = QStringLiteral("Pattwick Preferences");

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "mismatch: %s\n", what);
        std::abort();
    }
}

// A store whose table the fuzzer may compare.
class Store : public Preferences
{
public:
    Store() : Preferences(kName, QString()) {}
    QMap<QString, QString> Table()
    {
        QMutexLocker lock(&zFlag);
        return PrefTable;
    }
};

// Removed again when the fuzzer exits.
std::unique_ptr<QTemporaryDir> gHome;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(), "write");
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept in memory: the fuzzer writes a file per input.
    gHome = std::make_unique<QTemporaryDir>(QDir("/dev/shm").exists()
                                                ? QStringLiteral("/dev/shm/pattwick-fuzz-XXXXXX")
                                                : QDir::tempPath() + QStringLiteral("/pattwick-fuzz-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", gHome->path().toUtf8());
    new QApplication(*argc, *argv);
    // A box would wait for a person.
    DialogSeams::SetMessageBoxResponder([](QMessageBox &) -> QAbstractButton * { std::abort(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir(gHome->path()).filePath(kName);
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    writeFile(path, content);

    QMap<QString, QString> first;
    {
        Store store;
        check(!store.LoadFailed(), "a readable file is read");
        first = store.Table();
        store.SetChanged(true);
        store.SavePrefs();
        // Whatever was given stays somewhere: the file itself or, when the rewrite lost something
        // of it, the copy made beside it.
        if (QFile::exists(backup))
            check(readFile(backup) == content, "the copy is the original");
    }
    {
        Store again;
        check(again.Table() == first, "a saved table reads back the same");
    }

    // The typed settings over whatever the file holds.
    writeFile(path, content);
    {
        Pref_Pattwick prefs;
        const qint64 launches = prefs.LaunchCount();
        check(launches >= std::numeric_limits<qint64>::min() + 1, "launch count");
        (void)prefs.RecursionLimit();
        (void)prefs.BacktrackingLimit();
        (void)prefs.MatchTextHighlightColor1();
        (void)prefs.DefaultRegExOptionLineEndType();
        (void)prefs.DisableHelpTags();
    }
    // Plain decimal numbers read exactly.
    const QByteArray digits = content.left(18);
    bool allDigits = !digits.isEmpty();
    for (char c : digits)
        allDigits = allDigits && c >= '0' && c <= '9';
    if (allDigits) {
        qint64 expected = 0;
        std::from_chars(digits.cbegin(), digits.cend(), expected);
        check(Preferences::IntegerFromText(QString::fromLatin1(digits)) == expected, "integer text");
    }
    QFile::remove(path);
    return 0;
}
