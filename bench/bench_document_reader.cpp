// Reads documents as File > Open does and prints, in milliseconds (median of 5, of 3 from 256 MiB):
// a saved document with a 10 MB source, the attribute check alone over it, documents whose root
// carries 40,000 and 200,000 attributes, which the reader refuses before the parser sees them, and
// documents whose source value of 16, 64 and 256 MiB of hex is a text node (as saved) or a CDATA
// section, read in pieces as always and parsed whole from one buffer for comparison.
// "bench_document_reader values" prints the last ones alone.
#include "BenchText.h"
#include "core/M_XMLLimits.h"
#include "documents/DocumentReader.h"
#include "documents/DocumentWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

double medianMs(const std::function<void()> &run, int runs = 5)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray crowdedRoot(int attributes)
{
    QByteArray xml = "<Pattwick_Document version=\"1.00\"";
    for (int i = 0; i < attributes; ++i)
        xml += " a" + QByteArray::number(i) + "=\"x\"";
    return xml + "/>";
}

// A document whose source is the given number of hex digits, as text or in a CDATA section.
QByteArray valueDocument(qsizetype digits, bool cdata)
{
    const QByteArray open = cdata ? "<![CDATA[" : "";
    const QByteArray close = cdata ? "]]>" : "";
    return "<Pattwick_Document version=\"1.00\">\n<Control name=\"fldSource\" encoding=\"hex\"><value>" +
           open + QByteArray("4142430A").repeated(digits / 8) + close +
           "</value></Control>\n</Pattwick_Document>\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    const bool valuesOnly = argc > 1 && QByteArray(argv[1]) == "values";
    for (const int mib : {16, 64, 256}) {
        for (const bool cdata : {false, true}) {
            const QByteArray bytes = valueDocument(qsizetype(mib) << 20, cdata);
            const int runs = mib >= 256 ? 3 : 5;
            const double read =
                medianMs([&] { ok = DocumentReader::Read(bytes).Document.has_value() && ok; }, runs);
            const double whole = medianMs(
                [&] { ok = DocumentReader::ReadWholeForTests(bytes).Document.has_value() && ok; }, runs);
            std::printf("source value of %d MiB in %s: read %.0f ms (parsed whole: %.0f ms)\n", mib,
                        cdata ? "CDATA" : "a text node", read, whole);
            std::fflush(stdout);
        }
    }
    if (valuesOnly)
        return ok ? 0 : 1;
    PattwickDocument document;
    document.Search = QStringLiteral("\\w+");
    document.Source = BenchText::generateText(10 * 1000 * 1000);
    const QByteArray saved = DocumentWriter::ToText(document);
    std::printf("document of %.1f MB: read %.1f ms, attribute check %.2f ms\n", saved.size() / 1e6,
                medianMs([&] { ok = DocumentReader::Read(saved).Document.has_value() && ok; }),
                medianMs([&] { ok = M_XMLLimits::WithinLimits(saved) && ok; }));
    for (const int attributes : {40000, 200000}) {
        const QByteArray crowded = crowdedRoot(attributes);
        std::printf("root with %d attributes (%.0f KB): refused in %.2f ms\n", attributes,
                    crowded.size() / 1e3,
                    medianMs([&] { ok = !DocumentReader::Read(crowded).Document.has_value() && ok; }));
    }
    return ok ? 0 : 1;
}
