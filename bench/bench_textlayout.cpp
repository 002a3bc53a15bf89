// What Qt itself costs to lay out one block of text (one line of a field's source), whatever a field
// does around it: a QTextLayout over the whole line, in the field's font, wrapped anywhere at a
// field's width and without shaping (the cheapest way a long line can go). A text field built on
// Qt's document lays a block out whole like this whenever the block changes, so these figures are
// the least a key typed in such a line, or opening it, can cost in one pass of the event loop.
//
// For each line it prints, in ms (the median of the runs): the script and direction analysis
// (beginLayout), the first visual line (which works out the character attributes of the whole
// line), every other visual line, the whole, and the whole per character in ns.
// Then the same lines in an editor's own layout (LongLineLayout, the long-line format, wrapped at
// word boundaries or anywhere): the text put in and laid out, a character typed in the middle and
// the line laid out again, and how many visual lines had the line's break opportunities analysed.
// Arguments: the runs per line (5 by default), then words that pick the lines whose names hold one
// (all by default); QT_QPA_PLATFORM as for the program (offscreen or
// xcb).
#include "BenchLongLines.h"
#include "editors/EF_Special_Styled.h"
#include "editors/LongLineLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

struct Figures {
    double analysis = 0;
    double firstLine = 0;
    double otherLines = 0;
    double whole() const { return analysis + firstLine + otherLines; }
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

Figures layOut(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    Figures f;
    QElapsedTimer timer;
    timer.start();
    layout.beginLayout();
    f.analysis = ms(timer.nsecsElapsed());
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    f.firstLine = ms(timer.nsecsElapsed()) - f.analysis;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();
    f.otherLines = ms(timer.nsecsElapsed()) - f.analysis - f.firstLine;
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString randomFrom(const char *alphabet, qsizetype n)
{
    const int size = int(qstrlen(alphabet));
    QString text(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        text[i] = QLatin1Char(alphabet[QRandomGenerator::global()->bounded(size)]);
    return text;
}

QString words(qsizetype n)
{
    static const char *const kWords[] = {"lorem", "ipsum",       "dolor",     "sit",
                                         "amet",  "consectetur", "adipiscing"};
    QString text;
    text.reserve(n + 16);
    while (text.size() < n) {
        text += QLatin1String(kWords[QRandomGenerator::global()->bounded(7)]);
        text += QLatin1Char(' ');
    }
    text.truncate(n);
    return text;
}

// The line put into an editor of the given width as the source field puts a long line in, laid
// out; then a character typed in its middle and the line laid out again. In ms.
struct EditorFigures {
    double putIn = 0;
    double typed = 0;
    qint64 analysed = 0;
};

EditorFigures layOutInEditor(const QString &text, int width)
{
    QPlainTextEdit editor;
    QTextDocument *doc = editor.document();
    auto *layout = new LongLineLayout(doc);
    layout->SetWrapWidth([&editor] { return qreal(editor.viewport()->width()); });
    doc->setDocumentLayout(layout);
    editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor.resize(width, 600);
    editor.show();
    QApplication::processEvents();
    const qint64 analysedBefore = LongLineLayout::LinesMade().analysed;
    EditorFigures f;
    QElapsedTimer timer;
    timer.start();
    QTextCursor c(doc);
    c.beginEditBlock();
    c.insertText(text, EF_Special_Styled::LongLineFormat(text));
    c.endEditBlock();
    doc->documentLayout()->blockBoundingRect(doc->firstBlock());
    f.putIn = ms(timer.nsecsElapsed());
    c.setPosition(int(text.size() / 2));
    timer.restart();
    c.insertText(QStringLiteral("a"));
    doc->documentLayout()->blockBoundingRect(doc->firstBlock());
    f.typed = ms(timer.nsecsElapsed());
    f.analysed = LongLineLayout::LinesMade().analysed - analysedBefore;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    const qreal width = 800;

    struct Line {
        const char *name;
        QString text;
    };
    const std::vector<Line> all = {
        {"100K of x", QString(100000, QLatin1Char('x'))},
        {"1 MiB of hex digits", randomFrom("0123456789abcdef", qsizetype(1) << 20)},
        {"1.7 MB of words", words(1700000)},
        {"8 MiB of x", QString(qsizetype(8) << 20, QLatin1Char('x'))},
        {"1.7 MB of minified code", BenchLongLines::minifiedLine(1700 * 1024)},
        {"1 MiB of marked words", BenchLongLines::markedWordsLine(qsizetype(1) << 20)},
    };
    std::vector<Line> lines;
    for (const Line &line : all) {
        bool picked = argc <= 2;
        for (int i = 2; i < argc; ++i)
            picked = picked || std::strstr(line.name, argv[i]);
        if (picked)
            lines.push_back(line);
    }
    std::printf("Qt laying out one line wrapped anywhere at %g px, no shaping (median of %d runs), ms\n",
                width, runs);
    std::printf("%-26s %10s %12s %12s %10s %10s\n", "line", "analysis", "first line", "other lines", "whole",
                "ns/char");
    for (const Line &line : lines) {
        std::vector<double> analysis, first, other, whole;
        for (int r = 0; r < runs; ++r) {
            const Figures f = layOut(line.text, font, width);
            analysis.push_back(f.analysis);
            first.push_back(f.firstLine);
            other.push_back(f.otherLines);
            whole.push_back(f.whole());
        }
        const double w = median(whole);
        std::printf("%-26s %10.1f %12.1f %12.1f %10.1f %10.1f\n", line.name, median(analysis), median(first),
                    median(other), w, w * 1e6 / double(line.text.size()));
        std::fflush(stdout);
    }
    std::printf("\nIn an editor's own layout (LongLineLayout), %g px wide (median of %d runs), ms\n", width,
                runs);
    std::printf("%-26s %10s %10s %22s\n", "line", "put in", "typed", "analysed (per run)");
    for (const Line &line : lines) {
        std::vector<double> putIn, typed;
        qint64 analysed = 0;
        for (int r = 0; r < runs; ++r) {
            const EditorFigures f = layOutInEditor(line.text, int(width));
            putIn.push_back(f.putIn);
            typed.push_back(f.typed);
            analysed += f.analysed;
        }
        std::printf("%-26s %10.1f %10.1f %22.1f\n", line.name, median(putIn), median(typed),
                    double(analysed) / runs);
        std::fflush(stdout);
    }
    return 0;
}
