/*
 * Shows a modal box with one check box, titled after the file this code was loaded from. The
 * setting comes in and goes out through `fastDecode`, which changes only when the user accepts.
 */
#include "plugins/darkroom/PropertiesDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QVBoxLayout>

#include <dlfcn.h>

namespace darkroom {

namespace {

// "<file name of this plug-in> Properties".
QString Caption()
{
    Dl_info info{};
    QString file = QStringLiteral("Darkroom");
    // dladdr finds the module that contains an address, and this function's own address lies in
    // it. Otherwise the default name stays.
    if (dladdr(reinterpret_cast<const void*>(&ShowPropertiesDialog), &info) != 0 && info.dli_fname)
        file = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
    return file + QStringLiteral(" Properties");
}

} // namespace

bool ShowPropertiesDialog(std::uintptr_t owner, std::uint8_t& fastDecode)
{
    // Widgets need a QApplication; a bare QCoreApplication, or none at all, makes the cast null.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QDialog dialog(reinterpret_cast<QWidget*>(owner));
    dialog.setWindowTitle(Caption());
    auto* layout = new QVBoxLayout(&dialog);
    auto* check = new QCheckBox(QStringLiteral("Fast Decode (image decodes faster but at lower quality)"), &dialog);
    check->setObjectName(QStringLiteral("fastDecode")); // control 1002
    // Only the value 1 shows as checked: a 2 opens unchecked, and OK then stores 0.
    check->setChecked(fastDecode == 1);
    layout->addWidget(check);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fastDecode = check->isChecked() ? 1 : 0;
    return true;
}

} // namespace darkroom
