#include "core/Preferences.h"

#include "core/AtomicFileWriter.h"
#include "core/M_Dialogs.h"
#include "core/M_Encoding.h"
#include "core/M_Escaping.h"
#include "core/M_Scrambler.h"
#include "core/M_TextUtils.h"
#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutexLocker>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

const QString kAccessWarning = QStringLiteral("Warning: Couldn't access preferences file.");

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isHexKey(const QString &key)
{
    return key.endsWith(QLatin1Char('#'));
}

bool isHexText(const QString &text)
{
    return text.size() % 2 == 0 && (text.isEmpty() || M_TextUtils::IsHexDigits(text));
}

// What the system said about the last failure: the device's own text, or errno's when Qt has
// none to give.
QString reasonOf(const QFileDevice &file)
{
    const int code = errno;
    const QString said = file.errorString();
    if (!said.isEmpty() && said != QLatin1String("Unknown error"))
        return said;
    return code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : QStringLiteral("the reason is not known");
}

// The whole file, read in pieces so that one that grew after a size check stops at the bound;
// nullopt with the reason when it cannot be read.
std::optional<QByteArray> readSettingsFile(const QString &path, QString &reason)
{
    // Opening a pipe for reading would wait for a writer.
    const QFileInfo info(path);
    if (!info.isFile()) {
        reason = info.isDir() ? QString::fromLocal8Bit(std::strerror(EISDIR))
                              : QStringLiteral("it is not a regular file");
        return std::nullopt;
    }
    QFile file(path);
    QByteArray content;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        char buffer[64 * 1024];
        qint64 got = 0;
        while (content.size() <= Preferences::kMaxFileSize && (got = file.read(buffer, sizeof buffer)) > 0)
            content.append(buffer, qsizetype(got));
        read = got >= 0 && content.size() <= Preferences::kMaxFileSize;
    }
    if (!read) {
        reason = reasonOf(file);
        return std::nullopt;
    }
    return content;
}

// A free name beside the file for a copy of it: "<file>.bak", then "<file>.bak.2" and so on.
QString asidePath(const QString &path)
{
    QString candidate = path + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = path + QStringLiteral(".bak.%1").arg(n);
    return candidate;
}

// Creates the folder and its parents; throws with the system's reason.
void makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder)
        makeFolder(parent);
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
        throw IOException(QStringLiteral("Could not create the folder %1: %2")
                              .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(folder)),
                                   QString::fromLocal8Bit(std::strerror(errno))));
    if (!QFileInfo(folder).isDir())
        throw IOException(QStringLiteral("Could not create the folder %1: %2")
                              .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(folder)),
                                   QString::fromLocal8Bit(std::strerror(ENOTDIR))));
}

// What stands in the lock's place when it is not a lock file: "" for a regular file or nothing
// at all. A symbolic link is judged by what it leads to; one that leads nowhere is "a link".
QString notALock(const QByteArray &lockPath)
{
    struct stat info {};
    if (::lstat(lockPath.constData(), &info) != 0)
        return QString();
    if (S_ISLNK(info.st_mode) && ::stat(lockPath.constData(), &info) != 0)
        return QStringLiteral("a link");
    if (S_ISREG(info.st_mode))
        return QString();
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

// Lock files younger than this are never probed: a holder makes its file and only then takes its
// flock, and a probe in between would take the flock from under it (its Qt then holds the lock
// without one, which the stale rules could later take from it while it still writes).
constexpr qint64 kLockGraceMs = 200;

bool youngerThanGrace(const struct stat &info)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ageMs = qint64(now.tv_sec - info.st_mtim.tv_sec) * 1000 +
                         (qint64(now.tv_nsec) - info.st_mtim.tv_nsec) / 1000000;
    // A time in the future (a clock set back) is judged by its distance as well.
    return std::abs(ageMs) <= kLockGraceMs;
}

// True when the regular file that lstat saw (seen) is still in its place, past the grace, and no
// process holds it: a holder of ours, or util-linux's flock, keeps an flock on it while it lives.
// Opened without waiting (a pipe put there meanwhile would wait for a writer), judged again on
// what was opened (a holder may have made a new file meanwhile), and probed only where flock
// works.
bool unheld(const QByteArray &lockPath, const struct stat &seen)
{
    if (youngerThanGrace(seen))
        return false;
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {
    };
    const bool free = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_ino == seen.st_ino &&
                      info.st_dev == seen.st_dev && !youngerThanGrace(info) &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Clears what stands in the lock's place that no process holds and QLockFile would not take
// before its stale age: a link that leads nowhere, or a lock file without its holder's line (left
// by flock, or by a holder that ended before it wrote it) that no one holds and that is past the
// grace. As QLockFile does, the removal happens under its ".rmlock", so that two instances never
// remove each other's new lock. True when something was removed.
bool clearUnheldLock(const QString &lockPath)
{
    const QByteArray path = QFile::encodeName(lockPath);
    const auto removable = [&path] {
        struct stat link {
        };
        if (::lstat(path.constData(), &link) != 0)
            return false;
        if (S_ISLNK(link.st_mode))
            return notALock(path) == QLatin1String("a link");
        if (!S_ISREG(link.st_mode) || !unheld(path, link))
            return false;
        qint64 pid = 0;
        QString host, application;
        QLockFile reader(QFile::decodeName(path));
        // QLockFile judges a lock that names its holder.
        return link.st_size == 0 || !reader.getLockInfo(&pid, &host, &application);
    };
    if (!removable())
        return false;
    QLockFile removing(lockPath + QStringLiteral(".rmlock"));
    if (!removing.tryLock(0))
        return false;
    return removable() && ::unlink(path.constData()) == 0;
}

// Takes the lock through which the saves of several instances take turns, polled at short
// intervals, not with QLockFile's growing waits. A lock left by an ended process is taken at once;
// one a live process holds never is (Qt keeps an flock on it while its holder lives, however old it
// is). Where no lock can be made (a folder that is not writable) the save goes on and the write
// itself says what failed. A lock still held after the wait, or something other than a lock file in
// its place (a folder, a pipe, a socket, a device), fails the save: it holds the program no
// longer, and the changes wait for the next save.
void takeSaveLock(QLockFile &lock, const QString &settingsPath, int waitMs)
{
    const QString lockPath = lock.fileName();
    const auto fail = [&settingsPath](const QString &reason) {
        throw IOException(QStringLiteral("Could not save the settings file %1: %2")
                              .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(settingsPath)), reason));
    };
    lock.setStaleLockTime(Preferences::kSaveLockStaleMs);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Qt would wait on a folder as on a lock that is held, and would open a pipe, a socket
        // or a device to read its holder, waiting there for ever.
        const QString standing = notALock(QFile::encodeName(lockPath));
        if (!standing.isEmpty() && standing != QLatin1String("a link"))
            fail(QStringLiteral("its lock file %1 is %2")
                     .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(lockPath)), standing));
        if (lock.tryLock(0))
            return;
        if (lock.error() != QLockFile::LockFailedError)
            return;
        if (clearUnheldLock(lockPath))
            continue;
        if (waited.hasExpired(waitMs)) {
            qint64 pid = 0;
            QString host, application;
            const QString holder = lock.getLockInfo(&pid, &host, &application) && pid > 0
                                       ? QStringLiteral("process %1").arg(pid)
                                       : QStringLiteral("another program");
            fail(QStringLiteral("its lock file %1 is held by %2, which did not release it within %3 ms")
                     .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(lockPath)), holder)
                     .arg(waitMs));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

// ---- PrefNotifier ----

Preferences::PrefNotifier::PrefNotifier(const void *identity, Callback callback)
    : mIdentity(identity), mCallback(std::move(callback))
{
}

Preferences::PrefNotifier::PrefNotifier(QObject *owner, Callback callback)
    : mIdentity(owner), mGuard(owner), mGuarded(true), mCallback(std::move(callback))
{
}

bool Preferences::PrefNotifier::IsEmpty() const
{
    return !mCallback || (mGuarded && mGuard.isNull());
}

bool Preferences::PrefNotifier::operator==(const PrefNotifier &other) const
{
    return mIdentity == other.mIdentity && mMethod == other.mMethod;
}

void Preferences::PrefNotifier::operator()(Preferences &store, const QString &key, const QString &newValue,
                                           const QString &oldValue) const
{
    if (!IsEmpty())
        mCallback(store, key, newValue, oldValue);
}

// ---- construction ----

Preferences::Preferences(const QString &fileName, const QString &applicationName)
    : Preferences(fileName, applicationName, DeferLoad{})
{
    pOpen();
}

Preferences::Preferences(const QString &fileName, const QString &, DeferLoad) : PrefFileName(fileName)
{
    pChooseFolder();
}

void Preferences::pChooseFolder()
{
    // A portable install keeps its settings beside the program. Without an application object
    // there is no such folder, and a bare name must never resolve against the working directory.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!appDir.isEmpty() && !PrefFileName.isEmpty()) {
        const QFileInfo beside(QDir(appDir).filePath(PrefFileName));
        if (beside.isFile()) {
            PrefParentFolder = beside.absolutePath();
            PrefFileName = beside.fileName();
            return;
        }
    }
    PrefParentFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void Preferences::pOpen()
{
    if (PrefParentFolder.isEmpty() || PrefFileName.isEmpty()) {
        PrefParentFolder.clear();
        M_Dialogs::showWarning(kAccessWarning);
        return;
    }
    SetDefaultPreferences();
    {
        // The defaults are no change: a value another instance saved wins over them.
        QMutexLocker lock(&zFlag);
        mChangedKeys.clear();
    }
    if (!QFileInfo::exists(PrefFile()))
        return;
    try {
        LoadPrefs();
    } catch (const RuntimeException &error) {
        // Said once, here; the store goes on with its defaults.
        M_Dialogs::showWarning(error.Message());
    }
}

Preferences::~Preferences() = default;

// ---- the file ----

QString Preferences::PrefFile() const
{
    if (PrefParentFolder.isEmpty())
        return QString();
    return QDir(PrefParentFolder).filePath(PrefFileName);
}

void Preferences::SetPrefFile(const QString &file)
{
    QMutexLocker lock(&zFlag);
    mLoadFailed = false;
    // Nothing is known of the new file: every value here counts as this store's own.
    mSaved.clear();
    mChangedKeys = QSet<QString>(PrefTable.keyBegin(), PrefTable.keyEnd());
    if (file.isEmpty()) {
        PrefFileName.clear();
        PrefParentFolder.clear();
        return;
    }
    const QFileInfo info(file);
    PrefFileName = info.fileName();
    PrefParentFolder = info.absolutePath();
}

void Preferences::LoadPrefs()
{
    {
        QMutexLocker lock(&zFlag);
        const QString path = PrefFile();
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;

        const QFileInfo info(path);
        if (info.isFile() && info.size() > kMaxFileSize) {
            // Nobody's settings are this large; reading it would only cost time and memory.
            const QString aside = asidePath(path);
            if (!QFile::rename(path, aside)) {
                mLoadFailed = true;
                throw IOException(QStringLiteral("The settings file %1 is too large to be read (%2 bytes) and "
                                                 "could not be moved aside. Pattwick runs on its default settings "
                                                 "and leaves the file as it is.")
                                      .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(path)))
                                      .arg(info.size()));
            }
            mLoadFailed = false;
            throw IOException(QStringLiteral("The settings file %1 is too large to be read (%2 bytes). It was "
                                             "moved aside to %3; Pattwick starts with its default settings.")
                                  .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(path)))
                                  .arg(info.size())
                                  .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(aside))));
        }

        QString reason;
        const std::optional<QByteArray> content = readSettingsFile(path, reason);
        if (!content) {
            // Writing over a file that could not be read would lose whatever it holds.
            mLoadFailed = true;
            throw IOException(
                QStringLiteral("Pattwick could not read its settings file %1: %2. It runs on its "
                               "default settings and leaves the file as it is.")
                    .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(path)), reason));
        }
        mLoadFailed = false;
        bool lossy = false;
        mSaved.clear();
        for (auto &[key, value] : pParse(*content, lossy)) {
            if (LoadPreference(key, value))
                continue;
            PrefTable.insert(key, value);
            mSaved.insert(key, value);
            mChangedKeys.remove(key);
        }
    }
    LoadComplete();
}

std::vector<std::pair<QString, QString>> Preferences::pParse(const QByteArray &content, bool &lossy)
{
    // An outside editor may start the file with a byte-order mark, and one that reads a mark and
    // writes another leaves two; none of them is part of the first key. (A first key that begins
    // with U+FEFF itself is written after an empty line.)
    const QByteArrayView mark("\xEF\xBB\xBF");
    qsizetype from = 0;
    while (QByteArrayView(content).sliced(from).startsWith(mark))
        from += mark.size();
    const QByteArray bytes = content.sliced(from);
    const QString text = Utf8::decode(bytes);
    // Bytes that are not UTF-8 would come back as U+FFFD.
    lossy = text.toUtf8() != bytes;
    std::vector<std::pair<QString, QString>> entries;
    qsizetype start = 0;
    const qsizetype length = text.size();
    while (start < length) {
        // Lines end with LF, CR LF or a lone CR.
        qsizetype end = start;
        while (end < length && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(start, end - start);
        start = end;
        if (start < length && text[start] == QLatin1Char('\r'))
            ++start;
        if (start < length && text[start] == QLatin1Char('\n'))
            ++start;

        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            lossy = lossy || !line.isEmpty();
            continue;
        }
        const QString key = line.left(eq);
        QString value = line.mid(eq + 1);
        if (isHexKey(key)) {
            lossy = lossy || !isHexText(value);
            value = HexDecode(value);
        }
        entries.emplace_back(key, value);
    }
    return entries;
}

void Preferences::pBackUp(const QString &path)
{
    const QString aside = asidePath(path);
    QFile original(path);
    if (!original.copy(aside))
        throw IOException(QStringLiteral("Could not keep a copy of the settings file %1 before rewriting it: %2")
                              .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(path)), reasonOf(original)));
}

QMap<QString, QString> Preferences::pMergeWithFile(const QString &path, bool &lossy)
{
    // The file as it is now: another instance may have saved since this one read it. Where
    // there is none, there is nothing to keep: the whole table is written.
    lossy = false;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return PrefTable;
    const QFileInfo info(path);
    QString reason;
    const std::optional<QByteArray> content =
        info.isFile() && info.size() > kMaxFileSize ? std::nullopt : readSettingsFile(path, reason);
    if (!content)
        throw IOException(QStringLiteral("Pattwick could not read its settings file %1 to save over it: %2")
                              .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(path)),
                                   reason.isEmpty() ? QStringLiteral("it is too large") : reason));
    QMap<QString, QString> merged;
    for (const auto &[key, value] : pParse(*content, lossy))
        merged.insert(key, value);
    // Over it only what this store changed; the rest stays as the file has it. A value the file
    // never held (a default, a key this version adds) is written as well, unless the file held
    // it when this store last saw it: then another instance removed it.
    for (auto it = PrefTable.cbegin(); it != PrefTable.cend(); ++it) {
        const auto there = merged.find(it.key());
        if (mChangedKeys.contains(it.key())) {
            if (there == merged.end()) {
                merged.insert(it.key(), it.value());
            } else {
                const auto saved = mSaved.constFind(it.key());
                there.value() = MergePreference(
                    it.key(), it.value(),
                    saved == mSaved.cend() ? std::nullopt : std::optional(saved.value()), there.value());
            }
        } else if (there == merged.end() && !mSaved.contains(it.key())) {
            merged.insert(it.key(), it.value());
        }
    }
    for (const QString &key : std::as_const(mChangedKeys))
        if (!PrefTable.contains(key))
            merged.remove(key);
    return merged;
}

void Preferences::SavePrefs()
{
    QMutexLocker lock(&zFlag);
    if (SavePreferences())
        return;

    const QString path = PrefFile();
    if (path.isEmpty()) {
        if (!PrefTable.isEmpty())
            throw NilObjectException(kAccessWarning);
        mChanged = false;
        return;
    }
    // Another instance may save at the same moment: the file is read, merged and written by one
    // instance at a time, or one of the two would write over the other's change.
    if (!PrefTable.isEmpty())
        makeFolder(PrefParentFolder);
    QLockFile fileLock(path + QStringLiteral(".lock"));
    if (QFileInfo(PrefParentFolder).isDir())
        takeSaveLock(fileLock, path, mSaveLockWaitMs);
    bool lossy = false;
    const QMap<QString, QString> merged = pMergeWithFile(path, lossy);
    // Rewriting drops what did not parse; the user's original is kept beside it first.
    if (lossy)
        pBackUp(path);
    if (merged.isEmpty()) {
        // An empty table is no file at all.
        if (QFileInfo::exists(path)) {
            QFile file(path);
            if (!file.remove())
                throw IOException(QStringLiteral("Could not remove the settings file %1: %2")
                                      .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(path)), reasonOf(file)));
        }
    } else {
        makeFolder(PrefParentFolder);
        QByteArray content;
        // The reader skips the byte-order marks a file starts with: a first key that begins with
        // U+FEFF goes after an empty line, which the reader skips as well.
        if (merged.firstKey().startsWith(QChar(0xFEFF)))
            content += '\n';
        for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
            const QString value = isHexKey(it.key()) ? HexEncode(it.value()) : it.value();
            content += (it.key() + QLatin1Char('=') + value).toUtf8();
            content += '\n';
        }
        AtomicFileWriter::Save(path, content,
                               QStringLiteral("the settings file %1")
                                   .arg(M_Escaping::DoubleQuoted(QDir::toNativeSeparators(path))));
    }
    // A key another instance removed stays listed, so that this store does not bring it back.
    mSaved.insert(merged);
    mLoadFailed = false;
    mChangedKeys.clear();
    mChanged = false;
}

bool Preferences::Changed() const
{
    QMutexLocker lock(&zFlag);
    return mChanged;
}

void Preferences::SetChanged(bool changed)
{
    QMutexLocker lock(&zFlag);
    mChanged = changed;
}

void Preferences::SetSaveLockWaitMs(int waitMs)
{
    QMutexLocker lock(&zFlag);
    mSaveLockWaitMs = std::max(0, waitMs);
}

bool Preferences::LoadFailed() const
{
    QMutexLocker lock(&zFlag);
    return mLoadFailed;
}

// ---- the table ----

QString Preferences::Get(const QString &key)
{
    std::optional<QString> value;
    {
        QMutexLocker lock(&zFlag);
        const auto it = PrefTable.constFind(key);
        if (it != PrefTable.cend())
            value = it.value();
    }
    GetPreference(key, value);
    return value.value_or(QString());
}

void Preferences::Set(const QString &key, const QVariant &value)
{
    QString finalKey = key;
    QString old, now;
    {
        // Reading the old value and writing the new one is one step for other threads.
        QMutexLocker lock(&zFlag);
        old = Get(key);
        if (!value.isValid()) {
            if (old.isEmpty())
                return;
        } else if (sameText(TextOf(value), old)) {
            return;
        }

        QVariant finalValue = value;
        if (!SetPreference(finalKey, finalValue)) {
            PrefTable.insert(finalKey, TextOf(finalValue));
            mChangedKeys.insert(finalKey);
            mChanged = true;
        }
        now = Get(finalKey);
    }
    if (!sameText(now, old))
        pNotifyPrefChange(finalKey, now, old);
}

void Preferences::Clear(const QString &key)
{
    QString finalKey = key;
    if (ClearPreference(finalKey))
        return;
    QMutexLocker lock(&zFlag);
    if (PrefTable.remove(finalKey) > 0) {
        mChangedKeys.insert(finalKey);
        mChanged = true;
    }
}

void Preferences::markChanged(const QString &key)
{
    QMutexLocker lock(&zFlag);
    if (PrefTable.contains(key))
        mChangedKeys.insert(key);
}

bool Preferences::Exists(const QString &key)
{
    QMutexLocker lock(&zFlag);
    return PrefTable.contains(key);
}

QString Preferences::HexEncode(const QString &text)
{
    return M_Encoding::HexEncodeUTF8(text);
}

QString Preferences::HexDecode(const QString &hex)
{
    return M_Encoding::HexDecodeUTF8(hex);
}

void Preferences::ConvertPrefs(const QString &text)
{
    ConvertPreferences(text);
}

void Preferences::Default()
{
    SetDefaultPreferences();
}

QString Preferences::Scramble(const QString &text)
{
    return M_Scrambler::Scramble(text);
}

QString Preferences::Unscramble(const QString &text)
{
    return M_Scrambler::Unscramble(text);
}

// ---- observers ----

void Preferences::RegisterNotifier(const PrefNotifier &notifier)
{
    QMutexLocker lock(&zFlag);
    UnregisterNotifier(notifier);
    zNotifiers.push_back(notifier);
}

void Preferences::UnregisterNotifier(const PrefNotifier &notifier)
{
    QMutexLocker lock(&zFlag);
    std::erase_if(zNotifiers, [&notifier](const PrefNotifier &n) { return n == notifier; });
}

void Preferences::pNotifyPrefChange(const QString &key, const QString &newValue, const QString &oldValue)
{
    std::vector<PrefNotifier> notifiers;
    {
        QMutexLocker lock(&zFlag);
        std::erase_if(zNotifiers, [](const PrefNotifier &n) { return n.IsEmpty(); });
        notifiers = zNotifiers;
    }
    // Newest first, each without the lock, so an observer may use the store (or unregister).
    for (auto i = notifiers.size(); i-- > 0;) {
        {
            QMutexLocker lock(&zFlag);
            // One that an earlier observer unregistered is not told any more.
            if (std::find(zNotifiers.cbegin(), zNotifiers.cend(), notifiers[i]) == zNotifiers.cend())
                continue;
        }
        try {
            notifiers[i](*this, key, newValue, oldValue);
        } catch (...) {
            // One failing observer must not keep the others from hearing of the change.
        }
    }
}

// ---- hooks ----

void Preferences::ConvertPreferences(const QString &) {}
void Preferences::SetDefaultPreferences() {}
bool Preferences::SetPreference(QString &, QVariant &)
{
    return false;
}
void Preferences::GetPreference(const QString &, std::optional<QString> &) {}
bool Preferences::SavePreferences()
{
    return false;
}
bool Preferences::ClearPreference(QString &)
{
    return false;
}
void Preferences::LoadComplete() {}
QString Preferences::MergePreference(const QString &, const QString &mine, const std::optional<QString> &,
                                     const QString &)
{
    return mine;
}
bool Preferences::LoadPreference(const QString &, QString &)
{
    return false;
}

// ---- text forms ----

QString Preferences::TextOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QColor:
        return ColorToText(value.value<QColor>());
    default:
        return value.toString();
    }
}

bool Preferences::BooleanFromText(const QString &text)
{
    return sameText(text, QStringLiteral("true"));
}

double Preferences::NumberFromText(const QString &text)
{
    // The longest leading decimal number (sign, digits, fraction, exponent), as the stored texts
    // were written by people as well as by the program.
    const M_TextUtils::Span span = M_TextUtils::LeadingNumberSpan(text);
    if (span.begin == span.end)
        return 0;
    bool ok = false;
    const double number = text.mid(span.begin, span.end - span.begin).toDouble(&ok);
    if (!ok || std::isnan(number))
        return 0;
    return number;
}

qint64 Preferences::IntegerFromText(const QString &text)
{
    // The longest leading decimal number (sign, digits, fraction, exponent), as the stored texts
    // were written by people as well as by the program. Truncated toward zero; a number beyond
    // the 64-bit range reads as its end, so that nothing computed from it overflows.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    const auto isDigit = [&text](qsizetype k) { return text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9'); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const qsizetype intStart = i;
    while (i < n && isDigit(i))
        ++i;
    const QByteArray integer = text.mid(intStart, i - intStart).toLatin1();
    QByteArray fraction;
    if (i < n && text[i] == QLatin1Char('.')) {
        const qsizetype fracStart = ++i;
        while (i < n && isDigit(i))
            ++i;
        fraction = text.mid(fracStart, i - fracStart).toLatin1();
    }
    if (integer.isEmpty() && fraction.isEmpty())
        return 0;
    QByteArray exponent;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expStart = j;
        while (j < n && isDigit(j))
            ++j;
        if (j > expStart)
            exponent = text.mid(i + 1, j - i - 1).toLatin1();
    }

    if (exponent.isEmpty()) {
        // Digits alone are read exactly: a double would round counts above 2^53.
        if (integer.isEmpty())
            return 0;
        quint64 magnitude = 0;
        const auto [ptr, ec] = std::from_chars(integer.cbegin(), integer.cend(), magnitude);
        Q_UNUSED(ptr);
        if (ec == std::errc::result_out_of_range || magnitude > quint64(largest) + (negative ? 1 : 0))
            return negative ? smallest : largest;
        return negative ? qint64(0 - magnitude) : qint64(magnitude);
    }

    const QByteArray number = (integer.isEmpty() ? QByteArray("0") : integer) + '.' + fraction + 'e' + exponent;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.cbegin(), number.cend(), value);
    Q_UNUSED(ptr);
    if (ec == std::errc::result_out_of_range)
        // Too small is 0; too large is the end of the range.
        return exponent.startsWith('-') ? 0 : (negative ? smallest : largest);
    if (ec != std::errc() || std::isnan(value))
        return 0;
    value = std::trunc(negative ? -value : value);
    if (value >= 9.2233720368547758e18)
        return largest;
    if (value <= -9.2233720368547758e18)
        return smallest;
    return qint64(value);
}

QString Preferences::ColorToText(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const quint32 value = (quint32(255 - rgb.alpha()) << 24) | (quint32(rgb.red()) << 16) |
                          (quint32(rgb.green()) << 8) | quint32(rgb.blue());
    return QStringLiteral("&h") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QColor Preferences::ColorFromText(const QString &text)
{
    if (!text.startsWith(QLatin1String("&h"), Qt::CaseInsensitive))
        return QColor(0, 0, 0);
    quint32 value = 0;
    for (qsizetype i = 2; i < text.size() && i < 10; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = (value << 4) | quint32(digit);
    }
    QColor color(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    color.setAlpha(255 - int((value >> 24) & 0xFF));
    return color;
}
