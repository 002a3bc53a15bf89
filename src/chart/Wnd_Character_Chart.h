#pragma once

#include "widgets/Wnd_Basic.h"

#include <QList>
#include <QRect>
#include <functional>
#include <optional>

class LB_KV_VDL;
class QLabel;
class QLineEdit;
class QMimeData;
class QPainter;
class QScrollBar;
class Wnd_Character_Chart_Labels;

// The character chart: every code point, U+0000 to U+10FFFF, one row each with its character and
// its decimal, hexadecimal and octal value. The user reaches a code point by typing its number
// into a jump field, typing or dropping a character, or scrolling, and drags a row out as its
// character. One floating window while open, 353 wide and 200 to 32000 high, placed beside the
// front document window; it deletes itself when closed and keeps its frame for the next opening.
//
// The shell's entry points are the static functions below: Window > Character Chart calls
// ShowChart(); re-activation and Tile Windows ask Showing() and bring the chart forward with
// BringForwardIfShowing() (or hide and show Existing()).
class Wnd_Character_Chart : public Wnd_Basic
{
    Q_OBJECT

public:
    ~Wnd_Character_Chart() override;

    // --- Entry points ---------------------------------------------------------------------------
    // The open chart, or nullptr.
    static Wnd_Character_Chart *Existing();
    // The open chart; when none is open, a new one is built and shown (the list opens and places
    // the window beside the front document window).
    static Wnd_Character_Chart *Instance();
    // Window > Character Chart: the chart (built when none is open), put at the Top, Left and
    // Height it had when it last closed (the width stays), shown and brought to the front.
    static Wnd_Character_Chart *ShowChart();
    // True from the chart's opening until it closes.
    static bool Showing();
    // True while the chart is open: set when it opens and at each activation, cleared when it
    // closes. The shell's re-activation and Tile Windows bring the chart forward only then.
    static inline bool gCharacterChartShowing = false;
    // The chart's frame when it last closed (held in memory only): ShowChart puts an opening
    // chart back there.
    static inline std::optional<QRect> gCharacterChartBounds;
    // Puts an open chart in front of the document windows without taking the focus; nothing
    // when no chart is open.
    static void BringForwardIfShowing();
    // The system beep of the jump fields; tests count it.
    static void SetBeeper(std::function<void()> beeper);

    // --- Construction ---------------------------------------------------------------------------
    virtual void Layout();
    virtual void CreateControls();
    virtual void _CreateControls0();

    // --- Controls (named as their objectName) ---------------------------------------------------
    LB_KV_VDL *lbChart = nullptr;
    QScrollBar *sbChart = nullptr;
    QLineEdit *fldFindDecimal = nullptr;
    QLineEdit *fldFindHex = nullptr;
    QLineEdit *fldFindOctal = nullptr;
    QLabel *Label1 = nullptr;
    // The column captions by index: 0 "Oct", 1 "Dec", 2 "Hex"; nullptr for any other index.
    Wnd_Character_Chart_Labels *Labels(int index) const;

    // --- Handlers of the controls' events -------------------------------------------------------
    bool lbChart_SortColumn(LB_KV_VDL *list, qint64 column);
    void lbChart_Open(LB_KV_VDL *list, QScrollBar *&scrollBar);
    void lbChart_RequestRowData(LB_KV_VDL *list, qint64 row);
    bool lbChart_DragRow(LB_KV_VDL *list, QMimeData &drag, qint64 row);
    void lbChart_Change(LB_KV_VDL *list);
    bool lbChart_KeyDown(LB_KV_VDL *list, const QString &key);
    bool lbChart_CellTextPaint(LB_KV_VDL *list, QPainter &g, qint64 row, qint64 column, qint64 x, qint64 y);
    void sbChart_ValueChanged(QScrollBar *bar);
    void fldFindDecimal_TextChange(QLineEdit *field);
    void fldFindHex_TextChange(QLineEdit *field);
    void fldFindOctal_TextChange(QLineEdit *field);
    // One body for the three fields: selects the field's whole text.
    void fldFindDecimal_GotFocus(QLineEdit *field);
    // The hexadecimal and octal fields' key filters, for a key typed without Ctrl, Alt or Meta.
    bool fldFindHex_KeyDown(QLineEdit *field, const QString &key);
    bool fldFindOctal_KeyDown(QLineEdit *field, const QString &key);

protected:
    // Event_Open, Event_EnableMenuItems and Close as Wnd_Basic raises them.
    void Open() override;
    void EnableMenuItems() override;
    void Close() override;

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Wnd_Character_Chart();

    void Event_Activate();
    void Event_CancelClose();
    void Event_DropObject(const QMimeData &data);
    void pShowDecimalValue(qint64 codePoint);
    void pJumpFrom(QLineEdit *field, int base);
    bool pDigitKeyDown(QLineEdit *field, const QString &key, int base);
    void pPlaceBesideDocumentWindow();
    void pApplyCaptionColors();

    QList<Wnd_Character_Chart_Labels *> mLabels;
    // The click that gives a jump field the focus, from the focus to the release: expected when
    // a press gave the focus, maybe coming when the window gave it back on activation, held from
    // the swallowed press to its release.
    enum class FocusClick { None, Expected, MaybeActivating, Held };
    QLineEdit *mFocusClickField = nullptr;
    FocusClick mFocusClick = FocusClick::None;
    // While a typed key's digits go in: the key filter has judged them already.
    bool mInsertingKey = false;
};
