// What the install puts in place for a desktop: the menu entry, the document type and the icon
// (desktop/), checked with the desktop's own tools where they are installed.
#include "documents/DocumentWriter.h"
#include "documents/PattwickDocument.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace
{

const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// A value of the build folder's CMake cache (the test program lies in the build folder).
QString cacheValue(const QString &key)
{
    QFile cache(QCoreApplication::applicationDirPath() + "/CMakeCache.txt");
    if (!cache.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : cache.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + ':'))
            return QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
    }
    return {};
}

QString sourceDir()
{
    return cacheValue("CMAKE_HOME_DIRECTORY");
}

struct Outcome {
    int exitCode = -1;
    QString output; // stdout and stderr
};

// Runs a program to its end; exit code -1 when it could not start or did not end.
Outcome run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Outcome result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// The desktop entry's keys of its [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QString &file)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    QHash<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray &raw : in.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('['))
            inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.contains('='))
            keys.insert(line.section('=', 0, 0), line.section('=', 1));
    }
    return keys;
}

// The MIME type's declarations: element name -> the attribute that names it.
QMultiHash<QString, QString> mimeType(const QString &file, const QString &type)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader xml(&in);
    QMultiHash<QString, QString> found;
    bool inType = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"mime-type")
            inType = xml.attributes().value("type") == type;
        else if (xml.isEndElement() && xml.name() == u"mime-type")
            inType = false;
        else if (xml.isStartElement() && inType) {
            const QXmlStreamAttributes a = xml.attributes();
            for (const char *key : {"pattern", "localName", "value", "name", "type"}) {
                if (a.hasAttribute(key)) {
                    found.insert(xml.name().toString(), a.value(key).toString());
                    break;
                }
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(xml.namespaceUri(), QString());
    return found;
}

// The first element of a document the program writes.
QString rootElementOfADocument()
{
    PattwickDocument document;
    document.Search = QStringLiteral("\\d+");
    QXmlStreamReader xml(DocumentWriter::ToText(document));
    while (xml.readNext() != QXmlStreamReader::StartElement && !xml.atEnd()) {
    }
    return xml.name().toString();
}

} // namespace

TEST(DesktopEntry, OpensTheDocumentsItIsGivenAndNamesTheirType)
{
    const QString entry = sourceDir() + "/desktop/pattwick.desktop";
    const QHash<QString, QString> keys = desktopEntry(entry);
    EXPECT_EQ(keys.value("Type"), "Application");
    EXPECT_EQ(keys.value("Exec"), "pattwick %F"); // the program opens every document named
    EXPECT_EQ(keys.value("Icon"), "pattwick");
    EXPECT_TRUE(keys.value("MimeType").split(';').contains("application/x-pattwick"));

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    const Outcome checked = run(validator, {entry});
    EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
    EXPECT_FALSE(checked.output.contains("error")) << checked.output.toStdString();
}

TEST(DesktopEntry, TheDocumentTypeIsTheFilesTheProgramWrites)
{
    const QString file = sourceDir() + "/desktop/pattwick.xml";
    const QMultiHash<QString, QString> type = mimeType(file, "application/x-pattwick");
    EXPECT_EQ(type.values("glob"), QStringList{"*.pattwick"});
    EXPECT_EQ(type.values("sub-class-of"), QStringList{"application/xml"});
    EXPECT_EQ(type.values("icon"), QStringList{"pattwick"});
    // A file without the extension is known by its root element.
    const QString root = rootElementOfADocument();
    EXPECT_EQ(type.values("root-XML"), QStringList{root});
    EXPECT_EQ(type.values("match"), QStringList{"<" + root});

    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    const Outcome checked = run(xmllint, {"--noout", file});
    EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
}

// What `cmake --install` puts in place (the desktop files alone, not the program), where a
// desktop looks for it; then the document type as the desktop's own database reads it.
TEST(DesktopEntry, TheInstallPutsThemWhereADesktopLooks)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString cmake = cacheValue("CMAKE_COMMAND");
    ASSERT_FALSE(cmake.isEmpty()) << "no CMakeCache.txt beside the test program";
    const Outcome installed = run(cmake, {"--install", QCoreApplication::applicationDirPath(), "--component", "desktop",
                                      "--prefix", prefix.path()});
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();

    const QDir share(prefix.filePath("share"));
    EXPECT_TRUE(share.exists("applications/pattwick.desktop"));
    EXPECT_TRUE(share.exists("mime/packages/pattwick.xml"));
    EXPECT_TRUE(share.exists("icons/hicolor/scalable/apps/pattwick.svg"));
    for (int size : kIconSizes) {
        const QString icon = share.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/pattwick.png").arg(size));
        EXPECT_EQ(QImage(icon).size(), QSize(size, size)) << icon.toStdString();
    }

    // The install has compiled the type into the prefix's MIME database, where the tool is.
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    EXPECT_TRUE(share.exists("mime/application/x-pattwick.xml"));
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    PattwickDocument document;
    document.Search = QStringLiteral("\\w+");
    const QByteArray text = DocumentWriter::ToText(document);
    for (const QString &name : {QStringLiteral("a.pattwick"), QStringLiteral("B.PATTWICK"), QStringLiteral("untitled")}) {
        QFile out(files.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The prefix before the system's own types, as a desktop with it installed reads them.
    environment.insert("XDG_DATA_DIRS", share.path() + ":/usr/share");
    environment.insert("XDG_DATA_HOME", files.filePath("no-data-home"));
    environment.insert("GIO_USE_VFS", "local"); // no file-system daemons for a test
    for (const QString &name : {QStringLiteral("a.pattwick"), QStringLiteral("B.PATTWICK"), QStringLiteral("untitled")}) {
        const Outcome info = run(gio, {"info", "-a", "standard::content-type", files.filePath(name)}, environment);
        EXPECT_EQ(info.exitCode, 0) << info.output.toStdString();
        EXPECT_TRUE(info.output.contains("standard::content-type: application/x-pattwick"))
            << name.toStdString() << ": " << info.output.toStdString();
    }
}

// scripts/uninstall.sh takes away what the install put in place and the caches it made the desktop's
// tools compile; another program's entry and type under the same prefix stay, and so do their caches.
TEST(DesktopEntry, TheUninstallLeavesThePrefixAsItFoundIt)
{
    const QString cmake = cacheValue("CMAKE_COMMAND");
    ASSERT_FALSE(cmake.isEmpty()) << "no CMakeCache.txt beside the test program";
    const QString buildDir = QCoreApplication::applicationDirPath();
    const QString manifest = buildDir + "/install_manifest_desktop.txt";
    const QString uninstall = sourceDir() + "/scripts/uninstall.sh";

    // Every file and folder under a prefix, relative to it.
    const auto contents = [](const QString &root) {
        QStringList names;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(QDir(root).relativeFilePath(it.next()));
        names.sort();
        return names;
    };

    for (const bool withOther : {false, true}) {
        SCOPED_TRACE(withOther ? "beside another program" : "alone");
        QTemporaryDir prefix;
        ASSERT_TRUE(prefix.isValid());
        const QDir share(prefix.filePath("share"));
        if (withOther) {
            ASSERT_TRUE(share.mkpath("applications") && share.mkpath("mime/packages"));
            QFile entry(share.filePath("applications/other.desktop"));
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=text/x-other;\n");
            entry.close();
            QFile type(share.filePath("mime/packages/other.xml"));
            ASSERT_TRUE(type.open(QIODevice::WriteOnly));
            type.write("<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
                       "<mime-type type=\"text/x-other\"><comment>Other</comment><glob pattern=\"*.other\"/></mime-type>"
                       "</mime-info>\n");
        }
        const QStringList before = contents(prefix.path());
        const Outcome installed =
            run(cmake, {"--install", buildDir, "--component", "desktop", "--prefix", prefix.path()});
        ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
        ASSERT_TRUE(share.exists("applications/pattwick.desktop"));

        const Outcome removed = run("bash", {uninstall, manifest});
        ASSERT_EQ(removed.exitCode, 0) << removed.output.toStdString();
        QStringList after = contents(prefix.path());
        // The prefix's own top folders stay, as a prefix such as ~/.local or /usr/local has them.
        after.removeIf([&before](const QString &name) {
            return (name == "bin" || name == "lib" || name == "share") && !before.contains(name);
        });
        for (const QString &name : after)
            EXPECT_FALSE(name.contains("pattwick")) << name.toStdString();
        if (!withOther) {
            EXPECT_EQ(after, before);
            continue;
        }
        // The other program's files are untouched; the caches, where the tools ran, now hold only it.
        EXPECT_TRUE(share.exists("applications/other.desktop"));
        EXPECT_TRUE(share.exists("mime/packages/other.xml"));
        for (const QString &cache : {QStringLiteral("mime/globs2"), QStringLiteral("applications/mimeinfo.cache")}) {
            QFile file(share.filePath(cache));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = file.readAll();
            EXPECT_FALSE(text.contains("pattwick")) << cache.toStdString();
            EXPECT_TRUE(text.contains("other")) << cache.toStdString();
        }
    }
}
