#pragma once

#include "midi_out/error_reporter.h"

class QWidget;

// An OK-only message box without icon, modal over `parent`.
class MessageBoxReporter : public ErrorReporter {
public:
    explicit MessageBoxReporter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void showError(const std::string& title, const std::string& text) override;

private:
    QWidget* m_parent;
};
