#include "dialogs/M_DialogControls.h"

#include "core/M_TextFieldUtils.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>

namespace M_DialogControls
{

namespace
{
// The dialogs keep 20 points between their controls and the window's right edge.
constexpr int kWindowMargin = 20;
} // namespace

QCheckBox *MakeCheckBox(QWidget *parent, const QString &name, const QString &caption, const QRect &frame)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setFont(M_TextFieldUtils::namedFont(QStringLiteral("SmallSystem")));
    QRect placed = frame;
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
    const QRect text = QFontMetrics(bold).boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                       int(label->alignment()), label->text());
    const QMargins margins = label->contentsMargins();
    return text.width() + margins.left() + margins.right() + 2 * label->margin();
}

} // namespace M_DialogControls
