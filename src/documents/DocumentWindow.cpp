/*
 * Gives the window interface an out-of-line destructor for its implementing classes.
 */
#include "documents/DocumentWindow.h"

DocumentWindow::~DocumentWindow() = default;
