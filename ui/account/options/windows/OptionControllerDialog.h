#pragma once

#include "ui/controls/VadroDlg.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CLiveOption;
class COptCatDescDlg;
class COptionDialog;
class CVadroTreeCtrl;
class QTreeWidgetItem;

// A category of the options frame: a bold root of the tree whose own page
// shows its description.
struct OptionCategory {
    int id = 0;
    std::string name;
    std::string description;
    std::unique_ptr<COptCatDescDlg> page;
};

// The options frame: a tree of categories and pages on the left, the
// selected page on the right. OK checks every page in the tree, shown or
// not, and stores every page only when all passed; Cancel stores nothing.
// The profile pages leave here what changed, for the uploads after OK.
class COptionControllerDialog : public CVadroDlg {
public:
    static constexpr int kTemplateId = 15001;
    static constexpr int kTreeId = 1000;
    static constexpr int kTreePlaceholderId = 11001;
    static constexpr int kPagePlaceholderId = 11002;

    COptionControllerDialog(CLiveOption& options, QWidget* parent);
    ~COptionControllerDialog() override;
    COptionControllerDialog(const COptionControllerDialog&) = delete;
    COptionControllerDialog& operator=(const COptionControllerDialog&) = delete;

    // A new category with the next id; answers the id.
    int AddCategory(const std::string& name, const std::string& description);
    // The page joins the category, after the pages added before it; the
    // caller keeps it alive as long as the frame.
    void AddPage(int categoryId, COptionDialog& page);

    const std::vector<COptionDialog*>& Pages() const { return m_pages; }
    CVadroTreeCtrl* Tree() const { return m_tree; }
    // The page of the selected tree item; null when none is selected.
    COptionDialog* SelectedPage() const;
    // Selects the page's tree item, as a click would.
    void SelectPage(const COptionDialog& page);

    void SetIdentityChanged() { m_identityChanged = true; }
    void SetProfileChanged() { m_profileChanged = true; }
    void SetAvatarChanged() { m_avatarChanged = true; }
    bool IsIdentityChanged() const { return m_identityChanged; }
    bool IsProfileChanged() const { return m_profileChanged; }
    bool IsAvatarChanged() const { return m_avatarChanged; }
    // The new sign-in password the identity page accepted; sent with the
    // identity and kept only once the server took it.
    void SetNewPassword(const std::string& password) { m_newPassword = password; }
    const std::optional<std::string>& NewPassword() const { return m_newPassword; }

    // OK: every page checked, then every page saved.
    void accept() override;
    // Cancel: nothing stored.
    void reject() override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void Embed(COptionDialog& page, QTreeWidgetItem* item);
    void OnSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    COptionDialog* PageOf(QTreeWidgetItem* item) const;

    CLiveOption& m_options;
    CVadroTreeCtrl* m_tree = nullptr; // a child
    std::map<int, OptionCategory> m_categories;
    int m_nextCategoryId = 1;
    std::vector<COptionDialog*> m_pages;
    std::map<QTreeWidgetItem*, COptionDialog*> m_itemPages;
    bool m_identityChanged = false;
    bool m_profileChanged = false;
    bool m_avatarChanged = false;
    std::optional<std::string> m_newPassword;
};
