/*
 * Unpacks a zip archive in two passes over its entries. The first turns each name into an absolute
 * target, tests it and the stated size, and collects what it accepts; the second works from that
 * list alone, creating folders and streaming each file through an AtomicFileWriter. Failures are
 * recorded by fail and read back through lastError.
 */
#include "core/M_Zip.h"

#include "core/AtomicFileWriter.h"
#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace M_Zip
{
namespace
{

// One per thread, so that extractions running side by side do not overwrite each other's reason.
thread_local QString tLastError;

// Returns false so that a caller can record the reason and give up in a single return statement.
bool fail(const QString &reason)
{
    tLastError = reason;
    return false;
}

// zip_discard closes the archive without writing anything back, which suits one opened read-only.
struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// For entries made on Unix the file mode sits in the upper 16 bits of the external attributes. A
// mode of octal 120777 masked with S_IFMT gives 120000, which is S_IFLNK.
bool isLink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The entry's path below the destination, or "" when the name could escape it.
QString safeRelativePath(const QString &name)
{
    // A colon in second place marks a drive letter, as in "C:x".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)) || (name.size() >= 2 && name[1] == QLatin1Char(':')))
        return QString();
    // Empty parts vanish but "." parts stay, so "a//b/./c" becomes "a/b/./c" and the caller's
    // cleanPath removes the dot. "a/../b" is refused even though it would stay inside the
    // destination.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return QString();
        // Some file systems drop a trailing dot or space, so such a name could stand for another.
        if (part != QLatin1String(".") && (part.endsWith(QLatin1Char('.')) || part.endsWith(QLatin1Char(' '))))
            return QString();
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace

bool ExtractArchive(const QString &archivePath, const QString &destination)
{
    return ExtractArchive(archivePath, destination, Limits{});
}

bool ExtractArchive(const QString &archivePath, const QString &destination, const Limits &limits)
{
    // Cleared first, so that after a success no reason from an earlier call is left.
    tLastError.clear();
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return fail(QStringLiteral("cannot open the archive (libzip error %1)").arg(error));

    const QString root = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > limits.maxEntries)
        return fail(QStringLiteral("refused archive: %1 entries, more than %2").arg(count).arg(limits.maxEntries));
    struct Entry {
        zip_uint64_t index;
        QString path;
        bool folder;
        zip_uint64_t size;
    };
    std::vector<Entry> entries;
    // Holds cleaned absolute paths, so "a/b" and "a/./b" count as the same entry, and so do a file
    // "a" and a folder "a/".
    QSet<QString> targets;
    zip_uint64_t total = 0;
    // Every name and size is checked before anything is written.
    for (zip_int64_t i = 0; i < count; ++i) {
        // With this flag libzip converts the name to UTF-8 where necessary, which is what the
        // decoding below relies on.
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            return fail(QStringLiteral("entry %1 has no name").arg(i));
        const QString name = Utf8::decode(rawName, qstrlen(rawName));
        const QString relative = safeRelativePath(name);
        if (relative.isEmpty())
            return fail(QStringLiteral("refused entry \"%1\"").arg(name));
        if (isLink(archive.get(), zip_uint64_t(i)))
            return fail(QStringLiteral("refused link \"%1\"").arg(name));
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + relative);
        if (target == root)
            continue; // "./" and the like name the destination itself
        // This tests the joined path, independently of the checks on the name. The added slash
        // matters: without it "/x/outer" would count as lying below "/x/out".
        if (!target.startsWith(root + QLatin1Char('/')))
            return fail(QStringLiteral("refused entry \"%1\"").arg(name));
        // A second entry of the same name would silently replace the first.
        if (targets.contains(target))
            return fail(QStringLiteral("refused duplicate entry \"%1\"").arg(name));
        targets.insert(target);
        // Asked of the original name, because the cleaned target has lost its trailing slash.
        const bool folder = name.endsWith(QLatin1Char('/'));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return fail(QStringLiteral("entry \"%1\" has no size").arg(name));
        const zip_uint64_t size = folder ? 0 : stat.size;
        // The first comparison keeps the subtraction in the second from wrapping, and adding total
        // and size before the test could overflow. With a limit of 100, a total of 70 and a size
        // of 40, 70 > 60 refuses the archive.
        if (size > limits.maxTotalSize || total > limits.maxTotalSize - size)
            return fail(QStringLiteral("refused archive: it unpacks to more than %1 bytes").arg(limits.maxTotalSize));
        total += size;
        entries.push_back({zip_uint64_t(i), target, folder, size});
    }

    for (const Entry &entry : entries) {
        if (entry.folder) {
            if (!QDir().mkpath(entry.path))
                return fail(QStringLiteral("cannot create %1").arg(entry.path));
            continue;
        }
        // An archive need not list its folders, or may list them after their files, so each file's
        // parent is created here.
        if (!QDir().mkpath(QFileInfo(entry.path).absolutePath()))
            return fail(QStringLiteral("cannot create the folder of %1").arg(entry.path));
        // No password is set on the archive, so an encrypted entry fails to open here.
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(archive.get(), entry.index, 0));
        if (!in)
            return fail(QStringLiteral("cannot read %1: %2")
                            .arg(entry.path, QString::fromUtf8(zip_strerror(archive.get()))));
        try {
            AtomicFileWriter out(entry.path);
            char buffer[64 * 1024];
            zip_uint64_t written = 0;
            for (;;) {
                const zip_int64_t read = zip_fread(in.get(), buffer, sizeof buffer);
                // libzip compares the checksum when it reaches the end of the data, so an error
                // can follow blocks that were read and written normally.
                if (read < 0)
                    return fail(QStringLiteral("damaged entry %1").arg(entry.path));
                if (read == 0)
                    break;
                // The sizes checked above are the archive's word; the data must keep to them.
                written += zip_uint64_t(read);
                // Tested before the block is written: with a stated size of 10, a first read of 12
                // bytes returns here and none of them reach the writer.
                if (written > entry.size)
                    return fail(QStringLiteral("damaged entry %1: more data than its size").arg(entry.path));
                // fromRawData does not copy. The array points into buffer, which the next read
                // overwrites.
                out.Write(QByteArray::fromRawData(buffer, qsizetype(read)));
            }
            // Reached only when the read loop ended at the end of the data; the returns inside the
            // loop leave without committing.
            out.Commit();
        } catch (const IOException &error) {
            return fail(error.Message());
        }
    }
    return true;
}

// The reason stays until the next ExtractArchive on the same thread clears it.
QString lastError()
{
    return tLastError;
}

} // namespace M_Zip
