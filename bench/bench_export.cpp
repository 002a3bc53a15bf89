// The Excel export of a large match list, through a real document window, headless: a log of
// about 24 MB (290,143 lines) searched with a pattern of four groups gives 290,143 matches, 1.45
// million cells. Then File > Export Match List To > Excel is chosen (the save dialog answered)
// and timed from the command to its return, which is as long as the window is held. Beside it:
// the workbook writer of the export on the same list, and libxlsxwriter alone writing the same
// cells (their texts made beforehand), in its default mode and in its constant-memory mode.
// Argument: the runs (3 by default). Prints the median of each figure in seconds.
//
// Measured on the development machine (15 cores, busy with other builds: load about 5), the old
// and the new export run one after the other, medians of 5 runs, in seconds:
//                        export   its writer   libxlsxwriter alone: default   constant memory
//   before (shared texts)  6.76     7.56                             3.69            3.10
//   after                  4.80     4.53                             3.92            3.24
// Of the rest, about 0.8 s is reading the package back as XML (a full disk is caught there).
#include "BenchWindow.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "engine/RegExMatch_MBS.h"
#include "export/M_MatchListWorkbook.h"
#include "export/MatchListView.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/Wnd_Main.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace
{

constexpr int kLines = 290143;
const QString kPattern = QStringLiteral("^(\\S+) (\\S+) (\\S+) (\\w+)\\[");

QString logText()
{
    QString text;
    text.reserve(qsizetype(kLines) * 84);
    for (int i = 0; i < kLines; ++i) {
        const int s = i % 60;
        const int m = (i / 60) % 60;
        text += QStringLiteral(
                    "2024-03-05 17:%1:%2 host-%3 %4[%5]: Accepted password for user%6 from 10.%7.%8.%9 "
                    "port %10\r")
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(s, 2, 10, QLatin1Char('0'))
                    .arg(i % 97)
                    .arg(i % 3 == 0   ? QStringLiteral("sshd")
                         : i % 3 == 1 ? QStringLiteral("cron")
                                      : QStringLiteral("su"))
                    .arg(1000 + i % 30000)
                    .arg(i % 500)
                    .arg(i % 256)
                    .arg((i / 256) % 256)
                    .arg(i % 7)
                    .arg(40000 + i % 20000);
    }
    return text;
}

bool searchComplete(const Wnd_Main *w)
{
    return w->Dispatch() == Wnd_Main::DispatchMode::Idle && !w->tmrDispatch->isActive() &&
           !w->tmrPopulateListBox->isActive() && !w->PopulatingRows() &&
           !w->tmrUpdateSourceHighlighting->isActive() && !w->SourceIsLoading() &&
           w->lbMatchList->ListCount() == int(w->MatchList().size()) && !w->MatchList().empty();
}

// libxlsxwriter alone: the cells' texts as the export hands them over, one sheet, closed.
double writerAlone(const std::vector<std::vector<QByteArray>> &rows, const QString &file, bool constantMemory)
{
    QElapsedTimer clock;
    clock.start();
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].constData(), nullptr);
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR)
        std::fprintf(stderr, "workbook_close: %s\n", lxw_strerror(closed));
    return clock.elapsed() / 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchWindow::PrepareEnvironment(home);
    QApplication app(argc, argv);
    BenchWindow::Surroundings surroundings;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    auto *w = new Wnd_Main;
    w->show();
    const QString text = logText();
    w->PutSourceText(text);
    w->fldSearch->SetText(kPattern);
    if (!BenchWindow::RunUntil([w] { return searchComplete(w); })) {
        std::fprintf(stderr, "the search did not complete\n");
        return 1;
    }
    const RegExMatchList &matches = w->MatchList();
    std::printf("source %.1f MB, %zu matches, pattern %s\n", text.toUtf8().size() / 1e6, matches.size(),
                qPrintable(kPattern));

    // The cells as the export writes them: the header row, then each match and its groups.
    std::vector<std::vector<QByteArray>> rows;
    rows.push_back({"Match", "$1 ", "$2 ", "$3 ", "$4 "});
    for (const auto &match : matches) {
        std::vector<QByteArray> row;
        for (int k = 0; k < int(match.SubExpressionCount()); ++k)
            row.push_back(match.SubExpressionString(k).toUtf8());
        rows.push_back(std::move(row));
    }
    qsizetype cells = 0;
    for (const auto &row : rows)
        cells += qsizetype(row.size());
    std::printf("%lld cells\n", static_cast<long long>(cells));

    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("bench.xlsx"));
    DialogSeams::SetFileDialogResponder([&file](const DialogSeams::FileDialogRequest &) { return file; });
    std::map<std::string, std::vector<double>> figures;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(file);
        QElapsedTimer clock;
        clock.start();
        MenuDispatch::DispatchFrom(w, QStringLiteral("ExportMatchListToExcel"));
        figures["export (window held)"].push_back(clock.elapsed() / 1000.0);
        if (QFile(file).size() < 1000)
            std::fprintf(stderr, "no workbook written\n");

        QFile::remove(file);
        clock.restart();
        M_MatchListWorkbook::Write(
            MatchListViewOf(matches), w->fldSearch->GroupNames(), [] { return false; }, file);
        figures["writer of the export"].push_back(clock.elapsed() / 1000.0);

        QFile::remove(file);
        figures["libxlsxwriter alone, default"].push_back(writerAlone(rows, file, false));
        QFile::remove(file);
        figures["libxlsxwriter alone, constant memory"].push_back(writerAlone(rows, file, true));
    }
    for (const char *name : {"export (window held)", "writer of the export", "libxlsxwriter alone, default",
                             "libxlsxwriter alone, constant memory"})
        std::printf("%-40s %6.2f s\n", name, median(figures[name]));

    w->SetIsDirty(false);
    w->close();
    return 0;
}
