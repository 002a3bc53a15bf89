// The list of visible rows over data sets of 1,000 and 1,114,112 rows: the time of a jump, a
// page scroll, Select All and a sort by a column, and the memory the list holds. Runs headless.

#include "chart/LB_Vindral.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <random>

namespace
{
// Fills the four columns of the character chart for each row that comes into view.
class ChartList : public LB_Vindral
{
public:
    ChartList()
    {
        setColumnCount(4);
        resize(400, 600);
    }
    qint64 requests = 0;

    void RequestRowData(qint64 row) override
    {
        ++requests;
        SetCell(row, 0, QString::fromUcs4(reinterpret_cast<const char32_t *>(&row), 1));
        SetCell(row, 1, QString::number(row));
        SetCell(row, 2, QString::number(row, 16));
        SetCell(row, 3, QString::number(row, 8));
        SetCellTag(row, 0, true);
    }
    void RequestSortData(qint64 row, qint64 column, QString &key) override
    {
        Q_UNUSED(column)
        // A key that is not in data order: the hexadecimal text.
        key = QString::number(row, 16);
    }
};

// Resident memory of the process in kB.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

template <class Work> double microsecondsPer(int times, Work &&work)
{
    QElapsedTimer timer;
    qint64 total = 0;
    for (int i = 0; i < times; ++i) {
        timer.start();
        work(i);
        total += timer.nsecsElapsed();
    }
    return double(total) / times / 1000.0;
}

void measure(qint64 count)
{
    ChartList list;
    list.show();
    QApplication::processEvents();
    const long before = residentKb();
    list.Reset(count, 0, false);
    std::mt19937_64 random(42);
    const int times = 300;

    const double jump =
        microsecondsPer(times, [&](int) { list.SetListIndexVDL(false, qint64(random() % count)); });
    list.SetScrollPosition(0);
    const double page = microsecondsPer(times, [&](int i) {
        const qint64 step = list.VisibleRowCount() - 1;
        list.SetScrollPosition(i % 2 == 0 ? list.ScrollPosition() + step : list.ScrollPosition() - step);
    });
    double selectAll = 0;
    for (int i = 0; i < times; ++i) {
        list.SetListIndexVDL(true, qint64(random() % count)); // one row, so Select All has work
        selectAll += microsecondsPer(1, [&](int) { list.SelectAll(); });
    }
    selectAll /= times;
    const long after = residentKb();
    const qint64 heldUnsorted = list.Core().HeldBytes();

    // Sorting asks the owner for every key: the cost grows with the rows, and only the rows on
    // screen are filled again afterwards.
    list.SetHeadingIndex(0);
    list.SetColumnSortDirection(0, 1);
    const qint64 requestsBefore = list.requests;
    const double sort = microsecondsPer(1, [&](int) { list.Sort(); });
    const qint64 requestsBySort = list.requests - requestsBefore;
    list.SetColumnSortDirection(0, -1);
    const double reverse = microsecondsPer(1, [&](int) { list.Sort(); });
    const double sortedJump =
        microsecondsPer(times, [&](int) { list.SetListIndexVDL(false, qint64(random() % count)); });

    std::printf("%9lld rows: jump %7.1f us, page scroll %7.1f us, Select All %7.1f us; %lld table rows; "
                "list holds %lld bytes unsorted, %lld sorted (resident %+ld kB)\n",
                static_cast<long long>(count), jump, page, selectAll, static_cast<long long>(list.rowCount()),
                static_cast<long long>(heldUnsorted), static_cast<long long>(list.Core().HeldBytes()),
                after - before);
    std::printf("%9lld rows: sort %9.1f ms (%lld rows asked for after it), other direction %7.1f ms, "
                "jump when sorted %7.1f us\n",
                static_cast<long long>(count), sort / 1000.0, static_cast<long long>(requestsBySort),
                reverse / 1000.0, sortedJump);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    measure(1000);
    measure(1114112);
    return 0;
}
