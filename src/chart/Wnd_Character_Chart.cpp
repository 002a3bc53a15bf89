#include "chart/Wnd_Character_Chart.h"

#include "chart/LB_KV_VDL.h"
#include "chart/M_CharacterChart.h"
#include "chart/Wnd_Character_Chart_Labels.h"
#include "core/M_Keyboard.h"
#include "core/M_TextFieldUtils.h"
#include "core/Pref_Pattwick.h"
#include "menus/MainMenuBar.h"
#include "platform/Appearance.h"
#include "platform/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace
{

QPointer<Wnd_Character_Chart> gChart;

std::function<void()> &beeper()
{
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

// Holds what reaches a hexadecimal or octal field other than by a typed key (a paste, the X11
// selection, the context menu) to the digits of its base; a refused edit leaves the text as it
// was, without a beep. The window's key filter has judged a typed key already.
class DigitsValidator : public QValidator
{
public:
    DigitsValidator(int base, const bool &insertingKey, QObject *parent)
        : QValidator(parent), mBase(base), mInsertingKey(insertingKey)
    {
    }

    State validate(QString &input, int &) const override
    {
        if (!mInsertingKey) {
            const std::optional<QString> text = M_CharacterChart::FilterEditedText(mText, input, mBase);
            if (!text)
                return Invalid;
            input = *text;
        }
        mText = input;
        return Acceptable;
    }

private:
    const int mBase;
    const bool &mInsertingKey;
    mutable QString mText; // the text last let through
};

// The designed frame: the content area is 353 wide (fixed) and 378 high; the list and its bar
// keep 20 pixels below them as the height changes.
constexpr int kWidth = 353;
constexpr int kHeight = 378;
constexpr int kListTop = 48;
constexpr int kListBottomMargin = kHeight - (kListTop + 310);
constexpr int kFontSize = 16;

} // namespace

Wnd_Character_Chart::Wnd_Character_Chart()
    : Wnd_Basic(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Wnd_Character_Chart"));
    Layout();
    CreateControls();
}

Wnd_Character_Chart::~Wnd_Character_Chart()
{
    if (gChart == this)
        gChart = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Entry points

Wnd_Character_Chart *Wnd_Character_Chart::Existing()
{
    return gChart.data();
}

Wnd_Character_Chart *Wnd_Character_Chart::Instance()
{
    if (!gChart) {
        gChart = new Wnd_Character_Chart;
        gChart->show();
    }
    return gChart.data();
}

Wnd_Character_Chart *Wnd_Character_Chart::ShowChart()
{
    Wnd_Character_Chart *chart = gChart.data();
    if (!chart) {
        chart = new Wnd_Character_Chart;
        gChart = chart;
        // The list opens (and places the window) before the kept frame is applied, so the kept
        // Left wins without the window showing at the other place first.
        chart->ensurePolished();
    }
    if (const std::optional<QRect> &bounds = gCharacterChartBounds)
        chart->setGeometry(bounds->left(), bounds->top(), chart->width(), bounds->height());
    WindowRegistry::BringToFront(chart);
    return chart;
}

bool Wnd_Character_Chart::Showing()
{
    return gCharacterChartShowing;
}

void Wnd_Character_Chart::BringForwardIfShowing()
{
    if (!Showing() || !gChart)
        return;
    gChart->show();
    gChart->raise();
}

void Wnd_Character_Chart::SetBeeper(std::function<void()> beep)
{
    beeper() = beep ? std::move(beep) : [] { QApplication::beep(); };
}

// ---------------------------------------------------------------------------------------------
// Construction

void Wnd_Character_Chart::Layout()
{
    setWindowTitle(QStringLiteral("Character Chart"));
    setMinimumSize(kWidth, 200);
    setMaximumSize(kWidth, 32000);
    resize(kWidth, kHeight);
}

void Wnd_Character_Chart::CreateControls()
{
    _CreateControls0();
}

void Wnd_Character_Chart::_CreateControls0()
{
    // The list: four columns sharing the width, one monospaced size for every cell, rows of the
    // font size + 4, no scroll bars of its own.
    lbChart = new LB_KV_VDL(this);
    lbChart->setObjectName(QStringLiteral("lbChart"));
    lbChart->setGeometry(0, kListTop, 337, 310);
    lbChart->setColumnCount(4);
    lbChart->setHorizontalHeaderLabels(
        {QStringLiteral("Char"), QStringLiteral("Dec"), QStringLiteral("Hex"), QStringLiteral("Oct")});
    lbChart->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    lbChart->horizontalHeader()->setSectionsMovable(false);
    QFont listFont = Pref_Pattwick::ApplicableFont(Pref_Pattwick::kDefaultFontName(), 0);
    listFont.setPixelSize(kFontSize);
    lbChart->setFont(listFont);
    lbChart->SetDefaultRowHeight(kFontSize + 4);
    lbChart->SetHeadingIndex(-1);
    lbChart->SetHasVerticalScrollbar(false);
    lbChart->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbChart->SetRowSelectionType(0);
    lbChart->SetAllowRowDragging(false);
    lbChart->Connect({
        [this](LB_KV_VDL *list, qint64 column) { return lbChart_SortColumn(list, column); },
        [this](LB_KV_VDL *list, QScrollBar *&bar) { lbChart_Open(list, bar); },
        [this](LB_KV_VDL *list, qint64 row) { lbChart_RequestRowData(list, row); },
        [this](LB_KV_VDL *list, QMimeData &drag, qint64 row) { return lbChart_DragRow(list, drag, row); },
        [this](LB_KV_VDL *list) { lbChart_Change(list); },
        [this](LB_KV_VDL *list, const QString &key) { return lbChart_KeyDown(list, key); },
        [this](LB_KV_VDL *list, QPainter &g, qint64 row, qint64 column, qint64 x, qint64 y) {
            return lbChart_CellTextPaint(list, g, row, column, x, y);
        },
    });

    sbChart = new QScrollBar(Qt::Vertical, this);
    sbChart->setObjectName(QStringLiteral("sbChart"));
    sbChart->setGeometry(337, kListTop, 16, 310);
    sbChart->setRange(0, 100);
    sbChart->setValue(0);
    sbChart->setSingleStep(1);
    sbChart->setPageStep(20);
    sbChart->setTracking(true);
    sbChart->setFocusPolicy(Qt::TabFocus);
    connect(sbChart, &QScrollBar::valueChanged, this, [this] { sbChart_ValueChanged(sbChart); });

    const QFont smallFont = M_TextFieldUtils::namedFont(QStringLiteral("SmallSystem"));
    auto makeField = [&](const QString &name, int left) {
        auto *field = new QLineEdit(this);
        field->setObjectName(name);
        field->setGeometry(left, 18, 80, 22);
        field->setFont(smallFont);
        // A drop anywhere on the chart is a jump, not text for a field.
        field->setAcceptDrops(false);
        field->installEventFilter(this);
        return field;
    };
    fldFindDecimal = makeField(QStringLiteral("fldFindDecimal"), 91);
    // Seven digits at most: 1114111, the last code point, has seven.
    fldFindDecimal->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), fldFindDecimal));
    connect(fldFindDecimal, &QLineEdit::textChanged, this,
            [this] { fldFindDecimal_TextChange(fldFindDecimal); });
    fldFindHex = makeField(QStringLiteral("fldFindHex"), 174);
    fldFindHex->setValidator(new DigitsValidator(16, mInsertingKey, fldFindHex));
    connect(fldFindHex, &QLineEdit::textChanged, this, [this] { fldFindHex_TextChange(fldFindHex); });
    fldFindOctal = makeField(QStringLiteral("fldFindOctal"), 257);
    fldFindOctal->setValidator(new DigitsValidator(8, mInsertingKey, fldFindOctal));
    connect(fldFindOctal, &QLineEdit::textChanged, this, [this] { fldFindOctal_TextChange(fldFindOctal); });

    Label1 = new QLabel(QStringLiteral("Show:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(2, 19, 75, 20);
    Label1->setFont(M_TextFieldUtils::namedFont(QStringLiteral("System")));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The captions in their creation order: 1 "Dec", 2 "Hex", 0 "Oct", each above its field.
    struct Caption {
        int index;
        const char *text;
        int left;
    };
    for (const Caption &c : {Caption{1, "Dec", 91}, Caption{2, "Hex", 174}, Caption{0, "Oct", 257}}) {
        auto *label = new Wnd_Character_Chart_Labels(c.index, this);
        label->setText(QString::fromLatin1(c.text));
        label->setGeometry(c.left, 0, 80, 20);
        label->setFont(smallFont);
        label->setAlignment(Qt::AlignCenter);
        mLabels << label;
    }
    pApplyCaptionColors();

    setTabOrder(lbChart, sbChart);
    setTabOrder(sbChart, fldFindDecimal);
    setTabOrder(fldFindDecimal, fldFindHex);
    setTabOrder(fldFindHex, fldFindOctal);
}

Wnd_Character_Chart_Labels *Wnd_Character_Chart::Labels(int index) const
{
    for (Wnd_Character_Chart_Labels *label : mLabels) {
        if (label->Index() == index)
            return label;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening, activation, closing

void Wnd_Character_Chart::lbChart_Open(LB_KV_VDL *list, QScrollBar *&scrollBar)
{
    pPlaceBesideDocumentWindow();
    scrollBar = sbChart;
    list->Reset(M_CharacterChart::kCodePointCount, 0, false);
    list->SetAllowRowDragging(true);
}

void Wnd_Character_Chart::pPlaceBesideDocumentWindow()
{
    QWidget *document = nullptr;
    for (QWidget *window : WindowRegistry::Windows()) {
        if (window != this && window->inherits("Wnd_Main")) {
            document = window;
            break;
        }
    }
    if (!document)
        return; // where the window system puts a new window
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    // A window not shown yet has no position of its own: the chart stands level with the
    // document window.
    const QRect frame = document->geometry();
    const qint64 left = M_CharacterChart::PlacedLeft(frame, width(), frame.top(), areas);
    setGeometry(int(left), frame.top(), width(), height());
}

void Wnd_Character_Chart::Open()
{
    gCharacterChartShowing = true;
    setAcceptDrops(true);
}

bool Wnd_Character_Chart::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return Wnd_Basic::event(event);
}

void Wnd_Character_Chart::Event_Activate()
{
    gCharacterChartShowing = true;
}

void Wnd_Character_Chart::closeEvent(QCloseEvent *event)
{
    Event_CancelClose();
    Wnd_Basic::closeEvent(event);
}

void Wnd_Character_Chart::Event_CancelClose()
{
    // The frame as it closes, maximized or not: the chart comes back at the height it had.
    gCharacterChartBounds = geometry();
}

void Wnd_Character_Chart::Close()
{
    // A closed chart is no longer showing: re-activation and Tile Windows leave it closed.
    gCharacterChartShowing = false;
    if (gChart == this)
        gChart = nullptr;
}

void Wnd_Character_Chart::EnableMenuItems()
{
    if (QAction *close = MainMenuBar::Instance().Lookup(QStringLiteral("FileClose")))
        close->setEnabled(true);
}

void Wnd_Character_Chart::resizeEvent(QResizeEvent *event)
{
    Wnd_Basic::resizeEvent(event);
    if (!lbChart)
        return;
    // Only the height changes: the list and its bar follow it, the fields and labels stay.
    const int listHeight = qMax(0, height() - kListTop - kListBottomMargin);
    lbChart->setGeometry(0, kListTop, 337, listHeight);
    sbChart->setGeometry(337, kListTop, 16, listHeight);
}

// ---------------------------------------------------------------------------------------------
// Rows

bool Wnd_Character_Chart::lbChart_SortColumn(LB_KV_VDL *list, qint64 column)
{
    Q_UNUSED(column)
    list->SetHeadingIndex(-1);
    return true;
}

void Wnd_Character_Chart::lbChart_RequestRowData(LB_KV_VDL *list, qint64 row)
{
    const M_CharacterChart::RowCells cells = M_CharacterChart::CellsFor(row);
    list->SetCell(row, 0, cells.Char);
    list->SetCellTag(row, 0, cells.Valid);
    list->SetCell(row, 1, cells.Dec);
    list->SetCell(row, 2, cells.Hex);
    list->SetCell(row, 3, cells.Oct);
}

bool Wnd_Character_Chart::lbChart_CellTextPaint(LB_KV_VDL *list, QPainter &g, qint64 row, qint64 column,
                                                qint64 x, qint64 y)
{
    Q_UNUSED(column)
    Q_UNUSED(x)
    Q_UNUSED(y)
    if (!list->CellTag(row, 0).toBool())
        g.setPen(QColor(0xFF, 0, 0));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Selection, scroll bar, jumps

void Wnd_Character_Chart::lbChart_Change(LB_KV_VDL *list)
{
    const qint64 row = list->ListIndexVDL();
    const bool none = row == -1;
    const QString texts[] = {none ? QString() : M_CharacterChart::DecimalText(row),
                             none ? QString() : M_CharacterChart::HexText(row),
                             none ? QString() : M_CharacterChart::OctalText(row)};
    QLineEdit *const fields[] = {fldFindDecimal, fldFindHex, fldFindOctal};
    // The field being typed in keeps its text as typed.
    for (int i = 0; i < 3; ++i) {
        if (focusWidget() != fields[i])
            fields[i]->setText(texts[i]);
    }
}

void Wnd_Character_Chart::sbChart_ValueChanged(QScrollBar *bar)
{
    lbChart->SetScrollPosition(bar->value());
}

void Wnd_Character_Chart::fldFindDecimal_TextChange(QLineEdit *field)
{
    pJumpFrom(field, 10);
}

void Wnd_Character_Chart::fldFindHex_TextChange(QLineEdit *field)
{
    pJumpFrom(field, 16);
}

void Wnd_Character_Chart::fldFindOctal_TextChange(QLineEdit *field)
{
    pJumpFrom(field, 8);
}

void Wnd_Character_Chart::pJumpFrom(QLineEdit *field, int base)
{
    // Only what the user types jumps; the list's own writes into the other fields do not.
    if (focusWidget() != field)
        return;
    const QString text = field->text();
    if (text.isEmpty())
        return;
    pShowDecimalValue(M_CharacterChart::ParseNumber(text, base));
}

void Wnd_Character_Chart::pShowDecimalValue(qint64 codePoint)
{
    // Anything outside the code points acts as the nearest value outside them.
    const qint64 v = qBound<qint64>(-1, codePoint, M_CharacterChart::kCodePointCount);
    // The row before the target comes to the top, so the target shows with one row above it.
    if (!lbChart->DataRowIsVisible(v))
        lbChart->SetScrollPositionDataRow(v - 1);
    lbChart->SetListIndexVDL(false, v);
}

// ---------------------------------------------------------------------------------------------
// Keys

void Wnd_Character_Chart::fldFindDecimal_GotFocus(QLineEdit *field)
{
    field->selectAll();
}

bool Wnd_Character_Chart::fldFindHex_KeyDown(QLineEdit *field, const QString &key)
{
    return pDigitKeyDown(field, key, 16);
}

bool Wnd_Character_Chart::fldFindOctal_KeyDown(QLineEdit *field, const QString &key)
{
    return pDigitKeyDown(field, key, 8);
}

bool Wnd_Character_Chart::pDigitKeyDown(QLineEdit *field, const QString &key, int base)
{
    const M_CharacterChart::DigitKey answer = M_CharacterChart::FilterDigitKey(key, base);
    switch (answer.Answer) {
    case M_CharacterChart::KeyAnswer::Insert: {
        const QScopedValueRollback inserting(mInsertingKey, true);
        field->insert(answer.Text);
        return true;
    }
    case M_CharacterChart::KeyAnswer::Beep:
        beeper()();
        return true;
    case M_CharacterChart::KeyAnswer::LeaveToField:
        break;
    }
    return false;
}

bool Wnd_Character_Chart::lbChart_KeyDown(LB_KV_VDL *list, const QString &key)
{
    Q_UNUSED(list)
    const std::optional<qint64> codePoint = M_CharacterChart::ListKeyCodePoint(key);
    if (!codePoint)
        return false;
    pShowDecimalValue(*codePoint);
    return true;
}

bool Wnd_Character_Chart::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || (field != fldFindDecimal && field != fldFindHex && field != fldFindOctal))
        return Wnd_Basic::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Coming back to the window or from a context menu is no new visit to the field, unless
        // the window comes back by a click into the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            fldFindDecimal_GotFocus(field);
        mFocusClickField = field;
        mFocusClick = reason == Qt::MouseFocusReason          ? FocusClick::Expected
                      : reason == Qt::ActiveWindowFocusReason ? FocusClick::MaybeActivating
                                                              : FocusClick::None;
        break;
    }
    case QEvent::FocusOut:
        mFocusClick = FocusClick::None;
        break;
    case QEvent::MouseButtonPress:
        // The press that gave the focus would place the caret and lose the whole-text selection
        // made on focus; it is kept, so the first key typed replaces the number. A press that
        // comes before any other input after the window came back activated it.
        if (field == mFocusClickField &&
            (mFocusClick == FocusClick::Expected || mFocusClick == FocusClick::MaybeActivating)) {
            if (mFocusClick == FocusClick::MaybeActivating)
                fldFindDecimal_GotFocus(field);
            mFocusClick = FocusClick::Held;
            return true;
        }
        mFocusClick = FocusClick::None;
        break;
    case QEvent::MouseMove:
        // The held click's moves would select from the caret; a move before any press means the
        // window came back some other way.
        if (field == mFocusClickField && mFocusClick == FocusClick::Held)
            return true;
        if (field == mFocusClickField && mFocusClick == FocusClick::MaybeActivating)
            mFocusClick = FocusClick::None;
        break;
    case QEvent::MouseButtonRelease:
        if (field == mFocusClickField && mFocusClick == FocusClick::Held) {
            mFocusClick = FocusClick::None;
            return true;
        }
        break;
    case QEvent::KeyPress: {
        if (field == mFocusClickField && mFocusClick == FocusClick::MaybeActivating)
            mFocusClick = FocusClick::None;
        if (field == fldFindDecimal)
            break; // its validator decides
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts (copy, paste, select all, undo...) are the field's; the special keys are
        // judged whatever the modifiers.
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            key->key() < Qt::Key_Escape)
            break;
        const QString text = M_Keyboard::KeyText(key);
        const bool handled =
            field == fldFindHex ? fldFindHex_KeyDown(field, text) : fldFindOctal_KeyDown(field, text);
        if (handled)
            return true;
        break;
    }
    default:
        break;
    }
    return Wnd_Basic::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Dragging out and in

bool Wnd_Character_Chart::lbChart_DragRow(LB_KV_VDL *list, QMimeData &drag, qint64 row)
{
    Q_UNUSED(list)
    drag.setText(M_CharacterChart::DragText(row));
    return true;
}

namespace
{
// Qt reports a list of files or addresses as text too (hasText, text()); only text that the drag
// itself carries counts here.
bool carriesText(const QMimeData &data)
{
    const QStringList formats = data.formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString &format) { return format.startsWith(QLatin1String("text/plain")); });
}

// The chart only reads the text, so a drag is taken as a copy and its source keeps the text. A
// drag that offers no copy (only a move) is refused: over X11 a source in another program learns
// the action from the answers to its moves, and a move it was told of deletes its text whatever
// the drop then reports.
bool acceptTextDrag(QDropEvent *event)
{
    if (!carriesText(*event->mimeData()) || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}
} // namespace

void Wnd_Character_Chart::dragEnterEvent(QDragEnterEvent *event)
{
    acceptTextDrag(event);
}

void Wnd_Character_Chart::dragMoveEvent(QDragMoveEvent *event)
{
    acceptTextDrag(event);
}

void Wnd_Character_Chart::dropEvent(QDropEvent *event)
{
    if (acceptTextDrag(event))
        Event_DropObject(*event->mimeData());
}

void Wnd_Character_Chart::Event_DropObject(const QMimeData &data)
{
    if (!carriesText(data))
        return;
    // An empty text has no first character: nothing to jump to.
    if (const std::optional<qint64> codePoint =
            M_CharacterChart::FirstCodePoint(M_CharacterChart::DroppedText(data)))
        pShowDecimalValue(*codePoint);
}

// ---------------------------------------------------------------------------------------------
// Appearance

void Wnd_Character_Chart::changeEvent(QEvent *event)
{
    Wnd_Basic::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        pApplyCaptionColors();
}

void Wnd_Character_Chart::pApplyCaptionColors()
{
    const QColor wanted = M_CharacterChart::CaptionColor(Appearance::isDarkMode());
    Wnd_Character_Chart_Labels *first = Labels(0);
    if (!first || first->palette().color(QPalette::WindowText) == wanted)
        return;
    for (int index : {0, 1, 2}) {
        if (Wnd_Character_Chart_Labels *label = Labels(index)) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, wanted);
            label->setPalette(palette);
        }
    }
}
