/*
 * Passes the parent to the base button and keeps the array index.
 */
#include "mainwindow/Btn_ModeElement.h"

Btn_ModeElement::Btn_ModeElement(int index, QWidget *parent) : bevelButtonReplacement(parent), mIndex(index)
{
}
