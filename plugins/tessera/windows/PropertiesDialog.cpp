/*
 * Builds a modal dialog on the stack and blocks the caller until it is closed.
 */
#include "plugins/tessera/PropertiesDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tessera {

void ShowPropertiesDialog(std::uintptr_t owner)
{
    // Widgets need a QApplication; with none, or only a plain QCoreApplication, the cast yields
    // null.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The integer must be a QWidget address; 0 gives no parent.
    QDialog dialog(reinterpret_cast<QWidget*>(owner));
    dialog.setObjectName(QStringLiteral("tesseraProperties"));
    dialog.setWindowTitle(QStringLiteral("Properties"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("TODO"), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    dialog.exec();
}

} // namespace tessera
