#include "core/Preferences.h"

#include "core/M_Dialogs.h"
#include "core/M_Encoding.h"
#include "core/M_Scrambler.h"
#include "platform/RuntimeException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>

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
    if (QFileInfo::exists(PrefFile()))
        LoadPrefs();
}

Preferences::~Preferences()
{
    if (!Changed)
        return;
    try {
        SavePrefs();
    } catch (...) {
        // Nowhere to report it while the store goes away; the settings of this run are lost, the
        // old file is intact.
    }
}

// ---- the file ----

QString Preferences::PrefFile() const
{
    if (PrefParentFolder.isEmpty())
        return QString();
    return QDir(PrefParentFolder).filePath(PrefFileName);
}

void Preferences::SetPrefFile(const QString &file)
{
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
    QByteArray content;
    {
        QMutexLocker lock(&zFlag);
        const QString path = PrefFile();
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw IOException(
                QStringLiteral("Could not read the settings file %1: %2").arg(path, file.errorString()));
        content = file.readAll();
        file.close();

        const QString text = QString::fromUtf8(content);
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
            if (eq < 0)
                continue;
            const QString key = line.left(eq);
            QString value = line.mid(eq + 1);
            if (isHexKey(key))
                value = HexDecode(value);
            if (LoadPreference(key, value))
                continue;
            PrefTable.insert(key, value);
        }
    }
    LoadComplete();
}

void Preferences::SavePrefs()
{
    QMutexLocker lock(&zFlag);
    if (SavePreferences())
        return;

    const QString path = PrefFile();
    if (PrefTable.isEmpty()) {
        // An empty table is no file at all.
        if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path))
            throw IOException(QStringLiteral("Could not remove the settings file %1").arg(path));
        Changed = false;
        return;
    }
    if (path.isEmpty())
        throw NilObjectException(kAccessWarning);
    if (!QDir().mkpath(PrefParentFolder))
        throw IOException(QStringLiteral("Could not create the folder %1").arg(PrefParentFolder));

    QByteArray content;
    for (auto it = PrefTable.cbegin(); it != PrefTable.cend(); ++it) {
        const QString value = isHexKey(it.key()) ? HexEncode(it.value()) : it.value();
        content += (it.key() + QLatin1Char('=') + value).toUtf8();
        content += '\n';
    }
    // Written beside the old file and swapped in only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw IOException(
            QStringLiteral("Could not write the settings file %1: %2").arg(path, file.errorString()));
    Changed = false;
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
    const QString old = Get(key);
    if (!value.isValid()) {
        if (old.isEmpty())
            return;
    } else if (sameText(TextOf(value), old)) {
        return;
    }

    QString finalKey = key;
    QVariant finalValue = value;
    if (!SetPreference(finalKey, finalValue)) {
        QMutexLocker lock(&zFlag);
        PrefTable.insert(finalKey, TextOf(finalValue));
        Changed = true;
    }

    const QString now = Get(finalKey);
    if (!sameText(now, old))
        pNotifyPrefChange(finalKey, now, old);
}

void Preferences::Clear(const QString &key)
{
    QString finalKey = key;
    if (ClearPreference(finalKey))
        return;
    QMutexLocker lock(&zFlag);
    if (PrefTable.remove(finalKey) > 0)
        Changed = true;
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
    UnregisterNotifier(notifier);
    zNotifiers.push_back(notifier);
}

void Preferences::UnregisterNotifier(const PrefNotifier &notifier)
{
    for (auto i = zNotifiers.size(); i-- > 0;) {
        if (zNotifiers[i] == notifier)
            zNotifiers.erase(zNotifiers.begin() + qsizetype(i));
    }
}

void Preferences::pNotifyPrefChange(const QString &key, const QString &newValue, const QString &oldValue)
{
    for (auto i = zNotifiers.size(); i-- > 0;) {
        if (i >= zNotifiers.size())
            continue; // an observer unregistered others
        if (zNotifiers[i].IsEmpty()) {
            zNotifiers.erase(zNotifiers.begin() + qsizetype(i));
            continue;
        }
        // A copy: the observer may unregister itself while it runs.
        const PrefNotifier notifier = zNotifiers[i];
        try {
            notifier(*this, key, newValue, oldValue);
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
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype begin = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].unicode() < 128 && text[i].isDigit())
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expStart = j;
        while (j < n && text[j].unicode() < 128 && text[j].isDigit())
            ++j;
        if (j > expStart)
            end = j;
    }
    bool ok = false;
    const double number = text.mid(begin, end - begin).toDouble(&ok);
    if (!ok || std::isnan(number))
        return 0;
    return number;
}

qint64 Preferences::IntegerFromText(const QString &text)
{
    const double number = std::trunc(NumberFromText(text));
    if (number >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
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
