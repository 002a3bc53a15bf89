// Reads documents as File > Open does and prints, in milliseconds (median of 5): a saved document
// with a 10 MB source, the attribute check alone over it, and documents whose root carries 40,000
// and 200,000 attributes, which the reader refuses before the parser sees them.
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

double medianMs(const std::function<void()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PattwickDocument document;
    document.Search = QStringLiteral("\\w+");
    document.Source = BenchText::generateText(10 * 1000 * 1000);
    const QByteArray saved = DocumentWriter::ToText(document);
    bool ok = true;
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
