#pragma once

#include <QApplication>
#include <QPalette>

// Switches the application to a dark palette (the dark appearance) while it lives.
struct DarkAppearanceScope {
    DarkAppearanceScope() : saved(QApplication::palette())
    {
        QPalette dark = saved;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        QApplication::setPalette(dark);
    }
    ~DarkAppearanceScope() { QApplication::setPalette(saved); }
    DarkAppearanceScope(const DarkAppearanceScope &) = delete;
    DarkAppearanceScope &operator=(const DarkAppearanceScope &) = delete;

    QPalette saved;
};
