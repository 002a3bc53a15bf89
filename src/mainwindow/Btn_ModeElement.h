#pragma once

#include "widgets/bevelButtonReplacement.h"

// An element of the main window's control array of mode buttons: the canvas button that knows
// its index in the array (0 Search, 1 Replace).
class Btn_ModeElement : public bevelButtonReplacement
{
    Q_OBJECT

public:
    explicit Btn_ModeElement(int index, QWidget *parent = nullptr);
    int Index() const { return mIndex; }

private:
    int mIndex;
};
