/*
 * Builds check boxes and labels at fixed places in a dialog, measures the bold width of a label,
 * and lets Return in a pattern field press a button. Controls are children of the widget passed
 * in, so Qt deletes them with it. The key handling lives in a filter object that sees the field's
 * events before the field does.
 */
#include "dialogs/M_DialogControls.h"

#include "core/M_TextFieldUtils.h"
#include "editors/EF_Pattern.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace M_DialogControls
{

namespace
{
// The dialogs keep 20 points between their controls and the window's right edge.
constexpr int kWindowMargin = 20;

class ReturnToButton : public QObject
{
public:
    ReturnToButton(EF_Pattern *field, QPushButton *button) : QObject(field), mField(field), mButton(button)
    {
        // The filter is the field's child and dies with it, so mField stays valid.
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != mField || e->type() != QEvent::KeyPress || !mButton)
            return false;
        const auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (mField->IsPattern() && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // click() does nothing on a disabled button, yet the key is consumed, so no line break is
        // typed.
        mButton->click();
        return true;
    }

private:
    EF_Pattern *mField;
    // Null once the button is deleted; Return then reaches the field again.
    QPointer<QPushButton> mButton;
};
} // namespace

QCheckBox *MakeCheckBox(QWidget *parent, const QString &name, const QString &caption, const QRect &frame)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setFont(M_TextFieldUtils::namedFont(QStringLiteral("SmallSystem")));
    QRect placed = frame;
    // The parent must have its final width by now. In a 431 wide window a box at 275 has room for
    // 431 - 20 - 275 = 136: designed 117 wide with a hint of 150, it gets 136.
    const int room = parent->width() - kWindowMargin - frame.left();
    if (box->sizeHint().width() > frame.width() && room > frame.width())
        placed.setWidth(std::min(box->sizeHint().width(), room));
    box->setGeometry(placed);
    return box;
}

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &frame,
                  const QString &fontName, bool multiLine)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(M_TextFieldUtils::namedFont(fontName));
    label->setGeometry(frame);
    label->setWordWrap(multiLine);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

int BoldTextWidth(const QLabel *label)
{
    QFont bold = label->font();
    bold.setBold(true);
    // The huge rectangle keeps the text from being wrapped or cut while it is measured.
    const QRect text = QFontMetrics(bold).boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                       int(label->alignment()), label->text());
    const QMargins margins = label->contentsMargins();
    return text.width() + margins.left() + margins.right() + 2 * label->margin();
}

void MakeSingleLine(EF_Pattern *field, QPushButton *button)
{
    new ReturnToButton(field, button);
}

} // namespace M_DialogControls
