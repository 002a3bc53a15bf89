#pragma once

#include <QLabel>

// The column captions of the character chart ("Dec", "Hex", "Oct"): one set of labels that the
// window tells apart by index. The index is set before anything else, so the window can find a
// caption by it from the start.
class Wnd_Character_Chart_Labels : public QLabel
{
    Q_OBJECT

public:
    Wnd_Character_Chart_Labels(int index, QWidget *parent);
    ~Wnd_Character_Chart_Labels() override;

    int Index() const { return mIndex; }

private:
    const int mIndex;
};
