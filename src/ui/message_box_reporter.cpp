/*
 * Shows an error in a modal box and returns only once it is dismissed.
 */
#include "ui/message_box_reporter.h"

#include <QMessageBox>

void MessageBoxReporter::showError(const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::Ok, m_parent);
    box.exec();
}
