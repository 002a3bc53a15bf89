#pragma once

#include "widgets/ControlOpening.h"

#include <QColor>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QPainter;

// A push button drawn by the program: a caption on a filled, framed shape, a selected look
// (Value) that its owner switches, and an optional pop-up menu below (HasMenu 1) or to the right
// (HasMenu 2), given whole with SetMenu or built from text rows.
class bevelButtonReplacement : public QWidget
{
    Q_OBJECT

public:
    // Units of TextSize.
    enum FontUnits : quint8 { Default = 0, Pixel = 1, Point = 2, Inch = 3, Millimeter = 4 };

    explicit bevelButtonReplacement(QWidget *parent = nullptr);
    ~bevelButtonReplacement() override;

    // Every setter but SetUseBevelButtonTextColor repaints, also when the value is unchanged.
    QColor BackColor() const { return mBackColor; }
    void SetBackColor(const QColor &value);
    int Bevel() const { return mBevel; }
    void SetBevel(int value);
    bool Bold() const { return mBold; }
    void SetBold(bool value);
    int ButtonType() const { return mButtonType; }
    void SetButtonType(int value);
    // The full caption; painting draws a copy shortened to fit.
    QString Caption() const { return mCaption; }
    void SetCaption(const QString &value);
    int CaptionAlign() const { return mCaptionAlign; }
    void SetCaptionAlign(int value);
    int CaptionDelta() const { return mCaptionDelta; }
    void SetCaptionDelta(int value);
    int CaptionPlacement() const { return mCaptionPlacement; }
    void SetCaptionPlacement(int value);
    bool HasBackColor() const { return mHasBackColor; }
    void SetHasBackColor(bool value);
    int HasMenu() const { return mHasMenu; }
    void SetHasMenu(int value);
    QPixmap Icon() const { return mIcon; }
    void SetIcon(const QPixmap &value);
    int IconAlign() const { return mIconAlign; }
    void SetIconAlign(int value);
    int IconDX() const { return mIconDX; }
    void SetIconDX(int value);
    int IconDY() const { return mIconDY; }
    void SetIconDY(int value);
    bool Italic() const { return mItalic; }
    void SetItalic(bool value);
    int MenuValue() const { return mMenuValue; }
    void SetMenuValue(int value);
    QColor TextColor() const { return mTextColor; }
    void SetTextColor(const QColor &value);
    // "System" is the application font, "SmallSystem" the smallest readable one.
    QString TextFont() const { return mTextFont; }
    void SetTextFont(const QString &value);
    int TextSize() const { return mTextSize; }
    void SetTextSize(int value);
    FontUnits TextUnit() const { return mTextUnit; }
    void SetTextUnit(FontUnits value);
    bool Underline() const { return mUnderline; }
    void SetUnderline(bool value);
    bool UseBevelButtonTextColor() const { return mUseBevelButtonTextColor; }
    void SetUseBevelButtonTextColor(bool value);
    bool Value() const { return mValue; }
    void SetValue(bool value);

    // Menu rows; a row "-" is a separator. Rows and SetMenu exclude each other: mixing them
    // raises UnsupportedOperationException and changes nothing.
    void AddRow(const QString &text);
    void AddSeparator();
    void DeleteAllRows();
    // Raises OutOfBoundsException outside 0 .. last row.
    QString List(int index) const;
    void RemoveRow(int index);
    // Keeps the menu itself, not a copy; nullptr removes it.
    void SetMenu(QMenu *menu);
    QMenu *Menu() const { return mMenu; }

    // The menu is open, or closed less than 250 ms ago; presses are ignored meanwhile.
    bool IsMenuShowing() const { return mIsMenuShowing; }
    // Global position where the menu opens: under the lower-left corner or beside the
    // upper-right corner.
    QPoint FigureMenuPopupLocation() const;

    // The caption with characters cut from its middle and "…" in their place until it fits in
    // width (text width + 4); whole characters only.
    static QString FitCaption(const QString &caption, double width,
                              const std::function<double(const QString &)> &stringWidth);

    // Return true to stop the press (no Action, no menu) or the key.
    std::function<bool(int x, int y)> MouseDownHandler;
    std::function<bool(const QString &key)> KeyDownHandler;

    bool mMouseIsDown = false;

signals:
    void Action();
    void MenuAction(QAction *item);
    void Open();

protected:
    virtual bool MouseDown(int x, int y);
    virtual bool KeyDown(const QString &key);

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void ClearIsMenuShowing();
    void DoAction();
    void RaiseMenuError() const;
    void DrawBackAndBevel(QPainter &g);
    void DrawMenuIndicator(QPainter &g);
    void DrawCaption(QPainter &g);
    QFont captionFont() const;
    QColor indicatorColor() const;

    QColor mBackColor = QColor(0, 0, 0);
    int mBevel = 0;
    bool mBold = false;
    int mButtonType = 0;
    QString mCaption;
    int mCaptionAlign = 0;
    int mCaptionDelta = 0;
    int mCaptionPlacement = 0;
    bool mHasBackColor = false;
    int mHasMenu = 0;
    QPixmap mIcon;
    int mIconAlign = 0;
    int mIconDX = 0;
    int mIconDY = 0;
    bool mIsMenuShowing = false;
    bool mItalic = false;
    QPointer<QMenu> mMenu;
    QStringList mMenuTextRows;
    int mMenuValue = 0;
    bool mRaiseActionEvent = false;
    QColor mTextColor = QColor(0, 0, 0);
    QString mTextFont;
    int mTextSize = 0;
    FontUnits mTextUnit = Default;
    bool mUnderline = false;
    bool mUseBevelButtonTextColor = false;
    bool mValue = false;
    ControlOpening mOpening;
};
