/*
 * Draws a push button by hand and turns presses and the space key into an action or a pop-up menu.
 * The setters store a value and ask for a repaint, and painting lays the shape, the menu triangle
 * and the caption over each other from those values. Mouse and key input first passes a hook that
 * can stop it, then meets in DoAction, which emits Action or runs the menu. The menu comes from
 * SetMenu or from text rows, and each way refuses to start while the other is in use.
 */
#include "widgets/bevelButtonReplacement.h"

#include "platform/Appearance.h"
#include "platform/RuntimeException.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace
{

const QColor kSelectedFill(0x8C, 0xBA, 0xFF);
const QColor kOrdinaryFill(0xFF, 0xFE, 0xFE);
const QColor kBlack(0, 0, 0);
// Corner diameter. Qt takes radii, so the drawing code halves it to 4.5.
constexpr double kArc = 9;
// The 9.5 in DrawBackAndBevel is half of this, so the two must change together.
constexpr double kCircle = 19;

// Pixel-exact shapes: a 1-pixel outline of x, y, w, h covers the pixels x .. x + w - 1.
QRectF outline(double x, double y, double w, double h)
{
    // The half pixel puts a 1-pixel pen in the middle of its pixels: x 0 and w 20 give a line from
    // 0.5 to 19.5, which inks 0 to 20, the pixels 0 to 19.
    return QRectF(x + 0.5, y + 0.5, w - 1, h - 1);
}

// Holds the painter's anti-aliasing on while a layer draws and puts it back afterwards.
class AntiAliased
{
public:
    explicit AntiAliased(QPainter &g) : mPainter(g), mWas(g.testRenderHint(QPainter::Antialiasing))
    {
        // mWas has already taken the old hint in the initializer list; reading it after this line
        // would always give true.
        g.setRenderHint(QPainter::Antialiasing, true);
    }
    ~AntiAliased() { mPainter.setRenderHint(QPainter::Antialiasing, mWas); }

private:
    QPainter &mPainter;
    bool mWas;
};

} // namespace

bevelButtonReplacement::bevelButtonReplacement(QWidget *parent) : QWidget(parent)
{
    // Qt must go on painting the background first, since the round shapes leave the corners of the
    // widget bare.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bevelButtonReplacement::~bevelButtonReplacement() = default;

// Pastes the name into both the method and the field: BEVEL_SETTER(Bold, bool) defines SetBold,
// which writes mBold. Each field must therefore be called m plus the setter's name.
#define BEVEL_SETTER(Name, Type)                                                                             \
    void bevelButtonReplacement::Set##Name(Type value)                                                       \
    {                                                                                                        \
        m##Name = value;                                                                                     \
        update();                                                                                            \
    }
BEVEL_SETTER(BackColor, const QColor &)
BEVEL_SETTER(Bevel, int)
BEVEL_SETTER(Bold, bool)
BEVEL_SETTER(ButtonType, int)
BEVEL_SETTER(Caption, const QString &)
BEVEL_SETTER(CaptionAlign, int)
BEVEL_SETTER(CaptionDelta, int)
BEVEL_SETTER(CaptionPlacement, int)
BEVEL_SETTER(HasBackColor, bool)
BEVEL_SETTER(HasMenu, int)
BEVEL_SETTER(Icon, const QPixmap &)
BEVEL_SETTER(IconAlign, int)
BEVEL_SETTER(IconDX, int)
BEVEL_SETTER(IconDY, int)
BEVEL_SETTER(Italic, bool)
BEVEL_SETTER(MenuValue, int)
BEVEL_SETTER(TextColor, const QColor &)
BEVEL_SETTER(TextFont, const QString &)
BEVEL_SETTER(TextSize, int)
BEVEL_SETTER(TextUnit, FontUnits)
BEVEL_SETTER(Underline, bool)
BEVEL_SETTER(Value, bool)
#undef BEVEL_SETTER

void bevelButtonReplacement::SetUseBevelButtonTextColor(bool value)
{
    // Shows at the next repaint.
    mUseBevelButtonTextColor = value;
}

void bevelButtonReplacement::AddRow(const QString &text)
{
    // mMenu is a QPointer, so rows are accepted again once the menu given to SetMenu has been
    // deleted.
    if (mMenu)
        RaiseMenuError();
    mMenuTextRows << text;
}

void bevelButtonReplacement::AddSeparator()
{
    AddRow(QStringLiteral("-"));
}

void bevelButtonReplacement::DeleteAllRows()
{
    // Needs no check against mMenu, as rows cannot exist beside it. Once the rows are cleared,
    // SetMenu is allowed.
    mMenuTextRows.clear();
}

QString bevelButtonReplacement::List(int index) const
{
    if (index < 0 || index >= mMenuTextRows.size())
        throw OutOfBoundsException();
    return mMenuTextRows.at(index);
}

void bevelButtonReplacement::RemoveRow(int index)
{
    if (mMenu)
        RaiseMenuError();
    if (index < 0 || index >= mMenuTextRows.size())
        throw OutOfBoundsException();
    mMenuTextRows.removeAt(index);
}

void bevelButtonReplacement::SetMenu(QMenu *menu)
{
    // Applies to nullptr as well: while there are rows, even removing the menu raises.
    if (!mMenuTextRows.isEmpty())
        RaiseMenuError();
    mMenu = menu;
}

void bevelButtonReplacement::RaiseMenuError() const
{
    // Always throws. Callers rely on that and go straight on to their change without a return.
    throw UnsupportedOperationException(
        QStringLiteral("You may use SetMenu or the menu functions, but not both"));
}

QPoint bevelButtonReplacement::FigureMenuPopupLocation() const
{
    return mapToGlobal(mHasMenu == 1 ? QPoint(0, height()) : QPoint(width(), 0));
}

QString bevelButtonReplacement::FitCaption(const QString &caption, double width,
                                           const std::function<double(const QString &)> &stringWidth)
{
    // Cut whole characters, so a character outside the BMP never loses half of itself.
    const QList<uint> chars = caption.toUcs4();
    // With an odd count the right half is the longer one: 5 characters split into 2 and 3.
    const qsizetype half = chars.size() / 2;
    QList<uint> left = chars.mid(0, half);
    QList<uint> right = chars.mid(half);
    // Stays empty until something is cut, so a caption that fits comes back unchanged.
    QString mark;
    auto joined = [&] {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(left.constData()), left.size()) + mark +
               QString::fromUcs4(reinterpret_cast<const char32_t *>(right.constData()), right.size());
    };
    QString fitted = joined();
    // The two 2s are the margins DrawCaption leaves at the sides. With characters and mark 10 wide
    // and a width of 45, "Abcdef" needs 64, "Ab…ef" needs 54 and "A…f" needs 34, which fits. When
    // both halves are used up the mark alone is returned, even if it is too wide.
    while (stringWidth(fitted) + 2 + 2 > width && !(left.isEmpty() && right.isEmpty())) {
        if (!left.isEmpty())
            left.removeLast();
        if (!right.isEmpty())
            right.removeFirst();
        mark = QStringLiteral("\u2026");
        fitted = joined();
    }
    return fitted;
}

bool bevelButtonReplacement::MouseDown(int x, int y)
{
    return MouseDownHandler ? MouseDownHandler(x, y) : false;
}

bool bevelButtonReplacement::KeyDown(const QString &key)
{
    return KeyDownHandler ? KeyDownHandler(key) : false;
}

bool bevelButtonReplacement::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (mOpening.IsOpeningEvent(event))
        emit Open();
    return result;
}

void bevelButtonReplacement::keyPressEvent(QKeyEvent *event)
{
    // Every key that reaches the button counts as handled.
    event->accept();
    if (KeyDown(event->text()))
        return;
    if (event->text() == QLatin1String(" "))
        DoAction();
}

void bevelButtonReplacement::mousePressEvent(QMouseEvent *event)
{
    update();
    // Set before the hook is asked and taken back if the hook stops the press; the release
    // performs the action only if it finds both this and mMouseIsDown set.
    mRaiseActionEvent = true;
    const QPoint at = event->position().toPoint();
    const bool stopped = MouseDown(at.x(), at.y());
    if (stopped)
        mRaiseActionEvent = false;
    // A menu opens on the press. Returning before mMouseIsDown is set keeps the release that
    // follows from running DoAction a second time.
    if (mHasMenu == 1 || mHasMenu == 2) {
        if (!stopped)
            DoAction();
        return;
    }
    mMouseIsDown = true;
}

void bevelButtonReplacement::mouseReleaseEvent(QMouseEvent *)
{
    // Wherever the pointer is at release, the press performs the action.
    if (mRaiseActionEvent && mMouseIsDown) {
        // Cleared before the action, so a release that arrives while a slot runs its own event
        // loop does not perform it again.
        mRaiseActionEvent = false;
        DoAction();
    }
    mMouseIsDown = false;
    update();
}

void bevelButtonReplacement::ClearIsMenuShowing()
{
    mIsMenuShowing = false;
}

void bevelButtonReplacement::DoAction()
{
    if (mHasMenu != 1 && mHasMenu != 2) {
        emit Action();
        return;
    }
    // Also covers the 250 ms after closing, so a press that both closes the menu and reaches the
    // button does not open it again.
    if (mIsMenuShowing)
        return;

    QMenu *menu = mMenu;
    // Owns the menu built from rows until this method ends. The chosen action belongs to that
    // menu, so slots of MenuAction may use it only during the signal. Building it anew each time
    // lets changed rows show at the next opening.
    std::unique_ptr<QMenu> rowsMenu;
    if (!menu && !mMenuTextRows.isEmpty()) {
        rowsMenu = std::make_unique<QMenu>();
        for (const QString &row : std::as_const(mMenuTextRows)) {
            if (row == QLatin1String("-"))
                rowsMenu->addSeparator();
            else
                rowsMenu->addAction(row);
        }
        menu = rowsMenu.get();
    }
    // Must come before mIsMenuShowing is set: with nothing to show, no timer would ever clear the
    // flag.
    if (!menu)
        return;

    const QPoint at = FigureMenuPopupLocation();
    mIsMenuShowing = true;
    QPointer<bevelButtonReplacement> self(this);
    QAction *chosen = menu->exec(at);
    // The menu's own event loop may have closed the window and this button with it.
    if (!self)
        return;
    // Passing this as the context drops the timer if the button is deleted before it fires.
    QTimer::singleShot(250, this, &bevelButtonReplacement::ClearIsMenuShowing);
    if (chosen)
        emit MenuAction(chosen);
}

QFont bevelButtonReplacement::captionFont() const
{
    QFont font;
    if (mTextFont.isEmpty() || mTextFont == QLatin1String("System"))
        font = QApplication::font();
    else if (mTextFont == QLatin1String("SmallSystem"))
        font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    else
        font = QFont(mTextFont);
    // A size of 0 or less keeps the size of the chosen font.
    if (mTextSize > 0) {
        switch (mTextUnit) {
        case Pixel:
            font.setPixelSize(mTextSize);
            break;
        case Inch:
            // A point is 1/72 inch: 2 inches give 144 points, and 10 millimeters below give about
            // 28.3.
            font.setPointSizeF(mTextSize * 72.0);
            break;
        case Millimeter:
            font.setPointSizeF(mTextSize * 72.0 / 25.4);
            break;
        default:
            font.setPointSizeF(mTextSize);
            break;
        }
    }
    // Written even when false, so a base font that is bold by itself loses it unless mBold is set.
    font.setBold(mBold);
    font.setItalic(mItalic);
    font.setUnderline(mUnderline);
    return font;
}

QColor bevelButtonReplacement::indicatorColor() const
{
    // Colours the caption and the arrow of bevel 7 as well as the menu triangle; mTextColor has no
    // effect while the switch is off.
    return mUseBevelButtonTextColor ? mTextColor : kBlack;
}

void bevelButtonReplacement::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    // The background must come first, as it would cover the other two. Layers restore only the
    // anti-aliasing, so each one sets the pen, brush or font it needs.
    DrawBackAndBevel(g);
    DrawMenuIndicator(g);
    DrawCaption(g);
}

void bevelButtonReplacement::DrawBackAndBevel(QPainter &g)
{
    AntiAliased aa(g);
    const double W = width();
    const double H = height();

    QColor fill;
    // A back colour wins in every state; without one, black for a press takes precedence over the
    // selected and ordinary fills.
    if (mMouseIsDown && mHasMenu == 0)
        fill = mHasBackColor ? mBackColor : kBlack;
    else
        fill = mHasBackColor ? mBackColor : (mValue ? kSelectedFill : kOrdinaryFill);

    // Truncated to whole pixels so that the outline stays sharp. A width of 25 gives 12 - 9.5 =
    // 2.5, hence 2: the circle covers pixels 2 to 20.
    const double circleX = std::trunc(std::trunc(W * 0.5) - 9.5);
    const double circleY = std::trunc(std::trunc(H * 0.5) - 9.5);
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    switch (mBevel) {
    case 3:
        g.drawRoundedRect(QRectF(0, 0, W, H), kArc / 2, kArc / 2);
        break;
    case 7:
        g.drawRoundedRect(QRectF(0, H * 0.5 - 10, 20, 20), kArc / 2, kArc / 2);
        break;
    case 5:
    case 6:
        g.drawEllipse(QRectF(circleX, circleY, kCircle, kCircle));
        break;
    default:
        if (Appearance::isDarkMode() || mValue) {
            g.fillRect(QRectF(0, 0, W, H), fill);
        } else {
            // The light look: a grey gradient, one row per pixel, whatever the fill colour.
            for (int i = 0; i <= height(); ++i) {
                // Runs from 233 at the top towards 247: in a button 20 high, row 10 gets 116.5 +
                // 123.5 = 240.
                const int v = static_cast<int>((1 - i / H) * 233 + (i / H) * 247);
                g.fillRect(QRectF(-1, i, W + 2, 1), QColor(v, v, v));
            }
        }
        break;
    }

    g.setPen(QPen(palette().color(QPalette::Dark), 1));
    g.setBrush(Qt::NoBrush);
    // Drawn after the fill so that the frame lies on top. A bevel outside 0 to 7 has a fill but no
    // frame.
    switch (mBevel) {
    case 0:
    case 1:
    case 2:
    case 4:
        g.drawRect(outline(0, 0, W, H));
        break;
    case 3:
        g.drawRoundedRect(outline(0, 0, W, H), kArc / 2, kArc / 2);
        break;
    case 5:
    case 6:
        g.drawEllipse(outline(circleX, circleY, kCircle, kCircle));
        break;
    case 7:
        g.drawRoundedRect(outline(0, H * 0.5 - 10, 20, 20), kArc / 2, kArc / 2);
        break;
    default:
        break;
    }
}

void bevelButtonReplacement::DrawMenuIndicator(QPainter &g)
{
    // Bevel 7 has an arrow of its own, drawn by DrawCaption.
    if (mBevel == 7)
        return;
    AntiAliased aa(g);
    QPolygonF triangle;
    if (mHasMenu == 1)
        triangle << QPointF(-3, 0) << QPointF(0, 3) << QPointF(3, 0);
    else if (mHasMenu == 2)
        triangle << QPointF(0, -3) << QPointF(0, 3) << QPointF(3, 0);
    else
        return;
    // The points above are relative to a spot 10 from the right and 8 from the bottom: at 60 by
    // 22, the downward triangle has its corners at (47, 14), (50, 17) and (53, 14).
    triangle.translate(width() - 10, height() - 8);
    g.setPen(QPen(indicatorColor(), 1));
    g.setBrush(indicatorColor());
    g.drawPolygon(triangle);
}

void bevelButtonReplacement::DrawCaption(QPainter &g)
{
    AntiAliased aa(g);
    const QColor color = indicatorColor();
    // The arrow takes the place of the caption, which is not drawn for this bevel.
    if (mBevel == 7) {
        g.setPen(QPen(color, 1));
        g.drawLine(QPointF(6.5, 8.5), QPointF(10, 12.5));
        g.drawLine(QPointF(13.5, 8.5), QPointF(10, 12.5));
        return;
    }
    if (mCaption.isEmpty())
        return;
    const double W = width();
    const double H = height();
    g.setFont(captionFont());
    const QFontMetricsF metrics(g.font());
    auto stringWidth = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    // A fitted copy: the caption itself stays whole for a wider moment.
    const QString caption = FitCaption(mCaption, W, stringWidth);
    // The wrap width exceeds the button's, so a fitted caption is not wrapped for lack of room.
    const double h =
        metrics.boundingRect(QRectF(0, 0, width() + 10, 1e6), Qt::TextWordWrap, caption).height();
    double x;
    // With a width of 100 and a text 40 wide, x is 2 on the left, 58 on the right and 30 in the
    // centre, which is also the choice for unlisted values.
    switch (mCaptionAlign) {
    case 0:
    case 2:
        x = 2;
        break;
    case 1:
        x = std::trunc(W - 2 - stringWidth(caption));
        break;
    default:
        x = std::trunc(W * 0.5 - stringWidth(caption) * 0.5);
        break;
    }
    // drawText at a point expects the baseline, not the top, hence the ascent: height 22, text
    // height 16 and ascent 12 give 3 + 12 = 15.
    const double baseline = std::trunc((H - std::trunc(h)) * 0.5 + metrics.ascent());
    g.setPen(color);
    // mCaptionDelta shifts the text after fitting and alignment, whichever alignment is chosen.
    g.drawText(QPointF(x + mCaptionDelta, baseline), caption);
}
