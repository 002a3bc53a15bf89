/*
 * Builds a caption label whose object name is the same whatever its index.
 */
#include "chart/Wnd_Character_Chart_Labels.h"

Wnd_Character_Chart_Labels::Wnd_Character_Chart_Labels(int index, QWidget *parent)
    : QLabel(parent), mIndex(index)
{
    setObjectName(QStringLiteral("Labels"));
}

Wnd_Character_Chart_Labels::~Wnd_Character_Chart_Labels() = default;
