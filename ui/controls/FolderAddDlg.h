#pragma once

#include "ui/controls/VadroDlg.h"

#include <QString>

class CLiveOption;

// Asks for the name of a new folder and makes it in the parent folder. The
// dialog ends with IDOK only once the folder exists; a name that cannot be
// made (empty, taken, invalid, no access) leaves it open. The folder made is
// kept in the profile's "LastShellBrowsedFolder" for the folder chooser.
class CFolderAddDlg : public CVadroDlg {
public:
    // `settings` is the profile's option store (may be null: nothing is remembered).
    explicit CFolderAddDlg(QWidget* parent, CLiveOption* settings = nullptr);

    void SetParentFolder(const QString& folder) { m_parentFolder = folder; }
    // The path of the folder made, empty until OK made one.
    const QString& GetCreatedPath() const { return m_created; }

    static constexpr int kTemplateId = 5165;
    static constexpr int kLabelId = 4066;
    static constexpr int kNameId = 4067;
    static constexpr int kNameLimit = 260;

protected:
    bool OnInitDialog() override;

private:
    void OnOk();
    QString EditText() const;

    CLiveOption* m_settings;
    QString m_parentFolder;
    QString m_name;
    QString m_created;
};
