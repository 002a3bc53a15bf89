#include "export/M_MatchListWorkbook.h"

#include "core/AtomicFileWriter.h"
#include "export/MatchListView.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libxml/parser.h>
#include <memory>
#include <xlsxwriter.h>
#include <zip.h>

namespace M_MatchListWorkbook
{
namespace
{

QString escaped(QString text)
{
    // Most texts have no line break: no copy then.
    if (text.contains(QLatin1Char('\r')))
        text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    if (text.contains(QLatin1Char('\n')))
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

QString number(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
}

// Owns the workbook until workbook_close has taken it over.
struct WorkbookGuard {
    lxw_workbook *workbook = nullptr;
    ~WorkbookGuard()
    {
        if (workbook)
            lxw_workbook_free(workbook);
    }
};

// A reader decodes "_xHHHH_" in a cell text as the character HHHH (the writer escapes control
// characters that way). The writer leaves such a sequence in the text itself alone, so Excel would
// show "A" for a match "_x0041_": its underscore is escaped as "_x005F_". Characters the writer
// cannot take go in as their escapes: a NUL would end its C string, and U+FFFE and U+FFFF cannot
// stand in XML at all (the part would not read back).
bool unwritable(QChar c)
{
    return c.unicode() == 0 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF;
}

QByteArray xlsxString(const QString &text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    const bool hasUnwritable = std::any_of(text.cbegin(), text.cend(), unwritable);
    if (!hasUnwritable && !text.contains(QLatin1String("_x")))
        return text.toUtf8();
    const QString written = QString(text).replace(escapeLike, QStringLiteral("_x005F_"));
    if (!hasUnwritable)
        return written.toUtf8();
    QString out;
    out.reserve(written.size() + 16);
    for (const QChar c : written) {
        if (unwritable(c))
            out += QStringLiteral("_x") +
                   QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper() +
                   QLatin1Char('_');
        else
            out += c;
    }
    return out.toUtf8();
}

// Thrown where a cell's text reads differently in a cell of its own than in the shared table.
struct NeedsSharedTexts {
};

class Sheet
{
public:
    Sheet(lxw_worksheet *sheet, bool ownTexts) : mSheet(sheet), mOwnTexts(ownTexts) {}

    // what() names the cell for the message, e.g. "group 2 of match 5"; it is made only then.
    template <class What> void Cell(quint32 column, quint32 row, const QString &text, const What &what)
    {
        if (text.size() > kMaxCellLength)
            throw WorksheetLimitException(
                QStringLiteral("The text of %1 takes %2 places in its worksheet cell, which holds at most %3 "
                               "(a line break and a character beyond U+FFFF take two).")
                    .arg(what(), number(text.size()), number(kMaxCellLength)));
        const QByteArray written = xlsxString(text);
        if (mOwnTexts && written.contains("x005F_"))
            throw NeedsSharedTexts();
        // worksheet_write_string never makes a formula of a text that begins with "=".
        const lxw_error error =
            worksheet_write_string(mSheet, row, lxw_col_t(column), written.constData(), nullptr);
        if (error != LXW_NO_ERROR)
            throw IOException(QStringLiteral("The workbook writer refused a cell: %1")
                                  .arg(QLatin1String(lxw_strerror(error))));
    }

private:
    lxw_worksheet *mSheet;
    bool mOwnTexts;
};

QString header(int group, const QStringList &groupNames)
{
    QString text = QLatin1Char('$') + QString::number(group);
    if (group < groupNames.size())
        text += QLatin1Char(' ') + groupNames.at(group);
    return text;
}

QString matchName(qsizetype entry)
{
    return QStringLiteral("match %1").arg(number(entry + 1));
}

struct ArchiveClose {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

int readEntry(void *entry, char *buffer, int length)
{
    const zip_int64_t got = zip_fread(static_cast<zip_file_t *>(entry), buffer, zip_uint64_t(length));
    return got < 0 ? -1 : int(got);
}

int closeEntry(void *entry)
{
    return zip_fclose(static_cast<zip_file_t *>(entry)) == 0 ? 0 : -1;
}

void ignoreXmlError(void *, xmlErrorPtr) {}

// libxlsxwriter does not check the writes to its own temporary files: a full disk gives a package
// with a cut part, and workbook_close reports success. Every part of our workbook is XML, so
// each must read back as complete XML (and its checksum must hold).
void verifyPackage(const QString &path)
{
    int error = 0;
    std::unique_ptr<zip_t, ArchiveClose> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive)
        throw IOException(QStringLiteral("The workbook written is not a readable package (%1).").arg(error));
    // A parser with no callbacks: it only reads each part through, as fast as it can.
    xmlSAXHandler checkOnly{};
    checkOnly.initialized = XML_SAX2_MAGIC;
    checkOnly.serror = ignoreXmlError;
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_file_t *entry = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
        if (!entry)
            throw IOException(QStringLiteral("A part of the workbook written cannot be read."));
        // The parser owns the entry from here on and closes it.
        xmlParserCtxtPtr parser =
            xmlCreateIOParserCtxt(&checkOnly, nullptr, readEntry, closeEntry, entry, XML_CHAR_ENCODING_NONE);
        if (!parser)
            throw IOException(QStringLiteral("A part of the workbook written cannot be read."));
        xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        const bool complete = xmlParseDocument(parser) == 0 && parser->wellFormed;
        xmlFreeParserCtxt(parser);
        if (!complete)
            throw IOException(QStringLiteral("The workbook writer left part %1 incomplete.")
                                  .arg(QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0))));
    }
}

void copyInto(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("Could not read the workbook: %1").arg(in.errorString()));
    AtomicFileWriter out(to);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw IOException(QStringLiteral("Could not read the workbook: %1").arg(in.errorString()));
        out.Write(chunk);
    }
    out.Commit();
}

struct Layout {
    int highest = 0; // the highest group column
    bool replace = false;
};

// constantMemory: the writer keeps one row at a time and puts each text into its cell (about a
// third faster); a text with "x005F_" in it (the escape of an underscore, see xlsxString) throws
// NeedsSharedTexts then, as some readers (openpyxl) take that escape back only from the table of
// shared texts, which the other mode writes.
void writeWorkbook(const MatchListView &matches, const QStringList &groupNames, const Layout &layout,
                   const QString &folder, const QString &temporary, bool constantMemory)
{
    QByteArray temporaryFolder = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = temporaryFolder.data(); // its own temporary files too
    WorkbookGuard guard{workbook_new_opt(QFile::encodeName(temporary).constData(), &options)};
    if (!guard.workbook)
        throw IOException(QStringLiteral("The workbook could not be created."));
    lxw_worksheet *worksheet = workbook_add_worksheet(guard.workbook, nullptr);
    if (!worksheet)
        throw IOException(QStringLiteral("The worksheet could not be created."));
    Sheet sheet(worksheet, constantMemory);

    const quint32 replacementColumn = quint32(layout.highest + 1);
    const auto theHeader = [] { return QStringLiteral("the header"); };
    sheet.Cell(0, 0, QStringLiteral("Match"), theHeader);
    for (int k = 1; k <= layout.highest; ++k)
        sheet.Cell(quint32(k), 0, header(k, groupNames),
                   [k] { return QStringLiteral("the header of group %1").arg(k); });
    if (layout.replace)
        sheet.Cell(replacementColumn, 0, QStringLiteral("Replacement"), theHeader);
    const qsizetype count = matches.Count();
    for (qsizetype j = 0; j < count; ++j) {
        const quint32 row = quint32(j + 1);
        const int n = matches.SubExpressionCount(j);
        if (n <= 0)
            sheet.Cell(0, row, QString(), [j] { return matchName(j); });
        for (int k = 0; k < n; ++k)
            sheet.Cell(quint32(k), row, escaped(matches.SubExpressionString(j, k)), [j, k] {
                return k == 0 ? matchName(j) : QStringLiteral("group %1 of %2").arg(k).arg(matchName(j));
            });
        if (layout.replace)
            sheet.Cell(replacementColumn, row, escaped(matches.ReplacementString(j)),
                       [j] { return QStringLiteral("the replacement of %1").arg(matchName(j)); });
    }

    errno = 0;
    const lxw_error closed = workbook_close(guard.workbook);
    const int systemError = errno;
    guard.workbook = nullptr; // workbook_close frees it, whatever its result
    if (closed != LXW_NO_ERROR) {
        // The library's own text does not say what the system said (a full disk, say).
        QString reason = QLatin1String(lxw_strerror(closed));
        if (systemError != 0)
            reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
        throw IOException(QStringLiteral("The workbook could not be written: %1").arg(reason));
    }
}

} // namespace

void Write(const MatchListView &matches, const QStringList &groupNames,
           const std::function<bool()> &isReplaceMode, const QString &file)
{
    const qsizetype count = matches.Count();
    if (count > kMaxRows - 1)
        throw WorksheetLimitException(
            QStringLiteral("The match list holds %1 matches; a worksheet holds at most "
                           "%2 below its header row.")
                .arg(number(count), number(kMaxRows - 1)));

    // The rows are written in order (the header row first), so the highest group column and the
    // mode are known beforehand.
    Layout layout;
    for (qsizetype j = 0; j < count; ++j)
        layout.highest = std::max(layout.highest, matches.SubExpressionCount(j) - 1);
    layout.replace = isReplaceMode();

    // The writer creates its file only when the workbook is closed, and would truncate an old one
    // first: it writes into a private folder, and the finished file replaces the destination.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw IOException(
            QStringLiteral("No temporary folder for the workbook: %1").arg(folder.errorString()));
    const QString temporary = folder.filePath(QStringLiteral("export.xlsx"));
    try {
        writeWorkbook(matches, groupNames, layout, folder.path(), temporary, true);
    } catch (const NeedsSharedTexts &) {
        QFile::remove(temporary);
        writeWorkbook(matches, groupNames, layout, folder.path(), temporary, false);
    }
    verifyPackage(temporary);
    copyInto(temporary, file);
}

} // namespace M_MatchListWorkbook
